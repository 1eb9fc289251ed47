/*
 * Keeps only the latest frame, taken by copy or by buffer swap, and counts both.
 */
#include "platform/soft/capture_target.h"

namespace platform::soft {

void CaptureTarget::Present(const std::uint16_t* pixels, int width, int height) {
  last_.width = width;
  last_.height = height;
  last_.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  ++presented_;
}

bool CaptureTarget::TakeFrame(std::vector<std::uint16_t>& pixels, int width, int height) {
  last_.width = width;
  last_.height = height;
  last_.pixels.swap(pixels);
  // The caller now holds the previous frame's buffer, stale pixels included, which may be empty or
  // another size.
  pixels.resize(static_cast<std::size_t>(width) * height);  // allocated on the first frame only
  ++presented_;
  return true;
}

}  // namespace platform::soft
