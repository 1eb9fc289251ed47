// frame_scaler.h -- puts an R5G6B5 frame into a window's pixels: scaled by nearest pixel to the
// largest rectangle of the frame's shape, centred, converted to the window's pixel format.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::sdl {

// A target pixel format: 2 or 4 bytes a pixel, with each channel where its mask says.
struct PixelFormat {
  int bytes_per_pixel = 4;
  std::uint32_t red_mask = 0xFF0000, green_mask = 0x00FF00, blue_mask = 0x0000FF;
};

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where a source_w x source_h picture goes in a target_w x target_h window: as large as fits
// with the shape kept, centred.
PictureRect FitPicture(int source_w, int source_h, int target_w, int target_h);

class FrameScaler {
 public:
  // False for a format it cannot write (3 bytes a pixel, say), or sizes of nothing.
  static bool Supports(const PixelFormat& format);
  // Precomputes the layout, the column and row maps and the colour table.
  void Configure(int source_w, int source_h, int target_w, int target_h, const PixelFormat& format);
  const PictureRect& picture() const { return picture_; }
  // Blackens the whole target: the bars, which later frames leave alone.
  void Clear(void* target, int pitch) const;
  // Writes the picture's rectangle only; `source` is source_w pixels a row.
  void Scale(const std::uint16_t* source, void* target, int pitch) const;

 private:
  template <typename Pixel>
  void ScaleAs(const std::uint16_t* source, std::uint8_t* target, int pitch,
               const std::vector<Pixel>& table) const;

  int source_w_ = 0, source_h_ = 0, target_w_ = 0, target_h_ = 0;
  int bytes_per_pixel_ = 4;
  PictureRect picture_;
  std::vector<int> columns_, rows_;  // source column of each picture column, row of each row
  bool same_columns_ = false;        // columns map one to one
  bool same_colours_ = false;        // the target is R5G6B5 itself
  std::vector<std::uint16_t> table16_;
  std::vector<std::uint32_t> table32_;
};

}  // namespace platform::sdl
