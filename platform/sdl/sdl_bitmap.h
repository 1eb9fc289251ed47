// sdl_bitmap.h -- bitmap files decoded by SDL, after our own checks of what the header claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // rows top to bottom, 0xAARRGGBB
};

inline constexpr int kMaxBitmapSide = 8192;

// Raises FailureStatus naming the path and the reason when the file is missing, unreadable,
// truncated, malformed, of a kind SDL does not decode, or larger than kMaxBitmapSide a side.
Image LoadBitmapFile(const std::string& path);

}  // namespace platform::sdl
