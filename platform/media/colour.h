// colour.h -- the one conversion between 0xAARRGGBB colours and the R5G6B5 of the back buffer
// and the textures: truncation to 5-6-5, and expansion that maps 31 and 63 back to 255.
#pragma once

#include <cstdint>

namespace platform::media {

constexpr std::uint16_t ArgbTo565(std::uint32_t argb) {
  return static_cast<std::uint16_t>((((argb >> 16) & 0xFF) >> 3) << 11 |
                                    (((argb >> 8) & 0xFF) >> 2) << 5 | ((argb & 0xFF) >> 3));
}

// Opaque 0xFFRRGGBB; the low bits repeat the high ones so that white stays white.
constexpr std::uint32_t Rgb565ToArgb(std::uint16_t c) {
  const std::uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 |
         ((b << 3) | (b >> 2));
}

}  // namespace platform::media
