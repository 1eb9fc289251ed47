// frame_pacer.h -- when the next frame is due where nothing else paces them: on a grid of
// the display's refresh period, except that input on a still picture starts a frame at once.
#pragma once

#include <cstdint>

namespace platform::sdl {

class FramePacer {
 public:
  explicit FramePacer(std::int64_t period_ns) : period_ns_(period_ns) {}
  std::int64_t period_ns() const { return period_ns_; }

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
