// present_target.h -- where a device's Present sends its back buffer: a window on the screen,
// or a capture target in tools and tests. The window system supplies it, the device draws into
// it.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  // `pixels` is R5G6B5, `width` pixels a row, valid only during the call.
  virtual void Present(const std::uint16_t* pixels, int width, int height) = 0;
  // A target that keeps whole frames may take the back buffer itself instead of a copy: it
  // swaps `pixels` for storage of its own, `width` * `height` pixels whose values are left as
  // they are (a discarded back buffer's contents are undefined). Returns false where it does
  // not, and Present is called instead.
  virtual bool TakeFrame(std::vector<std::uint16_t>& /*pixels*/, int /*width*/, int /*height*/) {
    return false;
  }
  // The device's frame is the one it presented last, bit for bit: a target that still shows
  // that picture may show it again without being given the pixels, and returns true. Where it
  // returns false (the default: a capture target keeps every frame it is given, so a
  // benchmark's repeated frames are still drawn), the device draws the frame and presents it.
  virtual bool PresentAgain(int /*width*/, int /*height*/) { return false; }
  // Whether PresentAgain may ever return true: a target that never shows a frame again spares
  // the device comparing each frame with the last (a whole frame's vertices and corners).
  virtual bool ShowsFramesAgain() const { return false; }
};

}  // namespace platform
