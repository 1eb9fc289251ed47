// The surface path's own pieces: where the picture goes in the window, the colour table and
// the scaling into a target of any pitch, the frame pacer's schedule, the --stats line, and
// the window's presenter showing the last frame again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/frame_scaler.h"
#include "platform/sdl/frame_stats.h"
#include "platform/sdl/sdl_system.h"

namespace {

using namespace platform::sdl;

TEST(FitPicture, KeepsTheShapeCentredWithBars) {
  struct Case {
    int w, h;
    PictureRect expected;
  };
  for (const Case c : {Case{800, 600, {0, 0, 800, 600}}, Case{1280, 720, {160, 0, 960, 720}},
                       Case{1920, 1080, {240, 0, 1440, 1080}}, Case{1024, 768, {0, 0, 1024, 768}},
                       Case{800, 800, {0, 100, 800, 600}}, Case{640, 480, {0, 0, 640, 480}},
                       Case{1366, 768, {171, 0, 1024, 768}}, Case{0, 0, {0, 0, 0, 0}}}) {
    const PictureRect r = FitPicture(800, 600, c.w, c.h);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.expected.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.expected.h) << c.w << "x" << c.h;
  }
}

// A high-DPI window: its drawable has more pixels than the window has points, and the picture
// is laid out in the drawable's pixels, filling it on the side that limits.
TEST(FitPicture, LaysOutInTheDrawablesPixelsWhereTheyOutnumberThePoints) {
  struct Case {
    int window_w, window_h;      // points
    int drawable_w, drawable_h;  // pixels
    PictureRect expected;
  };
  for (const Case c : {Case{400, 300, 800, 600, {0, 0, 800, 600}},
                       Case{1280, 720, 2560, 1440, {320, 0, 1920, 1440}},
                       Case{1440, 900, 2880, 1800, {240, 0, 2400, 1800}},
                       Case{1366, 768, 2049, 1152, {256, 0, 1536, 1152}},
                       Case{800, 800, 1000, 1000, {0, 125, 1000, 750}}}) {
    const PictureRect r = FitPicture(800, 600, c.drawable_w, c.drawable_h);
    const std::string size = std::to_string(c.window_w) + "x" + std::to_string(c.window_h) +
                             " points, " + std::to_string(c.drawable_w) + "x" +
                             std::to_string(c.drawable_h) + " pixels";
    EXPECT_EQ(r.x, c.expected.x) << size;
    EXPECT_EQ(r.y, c.expected.y) << size;
    EXPECT_EQ(r.w, c.expected.w) << size;
    EXPECT_EQ(r.h, c.expected.h) << size;
    EXPECT_TRUE(r.w == c.drawable_w || r.h == c.drawable_h) << size;
    EXPECT_TRUE(r.w > c.window_w || r.h > c.window_h) << size << ": drawn at the points' size";
  }
}

constexpr PixelFormat kXrgb{4, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr PixelFormat kXbgr{4, 0x0000FF, 0x00FF00, 0xFF0000};
constexpr PixelFormat kRgb565{2, 0xF800, 0x07E0, 0x001F};
constexpr PixelFormat kRgb555{2, 0x7C00, 0x03E0, 0x001F};

// One pixel through the scaler, 1:1.
std::uint32_t Convert(std::uint16_t colour, const PixelFormat& format) {
  FrameScaler scaler;
  scaler.Configure(1, 1, 1, 1, format);
  std::uint32_t out = 0;
  scaler.Scale(&colour, &out, 4);
  return format.bytes_per_pixel == 2 ? out & 0xFFFF : out;
}

TEST(FrameScaler, ConvertsEachChannelToTheTargetsMasks) {
  struct Case {
    std::uint16_t colour;
    PixelFormat format;
    std::uint32_t expected;
  };
  for (const Case c : {
           Case{0xFFFF, kXrgb, 0xFFFFFF},
           Case{0x0000, kXrgb, 0x000000},
           Case{0xF800, kXrgb, 0xFF0000},
           Case{0x07E0, kXrgb, 0x00FF00},
           Case{0x001F, kXrgb, 0x0000FF},
           // Middle values: the top bits repeat into the bottom ones.
           Case{0x8410, kXrgb, 0x848284},
           Case{0x0841, kXrgb, 0x080808},
           Case{0xF800, kXbgr, 0x0000FF},
           Case{0x001F, kXbgr, 0xFF0000},
           Case{0x1234, kRgb565, 0x1234},
           Case{0x07E0, kRgb555, 0x03E0},
           Case{0xF81F, kRgb555, 0x7C1F},
       }) {
    EXPECT_EQ(Convert(c.colour, c.format), c.expected) << std::hex << c.colour;
  }
}

TEST(FrameScaler, SupportsTwoAndFourBytesAPixel) {
  EXPECT_TRUE(FrameScaler::Supports(kXrgb));
  EXPECT_TRUE(FrameScaler::Supports(kRgb565));
  EXPECT_FALSE(FrameScaler::Supports({3, 0xFF0000, 0x00FF00, 0x0000FF}));
}

// A 4 x 3 source whose every pixel is distinct, scaled into a target of w x h with a pitch of
// `pad` pixels more than a row; the target starts as `fill` everywhere.
struct Scaled {
  PictureRect picture;
  int pitch_pixels;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * pitch_pixels + x)];
  }
};
constexpr std::uint16_t kSource[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

Scaled Scale(int w, int h, int pad, bool clear) {
  FrameScaler scaler;
  // The identity masks keep a source value's low bits readable in the target.
  scaler.Configure(4, 3, w, h, kRgb565);
  Scaled out{scaler.picture(), w + pad, {}};
  std::vector<std::uint16_t> target(static_cast<std::size_t>((w + pad) * h), 0xEEEE);
  if (clear) scaler.Clear(target.data(), (w + pad) * 2);
  scaler.Scale(kSource, target.data(), (w + pad) * 2);
  out.pixels.assign(target.begin(), target.end());
  return out;
}

TEST(FrameScaler, NearestPixelUpAndDownWithBarsAndPadding) {
  struct Case {
    int w, h, pad;
    // Expected source index (1-based value) of picture pixel (x, y), by nearest centre.
    std::vector<std::vector<std::uint32_t>> picture;
  };
  const std::vector<Case> cases = {
      {4, 3, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
      {10,
       6,
       3,  // doubled, with a bar column on each side
       {{1, 1, 2, 2, 3, 3, 4, 4},
        {1, 1, 2, 2, 3, 3, 4, 4},
        {5, 5, 6, 6, 7, 7, 8, 8},
        {5, 5, 6, 6, 7, 7, 8, 8},
        {9, 9, 10, 10, 11, 11, 12, 12},
        {9, 9, 10, 10, 11, 11, 12, 12}}},
      {2, 3, 1, {{6, 8}}},  // halved: 2 x 1 from the middle row, a bar row above and below
      {4, 5, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
  };
  for (const Case& c : cases) {
    for (const bool clear : {false, true}) {
      const Scaled s = Scale(c.w, c.h, c.pad, clear);
      const int ph = static_cast<int>(c.picture.size());
      const int pw = static_cast<int>(c.picture[0].size());
      ASSERT_EQ(s.picture.w, pw) << c.w << "x" << c.h;
      ASSERT_EQ(s.picture.h, ph) << c.w << "x" << c.h;
      for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w + c.pad; ++x) {
          const bool inside =
              x >= s.picture.x && x < s.picture.x + pw && y >= s.picture.y && y < s.picture.y + ph;
          // Outside the picture: black once cleared, and never written by Scale; the
          // padding past the row is never written.
          const std::uint32_t expected = inside
                                             ? c.picture[static_cast<std::size_t>(y - s.picture.y)]
                                                        [static_cast<std::size_t>(x - s.picture.x)]
                                             : (clear && x < c.w ? 0 : 0xEEEE);
          EXPECT_EQ(s.at(x, y), expected)
              << c.w << "x" << c.h << " at " << x << "," << y << (clear ? " cleared" : "");
        }
      }
    }
  }
}

TEST(FrameScaler, FullFrameToAWideScreenShowsEverySourceColumnOnceOrTwice) {
  FrameScaler scaler;
  scaler.Configure(800, 600, 1920, 1080, kRgb565);
  // Each source pixel holds its column, which the identity format carries through.
  std::vector<std::uint16_t> source(800 * 600);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint16_t>(i % 800);
  std::vector<std::uint16_t> target(1920 * 1080, 0xEEEE);
  scaler.Clear(target.data(), 1920 * 2);
  scaler.Scale(source.data(), target.data(), 1920 * 2);
  for (const int y : {0, 1, 540, 1079}) {
    const std::uint16_t* row = target.data() + y * 1920;
    EXPECT_EQ(row[0], 0) << "left bar, row " << y;
    EXPECT_EQ(row[239], 0) << "left bar, row " << y;
    EXPECT_EQ(row[1680], 0) << "right bar, row " << y;
    EXPECT_EQ(row[240], 0) << "first column, row " << y;
    EXPECT_EQ(row[1679], 799) << "last column, row " << y;
    std::vector<int> shown(800);
    for (int x = 240; x < 1680; ++x) {
      ++shown[row[x]];
      if (x > 240) {
        EXPECT_LE(row[x] - row[x - 1], 1) << "at " << x;
        EXPECT_GE(row[x] - row[x - 1], 0) << "at " << x;
      }
    }
    for (int column = 0; column < 800; ++column) {
      EXPECT_GE(shown[static_cast<std::size_t>(column)], 1) << "column " << column;
      EXPECT_LE(shown[static_cast<std::size_t>(column)], 2) << "column " << column;
    }
  }
}

TEST(FramePacer, KeepsTheGridMovesItAfterALongFrameAndStartsEarlyOnlyWhenStill) {
  constexpr std::int64_t kPeriod = 16'000'000;
  FramePacer pacer(kPeriod);
  // The first yield: nothing to wait for.
  EXPECT_EQ(pacer.Due(1'000'000'000), 1'000'000'000);
  pacer.FrameStarts();
  // Frames that take less than a period wait for the grid, wherever the yield begins.
  EXPECT_EQ(pacer.Due(1'004'000'000), 1'016'000'000);
  pacer.FrameStarts();
  EXPECT_EQ(pacer.Due(1'031'000'000), 1'032'000'000);
  pacer.FrameStarts();
  // One a little late is still on the grid: the next one is not delayed by it.
  EXPECT_EQ(pacer.Due(1'050'000'000), 1'048'000'000);
  pacer.FrameStarts();
  EXPECT_EQ(pacer.Due(1'055'000'000), 1'064'000'000);
  // Input on a moving picture waits; on a still one it starts the frame, and the grid
  // counts from that moment.
  EXPECT_FALSE(pacer.InputStartsFrame(1'058'000'000, false));
  EXPECT_TRUE(pacer.InputStartsFrame(1'059'000'000, true));
  pacer.FrameStarts();
  EXPECT_EQ(pacer.Due(1'062'000'000), 1'075'000'000);
  pacer.FrameStarts();
  // A frame of 100 ms: the schedule starts again from its end instead of catching up.
  EXPECT_EQ(pacer.Due(1'191'000'000), 1'191'000'000);
  pacer.FrameStarts();
  EXPECT_EQ(pacer.Due(1'195'000'000), 1'207'000'000);
  pacer.FrameStarts();
  // More than a period late, not by much: that too starts the schedule again.
  EXPECT_EQ(pacer.Due(1'245'000'000), 1'245'000'000);
}

// The user's cap in place of the display's refresh, set while a schedule runs: the next yield
// starts a frame at once, then each is due a period after the one before; off never waits,
// and only off gives up the vertical sync.
TEST(FramePacer, ACapKeepsItsOwnGridAndOffNeverWaits) {
  using Kind = platform::FrameCap::Kind;
  constexpr std::int64_t kDisplay = 16'666'666, kStart = 1'000'000'000, kFrameCost = 500'000;
  struct Case {
    platform::FrameCap cap;
    bool vsync, after_vsync;
    std::vector<std::int64_t> dues;  // of the yields, from kStart
  };
  for (const Case& c : std::vector<Case>{
           {{Kind::kDisplay, 0}, true, false, {0, 16'666'666, 33'333'332, 49'999'998}},
           {{Kind::kRate, 10}, true, true, {0, 100'000'000, 200'000'000, 300'000'000}},
           {{Kind::kRate, 30}, true, true, {0, 33'333'333, 66'666'666, 99'999'999}},
           {{Kind::kRate, 144}, true, true, {0, 6'944'444, 13'888'888, 20'833'332}},
           {{Kind::kRate, 1000}, true, true, {0, 1'000'000, 2'000'000, 3'000'000}},
           {{Kind::kOff, 0}, false, false, {0, 500'000, 1'000'000, 1'500'000}},
       }) {
    const std::string name = c.cap.kind == Kind::kRate  ? std::to_string(c.cap.per_second)
                             : c.cap.kind == Kind::kOff ? "off"
                                                        : "display";
    const Pacing pacing = PacingFor(c.cap, kDisplay);
    EXPECT_EQ(pacing.vsync, c.vsync) << name;
    EXPECT_EQ(pacing.after_vsync, c.after_vsync) << name;
    // At the display's rate, the next frame due after kStart.
    FramePacer pacer(kDisplay);
    pacer.Due(kStart - kDisplay);
    pacer.FrameStarts();
    EXPECT_EQ(pacer.Due(kStart - 1), kStart);
    pacer.FrameStarts();
    pacer.SetPeriod(pacing.period_ns);
    std::int64_t now = kStart;
    for (std::size_t frame = 0; frame < c.dues.size(); ++frame) {
      const std::int64_t due = pacer.Due(now);
      EXPECT_EQ(due - kStart, c.dues[frame]) << name << ", frame " << frame;
      pacer.FrameStarts();
      now = std::max(now, due) + kFrameCost;
    }
  }
}

TEST(FormatStats, AveragesOverTheFramesOfTheWindow) {
  struct Case {
    StatsWindow window;
    const char* expected;
  };
  for (const Case& c : {
           Case{{60, 1'000'000'000, 126'000'000, 72'000'000, 30'000'000},
                "60 fps, 2.1 ms CPU a frame (draw 1.2 ms, present 0.5 ms)"},
           Case{{45, 1'500'000'000, 450'000'000, 90'000'000, 45'000'000},
                "30 fps, 10.0 ms CPU a frame (draw 2.0 ms, present 1.0 ms)"},
           Case{{0, 1'000'000'000, 5'000'000, 0, 0},
                "0 fps, 5.0 ms CPU a frame (draw 0.0 ms, present 0.0 ms)"},
       }) {
    EXPECT_EQ(FormatStats(c.window), c.expected);
  }
}

// A window on SDL's offscreen driver, which needs no display: the presenter shows the last
// frame again, waiting for nothing, until the window is invalidated (exposed, shown, restored),
// resized, or the frame's size changes; then it asks for the pixels, and sends them.
TEST(WindowPresenter, ShowsTheLastFrameAgainUntilTheWindowOrTheFrameChanges) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 160, 120, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    FrameStats stats;
    WindowPresenter presenter(window, PresentPath::kSurface, "test", true, stats);
    const std::vector<std::uint16_t> frame(80 * 60, 0xF800);
    EXPECT_FALSE(presenter.PresentAgain(80, 60)) << "nothing shown yet";
    presenter.Present(frame.data(), 80, 60);
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(static_cast<const std::uint32_t*>(surface->pixels)[60 * surface->pitch / 4 + 80] &
                  surface->format->Rmask,
              surface->format->Rmask);
    EXPECT_TRUE(presenter.PresentAgain(80, 60));
    EXPECT_FALSE(presenter.waited());
    EXPECT_FALSE(presenter.PresentAgain(40, 30)) << "another frame size";
    const std::vector<std::function<void()>> changes = {
        [&] { presenter.Invalidate(); },
        [&] { SDL_SetWindowSize(window, 200, 150); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
      changes[i]();
      EXPECT_FALSE(presenter.PresentAgain(80, 60)) << "change " << i;
      presenter.Present(frame.data(), 80, 60);
      EXPECT_TRUE(presenter.PresentAgain(80, 60)) << "change " << i << ", then presented";
    }
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The renderer's path on SDL's own software renderer: the vertical sync is given up and taken
// again as the cap asks, and the picture is placed in the renderer's pixels.
TEST(WindowPresenter, TheRendererWaitsForTheDisplayOnlyWhenAskedTo) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Its window's own pixels, not another renderer's texture, which would load OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    FrameStats stats;
    WindowPresenter presenter(window, PresentPath::kRenderer, "test", true, stats);
    ASSERT_EQ(presenter.path(), PresentPath::kRenderer);
    const auto renderer_syncs = [&] {
      SDL_RendererInfo info{};
      EXPECT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window), &info), 0) << SDL_GetError();
      return (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    };
    EXPECT_TRUE(presenter.synced());
    EXPECT_TRUE(renderer_syncs());
    const std::vector<std::uint16_t> frame(80 * 60, 0x07E0);
    presenter.SetVsync(false);
    EXPECT_FALSE(presenter.synced());
    EXPECT_FALSE(renderer_syncs());
    presenter.Present(frame.data(), 80, 60);
    EXPECT_FALSE(presenter.waited());
    const PictureRect placed = presenter.picture();
    EXPECT_EQ(placed.x, 33);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(placed.w, 133);
    EXPECT_EQ(placed.h, 100);
    presenter.SetVsync(true);
    EXPECT_TRUE(presenter.synced());
    EXPECT_TRUE(renderer_syncs());
    presenter.Present(frame.data(), 80, 60);
    EXPECT_TRUE(presenter.waited());
  }
  SDL_DestroyWindow(window);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
