// present_target.h -- where a device's Present sends its back buffer: a window on the screen,
// or a capture target in tools and tests.
#pragma once

#include <cstdint>

namespace platform::soft {

class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  // `pixels` is R5G6B5, `width` pixels a row, valid only during the call.
  virtual void Present(const std::uint16_t* pixels, int width, int height) = 0;
};

}  // namespace platform::soft
