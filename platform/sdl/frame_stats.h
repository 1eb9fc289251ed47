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

// "60 fps, 2.1 ms CPU a frame (draw 1.2 ms, present 0.5 ms)"
std::string FormatStats(const StatsWindow& window);

class FrameStats {
 public:
  // Prints to `out` when enabled; a disabled one only keeps the stamps.
  void Enable(std::FILE* out) { out_ = out; }
  bool enabled() const { return out_ != nullptr; }
  // The yield returned: the program starts on a frame.
  void FrameStarts();
  void PresentBegins();
  // Counts the frame, and prints a line when a second has gone by since the last.
  void PresentEnds();

 private:
  std::FILE* out_ = nullptr;
  std::int64_t frame_start_ = 0, present_start_ = 0;
  std::int64_t window_start_ = 0, window_cpu_ = 0;
  StatsWindow window_;
};

std::int64_t MonotonicNs();
std::int64_t ProcessCpuNs();

}  // namespace platform::sdl
