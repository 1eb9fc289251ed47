/*
 * Scales an R5G6B5 frame by nearest pixel and converts it to the window's format. Configure does
 * the costly work ahead: the picture's rectangle, a source index for each of its columns and rows,
 * and a table from 16-bit colour to target pixel. Scale is then left with lookups and row copies.
 * Configure has to run before Clear and Scale, and again when a size or the format changes.
 */
#include "platform/sdl/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::sdl {
namespace {

// An 8-bit channel placed into a mask of any width and position.
std::uint32_t Place(std::uint32_t value8, std::uint32_t mask) {
  // A channel the format lacks adds nothing. Without this return the shift below would be 32,
  // which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // For 255 and mask 0xF800: 5 bits at shift 11, so 255 >> 3 = 31, and 31 << 11 = 0xF800.
  const std::uint32_t scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return (scaled << shift) & mask;
}

// Source index of each of `out` target positions, sampling at pixel centres.
std::vector<int> Map(int in, int out) {
  std::vector<int> map(static_cast<std::size_t>(std::max(out, 0)));
  for (int i = 0; i < out; ++i) {
    // (i + 1/2) * in / out in whole numbers, rounded down. Two source pixels over four targets
    // give 2/8, 6/8, 10/8 and 14/8, that is 0, 0, 1, 1.
    const auto centre =
        (2 * static_cast<std::int64_t>(i) + 1) * in / (2 * static_cast<std::int64_t>(out));
    map[static_cast<std::size_t>(i)] = static_cast<int>(std::min<std::int64_t>(centre, in - 1));
  }
  return map;
}

}  // namespace

PictureRect FitPicture(int source_w, int source_h, int target_w, int target_h) {
  // An empty side gives an empty rectangle, which also keeps zero out of the divisions below.
  if (source_w <= 0 || source_h <= 0 || target_w <= 0 || target_h <= 0) return {};
  PictureRect rect;
  // Integer cross-multiplication: the side that limits keeps the window's full length.
  if (static_cast<std::int64_t>(target_w) * source_h <=
      static_cast<std::int64_t>(target_h) * source_w) {
    rect.w = target_w;
    rect.h = static_cast<int>(static_cast<std::int64_t>(target_w) * source_h / source_w);
  } else {
    // 800 x 600 in 1920 x 1080: 1920 * 600 exceeds 1080 * 800, so the height limits. The picture
    // is 1080 high and 1080 * 800 / 600 = 1440 wide, with bars of 240 at each side.
    rect.h = target_h;
    rect.w = static_cast<int>(static_cast<std::int64_t>(target_h) * source_w / source_h);
  }
  rect.x = (target_w - rect.w) / 2;
  rect.y = (target_h - rect.h) / 2;
  return rect;
}

bool FrameScaler::Supports(const PixelFormat& format) {
  return format.bytes_per_pixel == 2 || format.bytes_per_pixel == 4;
}

void FrameScaler::Configure(int source_w, int source_h, int target_w, int target_h,
                            const PixelFormat& format) {
  source_w_ = source_w;
  source_h_ = source_h;
  target_w_ = target_w;
  target_h_ = target_h;
  bytes_per_pixel_ = format.bytes_per_pixel;
  picture_ = FitPicture(source_w, source_h, target_w, target_h);
  columns_ = Map(source_w, picture_.w);
  rows_ = Map(source_h, picture_.h);
  same_columns_ = picture_.w == source_w;
  same_colours_ = format.bytes_per_pixel == 2 && format.red_mask == 0xF800 &&
                  format.green_mask == 0x07E0 && format.blue_mask == 0x001F;
  // Both are emptied, so after a change of pixel size only the table in use holds entries.
  table16_.clear();
  table32_.clear();
  // One entry per R5G6B5 value: 128 KiB or 256 KiB, which stays in cache across a frame.
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    const std::uint32_t r5 = c >> 11, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
    // The top bits are repeated below, so that full intensity stays full: 31 becomes 248 | 7 =
    // 255, where a plain shift would stop at 248.
    const std::uint32_t pixel = Place((r5 << 3) | (r5 >> 2), format.red_mask) |
                                Place((g6 << 2) | (g6 >> 4), format.green_mask) |
                                Place((b5 << 3) | (b5 >> 2), format.blue_mask);
    if (format.bytes_per_pixel == 2)
      table16_.push_back(static_cast<std::uint16_t>(pixel));
    else
      table32_.push_back(pixel);
  }
}

void FrameScaler::Clear(void* target, int pitch) const {
  auto* bytes = static_cast<std::uint8_t*>(target);
  // Row by row, since `pitch` may be more than the pixels of a row take up; any padding is left as
  // it is.
  for (int y = 0; y < target_h_; ++y)
    std::memset(bytes + static_cast<std::ptrdiff_t>(y) * pitch, 0,
                static_cast<std::size_t>(target_w_) * static_cast<std::size_t>(bytes_per_pixel_));
}

template <typename Pixel>
void FrameScaler::ScaleAs(const std::uint16_t* source, std::uint8_t* target, int pitch,
                          const std::vector<Pixel>& table) const {
  const std::size_t row_bytes = static_cast<std::size_t>(picture_.w) * sizeof(Pixel);
  const Pixel* lut = table.data();
  const int* columns = columns_.data();
  std::uint8_t* previous = nullptr;
  // Matches no source row, so the first line is converted and `previous` is set before the copy
  // below reads it.
  int previous_row = -1;
  for (int y = 0; y < picture_.h; ++y) {
    std::uint8_t* line =
        target + static_cast<std::ptrdiff_t>(picture_.y + y) * pitch +
        static_cast<std::ptrdiff_t>(picture_.x) * static_cast<std::ptrdiff_t>(sizeof(Pixel));
    // Source rows never decrease down the picture, so repeats are adjacent and comparing with the
    // last converted row finds them.
    const int row = rows_[static_cast<std::size_t>(y)];
    if (row == previous_row) {  // a row shown twice is copied, not converted again
      std::memcpy(line, previous, row_bytes);
      continue;
    }
    const std::uint16_t* in = source + static_cast<std::ptrdiff_t>(row) * source_w_;
    auto* out = reinterpret_cast<Pixel*>(line);
    // The case is chosen once a row, which keeps these tests out of the pixel loops.
    if (same_colours_ && same_columns_) {
      std::memcpy(out, in, row_bytes);
    } else if (same_colours_) {
      for (int x = 0; x < picture_.w; ++x) out[x] = static_cast<Pixel>(in[columns[x]]);
    } else if (same_columns_) {
      for (int x = 0; x < picture_.w; ++x) out[x] = lut[in[x]];
    } else {
      for (int x = 0; x < picture_.w; ++x) out[x] = lut[in[columns[x]]];
    }
    previous = line;
    previous_row = row;
  }
}

void FrameScaler::Scale(const std::uint16_t* source, void* target, int pitch) const {
  auto* bytes = static_cast<std::uint8_t*>(target);
  if (bytes_per_pixel_ == 2)
    ScaleAs(source, bytes, pitch, table16_);
  else
    ScaleAs(source, bytes, pitch, table32_);
}

}  // namespace platform::sdl
