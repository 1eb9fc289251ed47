// bitmap.h -- bitmap files decoded by our own decoder into ARGB rows, top to bottom.
//
// It reads every form a bitmap file takes: 1, 2, 4 and 8-bit palettes, RLE4 and RLE8 with
// deltas and early ends, 16, 24 and 32 bits with any contiguous bit-field masks, OS/2 1.x and
// 2.x headers, the Windows headers of 40 to 124 bytes, bottom-up and top-down rows. Not
// SDL_LoadBMP: that refuses some of these forms and allocates whatever the header claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // rows top to bottom, 0xAARRGGBB
};

inline constexpr int kMaxBitmapSide = 8192;
// The largest bitmap of that size (32 bits a pixel) with the largest header and palette.
inline constexpr std::size_t kMaxBitmapFileBytes =
    std::size_t{kMaxBitmapSide} * kMaxBitmapSide * 4 + 64 * 1024;

// Raises FailureStatus naming the path and the reason when the file is missing, unreadable,
// not a regular file, truncated, malformed, of a form no bitmap takes, larger than
// kMaxBitmapSide a side, or when its pixels do not fit in memory.
Image LoadBitmapFile(const std::string& path);

// The same for bytes already read; `path` only names them in the refusal. An allocation that
// fails escapes as std::bad_alloc: LoadBitmapFile refuses it.
Image DecodeBitmap(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace platform::media
