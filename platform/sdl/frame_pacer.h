// frame_pacer.h -- when the next frame is due where nothing else paces them: on a grid of
// the display's refresh period or the user's cap, except that input on a still picture starts
// a frame at once.
#pragma once

#include <cstdint>

#include "platform/frame_cap.h"

namespace platform::sdl {

// What a cap asks of the present and of the pacer. Only off gives up the vertical sync: a cap
// above the display's rate is held to it there rather than let the picture tear.
struct Pacing {
  bool vsync = true;
  std::int64_t period_ns = 0;  // the pacer's; 0: it never waits
  bool after_vsync = false;    // paced even where the present waited for the display
};

inline Pacing PacingFor(const FrameCap& cap, std::int64_t display_period_ns) {
  switch (cap.kind) {
    case FrameCap::Kind::kRate:
      return {true, 1'000'000'000 / cap.per_second, true};
    case FrameCap::Kind::kOff:
      return {false, 0, false};
    case FrameCap::Kind::kDisplay:
      break;
  }
  return {true, display_period_ns, false};
}

class FramePacer {
 public:
  explicit FramePacer(std::int64_t period_ns) : period_ns_(period_ns) {}
  std::int64_t period_ns() const { return period_ns_; }
  // Another period, 0 for none: the schedule starts again at the next yield.
  void SetPeriod(std::int64_t period_ns) {
    period_ns_ = period_ns;
    due_ns_ = 0;
  }

  // The yield begins at `now`: when the next frame is due. A frame that ran long moves the
  // schedule, rather than being made up for by a burst of frames.
  std::int64_t Due(std::int64_t now) {
    if (due_ns_ < now - period_ns_) due_ns_ = now;
    return due_ns_;
  }
  // Input came at `now` while waiting. On a still picture (no input with the frame shown, no
  // key held) it starts a frame at once, and the schedule counts from there; on a moving one
  // it waits its turn, so that the rate stays the display's.
  bool InputStartsFrame(std::int64_t now, bool still) {
    if (!still) return false;
    due_ns_ = now;
    return true;
  }
  // The wait is over: the frame starts, and the next is due a period after this one was.
  void FrameStarts() { due_ns_ += period_ns_; }

 private:
  std::int64_t period_ns_;
  std::int64_t due_ns_ = 0;
};

}  // namespace platform::sdl
