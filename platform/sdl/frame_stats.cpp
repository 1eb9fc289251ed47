/*
 * Measures frame rate, CPU time and the split between drawing and presenting, over windows of at
 * least a second. Each frame calls FrameStarts, PresentBegins and PresentEnds in that order, and
 * the gaps between their time stamps are summed. Once a second has passed, PresentEnds publishes
 * the window as last_second_ and opens the next.
 */
#include "platform/sdl/frame_stats.h"

#include <time.h>

#include <cmath>

namespace platform::sdl {
namespace {

std::int64_t Read(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::int64_t MonotonicNs() {
  return Read(CLOCK_MONOTONIC);
}

std::int64_t ProcessCpuNs() {
  return Read(CLOCK_PROCESS_CPUTIME_ID);
}

namespace {
double FramesOrOne(const StatsWindow& window) {
  return static_cast<double>(window.frames > 0 ? window.frames : 1);
}
}  // namespace

double FramesPerSecond(const StatsWindow& window) {
  return window.wall_ns > 0
             ? static_cast<double>(window.frames) * 1e9 / static_cast<double>(window.wall_ns)
             : 0;
}

double CpuMsPerFrame(const StatsWindow& window) {
  return static_cast<double>(window.cpu_ns) / 1e6 / FramesOrOne(window);
}

std::string FormatStats(const StatsWindow& window) {
  const double frames = FramesOrOne(window);
  char line[128];
  std::snprintf(line, sizeof line, "%.0f fps, %.1f ms CPU a frame (draw %.1f ms, present %.1f ms)",
                FramesPerSecond(window), CpuMsPerFrame(window),
                static_cast<double>(window.draw_ns) / 1e6 / frames,
                static_cast<double>(window.present_ns) / 1e6 / frames);
  return line;
}

void FrameStats::FrameStarts() {
  frame_start_ = MonotonicNs();
  // Zero means no window is open yet; later windows are opened by PresentEnds.
  if (window_start_ == 0) {
    window_start_ = frame_start_;
    window_cpu_ = ProcessCpuNs();
  }
}

void FrameStats::PresentBegins() {
  present_start_ = MonotonicNs();
}

void FrameStats::PresentEnds() {
  // A present before the first FrameStarts has no start to measure from and is not counted.
  if (frame_start_ == 0) return;
  const std::int64_t now = MonotonicNs();
  ++window_.frames;
  window_.draw_ns += present_start_ - frame_start_;
  window_.present_ns += now - present_start_;
  if (now - window_start_ < 1'000'000'000) return;
  const std::int64_t cpu = ProcessCpuNs();
  // The true length, not a nominal second: 61 frames in 1.02 s give 59.8 fps, not 61.
  window_.wall_ns = now - window_start_;
  window_.cpu_ns = cpu - window_cpu_;
  if (out_ != nullptr) {
    std::fprintf(out_, "%s\n", FormatStats(window_).c_str());
    std::fflush(out_);
  }
  last_second_ = window_;
  ++seconds_;
  window_ = {};
  // The same readings close one window and open the next, so no time is lost between them.
  window_start_ = now;
  window_cpu_ = cpu;
}

}  // namespace platform::sdl
