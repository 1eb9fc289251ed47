// bitmap_bytes.h -- the header of a 24-bit bitmap file, for tests that make bitmaps by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/little_endian.h"

namespace testing_support {

// The 54 bytes before the pixels of a 24-bit bitmap of width x height (height negative for
// top-down rows), whose file size counts `pixel_bytes` after them.
inline std::vector<std::uint8_t> Bmp24Header(std::int32_t width, std::int32_t height,
                                             std::size_t pixel_bytes) {
  std::vector<std::uint8_t> b = {'B', 'M'};
  Put32(b, static_cast<std::uint32_t>(54 + pixel_bytes));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  return b;
}

}  // namespace testing_support
