// png.h -- R5G6B5 pictures written and read as PNG files: the capture target's pictures,
// screenshots, the icons and the tests' golden pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // R5G6B5
  std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture file read whole is at most this large: an 8192 x 8192 RGBA picture stored.
inline constexpr std::size_t kMaxPngFileBytes = std::size_t{8192} * 8192 * 4 + (1 << 20);

// Writes an R5G6B5 frame as an 8-bit RGB PNG, into a new file beside `path` renamed over it
// once whole; returns an empty string or the reason it failed.
std::string WritePng(const Frame& frame, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG into R5G6B5; returns false with the reason in `error`.
bool ReadPng(const std::string& path, Frame& frame, std::string& error);

}  // namespace platform::media
