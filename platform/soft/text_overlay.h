// text_overlay.h -- a small bitmap font of our own and a panel of text over the picture's
// top-left corner, drawn into R5G6B5 pixels; and a presentation target that shows the panel
// over each frame it hands on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/present_target.h"
#include "platform/soft/rasterizer.h"

namespace platform::soft {

// A glyph is 5 x 7 font pixels, one row a byte, the leftmost pixel in bit 4.
inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
// A character takes 6 font pixels across, a line 9 down: a pixel's gap between characters,
// two between lines.
inline constexpr int kAdvance = 6, kLineHeight = 9;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of `c`: digits, the letters in both cases and the usual punctuation; any other
// character is drawn as '?'.
const Glyph& GlyphOf(char c);

// Draws `text` with its top-left corner at (x, y), each font pixel `scale` x `scale` picture
// pixels, in `colour`; what falls outside the width x height picture is left out.
void DrawText(std::uint16_t* pixels, int width, int height, int x, int y, std::string_view text,
              int scale, std::uint16_t colour);

// Font pixels a picture pixel: 1 up to 599 rows, 2 at 600 (the 800 x 600 picture scaled up to a
// desktop stays readable), growing with the height.
int PanelScale(int height);
// Where the panel of `lines` goes, clipped to the picture: a box a little in from the top-left
// corner, as wide as the longest line; empty (x0 == x1) when there is nothing to show.
PixelRect PanelRect(int width, int height, std::span<const std::string> lines);
// Darkens the panel's box and writes the lines in white over it; touches nothing outside the
// box it returns.
PixelRect DrawPanel(std::uint16_t* pixels, int width, int height,
                    std::span<const std::string> lines);

// Hands each frame on to `next`, with the panel of text over it while there are lines to show.
// The device's back buffer is left as it is: the panel is drawn into a copy.
class PanelTarget : public PresentTarget {
 public:
  explicit PanelTarget(PresentTarget& next) : next_(next) {}
  // No lines: the frames go on untouched.
  void Show(std::vector<std::string> lines);
  void Present(const std::uint16_t* pixels, int width, int height) override;
  // Only while the lines are the ones last drawn: other lines need the picture under them.
  bool PresentAgain(int width, int height) override;
  bool ShowsFramesAgain() const override { return next_.ShowsFramesAgain(); }

 private:
  PresentTarget& next_;
  std::vector<std::string> lines_;
  bool changed_ = true;  // the lines differ from the last frame's
  std::vector<std::uint16_t> frame_;
};

}  // namespace platform::soft
