// frame_cap.h -- how often the window may start a frame: paced to the display (the default),
// at most so many a second, or as fast as the frames are drawn.
#pragma once

namespace platform {

struct FrameCap {
  enum class Kind { kDisplay, kRate, kOff };
  Kind kind = Kind::kDisplay;
  int per_second = 0;  // kRate only
  bool operator==(const FrameCap&) const = default;
};

// A frame longer than the walk's longest step (100 ms) would slow the walk down, and the walk's
// clock counts whole milliseconds, so that above 1000 a second steps of nothing would stop it.
inline constexpr int kMinFrameCap = 10, kMaxFrameCap = 1000;

}  // namespace platform
