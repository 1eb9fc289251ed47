// frame_stats.h -- the once-a-second line of --stats: frames shown, the process's CPU time a
// frame, and the wall time of drawing and of presenting a frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform::sdl {

struct StatsWindow {
  std::int64_t frames = 0;
  std::int64_t wall_ns = 0;  // the window's length
  std::int64_t cpu_ns = 0;   // the process's CPU time in it, all threads
  std::int64_t draw_ns = 0;  // summed over its frames
  std::int64_t present_ns = 0;
};

double FramesPerSecond(const StatsWindow& window);
// The process's CPU time a frame; a window without frames counts as one frame.
double CpuMsPerFrame(const StatsWindow& window);
// "60 fps, 2.1 ms CPU a frame (draw 1.2 ms, present 0.5 ms)"
std::string FormatStats(const StatsWindow& window);

// Measures every second whether or not it prints, for the frame-rate panel.
class FrameStats {
 public:
  // Prints each second's line to `out`.
  void Enable(std::FILE* out) { out_ = out; }
  bool enabled() const { return out_ != nullptr; }
  // The last whole second, and how many there have been (0: none yet).
  const StatsWindow& last_second() const { return last_second_; }
  std::int64_t seconds() const { return seconds_; }
  // The yield returned: the program starts on a frame.
  void FrameStarts();
  void PresentBegins();
  // Counts the frame, and closes the window (printing its line) when a second has gone by.
  void PresentEnds();

 private:
  std::FILE* out_ = nullptr;
  std::int64_t frame_start_ = 0, present_start_ = 0;
  std::int64_t window_start_ = 0, window_cpu_ = 0;
  StatsWindow window_, last_second_;
  std::int64_t seconds_ = 0;
};

std::int64_t MonotonicNs();
std::int64_t ProcessCpuNs();

}  // namespace platform::sdl
