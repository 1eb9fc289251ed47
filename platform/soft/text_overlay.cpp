/*
 * Draws lines of text as scaled bitmap glyphs into 16-bit pixels, and lays them as a darkened
 * panel over frames on their way to another target. Show stores the lines and marks them changed;
 * the next Present copies the frame, draws the panel into the copy and passes that on. The panel's
 * box and its text both derive their scale from the picture's height, so they agree only when
 * given the same height. Glyph pixels are clipped as rectangles before they are written, to the
 * box for a panel and to the whole picture for plain text.
 */
#include "platform/soft/text_overlay.h"

#include <algorithm>

namespace platform::soft {
namespace {

struct GlyphEntry {
  char c;
  Glyph rows;
};

// Each byte is a row, top first: '7' opens with 0x1F, all five pixels, then 0x01, the rightmost
// alone.
constexpr GlyphEntry kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x11, 0x1E, 0x10}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

constexpr std::uint16_t kWhite = 0xFFFF;

// A quarter of each channel: the picture stays faintly visible behind the text.
std::uint16_t Darkened(std::uint16_t pixel) {
  // The shift lets each channel's low two bits spill into its neighbour, and the mask drops them.
  // White, 0xFFFF, becomes 0x39E7: red 7 of 31, green 15 of 63, blue 7 of 31.
  return static_cast<std::uint16_t>((pixel >> 2) & 0x39E7);
}

// DrawText inside `clip` alone, on a picture whose rows are `stride` pixels apart.
void DrawTextClipped(std::uint16_t* pixels, int stride, const PixelRect& clip, int x, int y,
                     std::string_view text, int scale, std::uint16_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = GlyphOf(text[i]);
    const int left = x + static_cast<int>(i) * kAdvance * scale;
    // Later characters lie further right still, so none of them can reach the clip.
    if (left >= clip.x1) break;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if ((glyph[row] & (0x10 >> column)) == 0) continue;
        const int x0 = std::max(left + column * scale, clip.x0);
        const int y0 = std::max(y + row * scale, clip.y0);
        const int x1 = std::min(left + (column + 1) * scale, clip.x1);
        const int y1 = std::min(y + (row + 1) * scale, clip.y1);
        // std::fill needs an ordered range, and clipping can leave x0 beyond x1. Rows need no such
        // test, as the loop below does nothing when y0 >= y1.
        if (x0 >= x1) continue;
        for (int py = y0; py < y1; ++py) {
          std::uint16_t* line = pixels + static_cast<std::size_t>(py) * stride;
          std::fill(line + x0, line + x1, colour);
        }
      }
    }
  }
}

}  // namespace

const Glyph& GlyphOf(char c) {
  for (const GlyphEntry& entry : kFont)
    if (entry.c == c) return entry.rows;
  // Ends after one more call because '?' is itself in kFont; without that entry this would recurse
  // without end.
  return GlyphOf('?');
}

void DrawText(std::uint16_t* pixels, int width, int height, int x, int y, std::string_view text,
              int scale, std::uint16_t colour) {
  DrawTextClipped(pixels, width, {0, 0, width, height}, x, y, text, scale, colour);
}

int PanelScale(int height) {
  // The floor of 1 keeps pictures under 300 rows from getting scale 0, which would draw nothing.
  return std::max(1, height / 300);
}

PixelRect PanelRect(int width, int height, std::span<const std::string> lines) {
  const int scale = PanelScale(height);
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Catches both no lines at all and lines that are all empty strings.
  if (longest == 0) return {0, 0, 0, 0};
  const int margin = 3 * scale, padding = 2 * scale;
  // Neither the last character's gap nor the last line's is part of the box.
  const int text_w = static_cast<int>(longest) * kAdvance * scale - scale;
  const int text_h = static_cast<int>(lines.size()) * kLineHeight * scale - 2 * scale;
  // Ten characters at scale 2 give text_w = 10 * 6 * 2 - 2 = 118, so with margin 6 and padding 4
  // the box runs from 6 to 132, unless the picture is narrower.
  const int x1 = std::min(margin + text_w + 2 * padding, width);
  const int y1 = std::min(margin + text_h + 2 * padding, height);
  // A picture too small in either direction gives the same all-zero box, so testing x0 == x1 is
  // enough for callers.
  if (x1 <= margin || y1 <= margin) return {0, 0, 0, 0};
  return {margin, margin, x1, y1};
}

PixelRect DrawPanel(std::uint16_t* pixels, int width, int height,
                    std::span<const std::string> lines) {
  const PixelRect box = PanelRect(width, height, lines);
  if (box.x0 == box.x1) return box;
  for (int y = box.y0; y < box.y1; ++y) {
    std::uint16_t* row = pixels + static_cast<std::size_t>(y) * width;
    for (int x = box.x0; x < box.x1; ++x) row[x] = Darkened(row[x]);
  }
  // The text is clipped to the box as the box is to the picture.
  const int scale = PanelScale(height), padding = 2 * scale;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawTextClipped(pixels, width, box, box.x0 + padding,
                    box.y0 + padding + static_cast<int>(i) * kLineHeight * scale, lines[i], scale,
                    kWhite);
  }
  return box;
}

void PanelTarget::Show(std::vector<std::string> lines) {
  // Showing the same lines again leaves changed_ alone, so repeated calls don't force a redraw.
  if (lines == lines_) return;
  lines_ = std::move(lines);
  changed_ = true;
}

bool PanelTarget::PresentAgain(int width, int height) {
  // With changed lines the next target isn't even asked, since the frame it last received carries
  // the old panel.
  return !changed_ && next_.PresentAgain(width, height);
}

void PanelTarget::Present(const std::uint16_t* pixels, int width, int height) {
  // Cleared on the path without lines too: a frame handed on bare is up to date once the panel has
  // been removed.
  changed_ = false;
  if (lines_.empty()) {
    next_.Present(pixels, width, height);
    return;
  }
  // Darkening works in place, so each frame starts from a fresh copy; drawn over its own result,
  // the box would grow darker every time.
  frame_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  DrawPanel(frame_.data(), width, height, lines_);
  next_.Present(frame_.data(), width, height);
}

}  // namespace platform::soft
