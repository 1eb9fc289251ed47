// The frame-rate panel's font and text: the exact pixels of glyphs, text clipped at every edge
// of the picture, and a panel that touches its corner rectangle and nothing else.
#include "platform/soft/text_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/soft/capture_target.h"
#include "repeat_target.h"

namespace {

using namespace platform::soft;

constexpr std::uint16_t kInk = 0xF800;

// The picture as rows of '#' (ink) and '.' (anything else).
std::vector<std::string> Rows(const std::vector<std::uint16_t>& pixels, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += pixels[y * width + x] == kInk ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Font, GlyphsAreDrawnPixelForPixelAndScaled) {
  struct Case {
    std::string text;
    int width, height, x, y, scale;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{
           {"1",
            7,
            9,
            1,
            1,
            1,
            {".......", "...#...", "..##...", "...#...", "...#...", "...#...", "...#...", "..###..",
             "......."}},
           // Two characters: a column's gap between them.
           {"7.",
            12,
            7,
            0,
            0,
            1,
            {"#####.......", "....#.......", "...#........", "..#.........", ".#..........",
             ".#.....##...", ".#.....##..."}},
           // Each font pixel 2 x 2.
           {"-",
            10,
            8,
            0,
            0,
            2,
            {"..........", "..........", "..........", "..........", "..........", "..........",
             "##########", "##########"}},
           // A character without a glyph of its own is '?'.
           {"~", 5, 7, 0, 0, 1, {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
       }) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(c.width) * c.height, 0x001F);
    DrawText(pixels.data(), c.width, c.height, c.x, c.y, c.text, c.scale, kInk);
    EXPECT_EQ(Rows(pixels, c.width, c.height), c.expected) << c.text;
  }
}

TEST(Font, EveryCharacterThePanelsWriteHasItsOwnGlyph) {
  const std::string written =
      "0123456789 .-:/abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ><=+,()'\"_%!";
  for (const char c : written) {
    if (c != ' ') {
      EXPECT_NE(GlyphOf(c), GlyphOf(' ')) << c;
    }
    EXPECT_NE(GlyphOf(c), GlyphOf('?')) << c;
    // A glyph copied onto another letter's entry would pass the two checks above.
    for (const char other : written) {
      if (other != c) {
        EXPECT_NE(GlyphOf(c), GlyphOf(other)) << c << " and " << other;
      }
    }
  }
}

// Text that reaches past an edge is the same as in a larger picture, cut at the edge: nothing
// written outside (a stray write would also stop the sanitized build).
TEST(Font, TextIsClippedAtEveryEdge) {
  constexpr int kBig = 40, kOffset = 15, kW = 10, kH = 8;
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{-3, 2}, Case{2, -4}, Case{7, 2}, Case{2, 5}, Case{-20, -20},
                       Case{-4, 5}, Case{8, 6}, Case{100, 0}, Case{0, 100}}) {
    std::vector<std::uint16_t> big(kBig * kBig, 0);
    DrawText(big.data(), kBig, kBig, kOffset + c.x, kOffset + c.y, "48", 2, kInk);
    std::vector<std::uint16_t> small(kW * kH, 0);
    DrawText(small.data(), kW, kH, c.x, c.y, "48", 2, kInk);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(small[y * kW + x], big[(kOffset + y) * kBig + kOffset + x])
            << "text at " << c.x << "," << c.y << ", pixel " << x << "," << y;
  }
}

// A picture of bright pixels, none white: darkening or writing white changes each of them.
std::vector<std::uint16_t> Pattern(int width, int height) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>((0x8410 | (i * 2654435761u >> 20)) & 0xFFFE);
  return pixels;
}

TEST(Panel, TouchesItsCornerRectangleAlone) {
  struct Case {
    int width, height;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {800, 600, {"-- fps", "-- ms CPU a frame"}},
           {800, 600, {"1000 fps", "999.9 ms CPU a frame"}},
           {320, 240, {"60 fps", "2.3 ms CPU a frame"}},
           {1920, 1200, {"60 fps", "2.3 ms CPU a frame"}},
           {60, 20, {"60 fps", "2.3 ms CPU a frame"}},  // cut at the right and the bottom
           {4, 4, {"60 fps"}},                          // no room at all
           {800, 600, {}},
       }) {
    const std::vector<std::uint16_t> before = Pattern(c.width, c.height);
    std::vector<std::uint16_t> pixels = before;
    const PixelRect box = DrawPanel(pixels.data(), c.width, c.height, c.lines);
    const auto label = std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                       (c.lines.empty() ? "" : c.lines.back());
    EXPECT_LE(box.x1, c.width) << label;
    EXPECT_LE(box.y1, c.height) << label;
    long changed_inside = 0, changed_outside = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
        const bool changed = pixels[y * c.width + x] != before[y * c.width + x];
        (inside ? changed_inside : changed_outside) += changed;
      }
    }
    EXPECT_EQ(changed_outside, 0) << label;
    EXPECT_EQ(changed_inside, long{box.x1 - box.x0} * (box.y1 - box.y0)) << label;
  }
}

// The end-to-end test looks for the panel of the 800 x 600 picture in its top-left 300 x 60
// pixels, and it must be readable there: font pixels of 2 x 2.
TEST(Panel, At800x600ItFitsTheTopLeft300x60) {
  const std::vector<std::string> lines = {"1000 fps", "999.9 ms CPU a frame"};
  const PixelRect box = PanelRect(800, 600, lines);
  EXPECT_GT(box.x0, 0);
  EXPECT_GT(box.y0, 0);
  EXPECT_LE(box.x1, 300);
  EXPECT_LE(box.y1, 60);
  EXPECT_EQ(PanelScale(600), 2);
}

TEST(PanelTarget, DrawsOverACopyAndLeavesTheBackBuffer) {
  CaptureTarget window;
  PanelTarget panel(window);
  const std::vector<std::uint16_t> back_buffer = Pattern(80, 60);
  panel.Present(back_buffer.data(), 80, 60);
  EXPECT_EQ(window.last().pixels, back_buffer);  // no lines: untouched

  panel.Show({"60 fps"});
  panel.Present(back_buffer.data(), 80, 60);
  std::vector<std::uint16_t> expected = back_buffer;
  const std::vector<std::string> lines = {"60 fps"};
  DrawPanel(expected.data(), 80, 60, lines);
  EXPECT_EQ(window.last().pixels, expected);
  EXPECT_EQ(back_buffer, Pattern(80, 60));

  panel.Show({});
  panel.Present(back_buffer.data(), 80, 60);
  EXPECT_EQ(window.last().pixels, back_buffer);
}

// The last frame goes to the window again only while the lines are the ones drawn over it:
// other lines, or none after some, need the picture under them.
TEST(PanelTarget, ShowsTheLastFrameAgainOnlyWithTheSameLines) {
  testing_support::RepeatTarget window;
  PanelTarget panel(window);
  const std::vector<std::uint16_t> back_buffer = Pattern(80, 60);
  panel.Present(back_buffer.data(), 80, 60);
  EXPECT_TRUE(panel.PresentAgain(80, 60));
  struct Step {
    std::vector<std::string> lines;
    bool again;
  };
  for (const Step& step : {Step{{"60 fps"}, false}, Step{{"60 fps"}, true}, Step{{"59 fps"}, false},
                           Step{{}, false}, Step{{}, true}}) {
    panel.Show(step.lines);
    EXPECT_EQ(panel.PresentAgain(80, 60), step.again) << step.lines.size() << " lines";
    if (!step.again) panel.Present(back_buffer.data(), 80, 60);
  }
  EXPECT_EQ(window.presented(), 4);
  EXPECT_EQ(window.again, 3);
}

}  // namespace
