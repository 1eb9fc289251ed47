// The headless harness: the device alone, and the whole program along a walk.
#include "tools/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "picture_difference.h"
#include "platform/soft/soft_graphics.h"
#include "tools/camera_pose.h"
#include "tools/room_grid.h"

namespace {

TEST(Harness, TheDeviceAlonePresentsItsBackBufferToTheCaptureTarget) {
  tools::Harness harness(tools::Harness::DeviceOnly{32, 24});
  const auto& device = harness.device();
  ASSERT_TRUE(device);
  device->Clear(0, nullptr, platform::D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  device->Present(nullptr, nullptr, 0, nullptr);
  const platform::soft::Frame& frame = harness.capture().last();
  ASSERT_EQ(frame.width, 32);
  ASSERT_EQ(frame.height, 24);
  EXPECT_EQ(frame.At(31, 23), 0x001F);
  EXPECT_EQ(harness.soft_device().width(), 32);
  EXPECT_THROW(harness.form(), std::logic_error);
}

// The headless system makes no device of its own: the program's Direct3D root and D3DX come
// from the graphics it is given, whose devices find the caller's target by the one window.
TEST(HeadlessSystem, TheProgramDrawsWithTheGraphicsItIsGiven) {
  struct CountingGraphics : platform::soft::SoftGraphics {
    platform::Handle<platform::Direct3D8> Direct3DCreate(platform::TargetLookup targets) override {
      ++roots;
      lookup = targets;
      return SoftGraphics::Direct3DCreate(std::move(targets));
    }
    platform::Handle<platform::D3DX8> CreateD3DX8() override {
      ++utilities;
      return SoftGraphics::CreateD3DX8();
    }
    int roots = 0, utilities = 0;
    platform::TargetLookup lookup;
  };
  auto graphics = std::make_shared<CountingGraphics>();
  platform::soft::CaptureTarget target;
  platform::headless::HeadlessSystem system(WALKTHROUGH_MEDIA_DIR, target, graphics);
  app::Form1 form(system);
  form.Init();
  EXPECT_EQ(graphics->roots, 1);
  EXPECT_EQ(graphics->utilities, 1);
  ASSERT_TRUE(graphics->lookup);
  const platform::WindowHandle window = system.hWnd();
  EXPECT_EQ(graphics->lookup(window), &target);
  EXPECT_EQ(graphics->lookup(window + 1), nullptr);
  form.Render();
  EXPECT_EQ(target.presented(), 1);
}

// The program's own timing and walking go on across the tick count's wraps.
TEST(Harness, AWalkGoesOnAcrossTheTickCountsWraps) {
  for (const std::uint32_t start : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
    tools::Harness harness(WALKTHROUGH_MEDIA_DIR);
    harness.system().script().now = start;
    const std::vector<platform::ScriptFrame> walk(4, {16, {platform::DIK_W}, 0, 0});
    EXPECT_EQ(harness.Walk(walk), 0) << start;
    EXPECT_EQ(harness.capture().presented(), 4) << start;
    EXPECT_GT(harness.form().Camera.CamPos.z, 0.0f) << start;  // it walked forwards
    EXPECT_EQ(static_cast<std::uint32_t>(harness.system().GetTickCount()), start + 64) << start;
  }
}

using platform::soft::Frame;

// The program's picture of every benchmark pose, through a harness set up by `set_up`.
std::vector<Frame> Pictures(const std::function<void(tools::Harness&)>& set_up = nullptr) {
  tools::Harness harness(WALKTHROUGH_MEDIA_DIR);
  if (set_up) set_up(harness);
  std::vector<Frame> pictures;
  for (const tools::CameraPose& pose : tools::kBenchmarkPoses)
    pictures.push_back(harness.Render(pose));
  return pictures;
}

// The same surfaces in more triangles: only rounding along the new edges may differ (at most
// 45 of 480000 pixels by much, mean 0.66, on these poses).
TEST(Harness, ACutRoomDrawsThePlainRoomsPicture) {
  const std::vector<Frame> plain = Pictures([](tools::Harness& h) { h.Init(); });
  for (const int cells : {2, 9, tools::kMaxRoomCells}) {
    long triangles = 0;
    const std::vector<Frame> cut = Pictures([&](tools::Harness& h) {
      h.Init();
      triangles = h.CutRoom(cells);
    });
    EXPECT_EQ(triangles, 12L * cells * cells + 12);
    for (std::size_t p = 0; p < plain.size(); ++p) {
      const testing_pictures::Difference d = testing_pictures::Compare(cut[p], plain[p]);
      EXPECT_LT(d.mean, 1.0) << cells << " cells, " << tools::kBenchmarkPoses[p].name;
      EXPECT_LT(d.large, 100) << cells << " cells, " << tools::kBenchmarkPoses[p].name;
    }
  }
}

// Another back buffer shows the same view: twice the size shrunk to 800 x 600 (where textures
// shrunk without mip levels alias differently: up to 919 pixels by much, mean 1.6), and twice
// the width, the aspect following it, in its middle 800 columns.
TEST(Harness, ABackBufferOfAnotherSizeShowsTheSameView) {
  const std::vector<Frame> plain = Pictures([](tools::Harness& h) { h.Init(); });
  const auto shrink = [](const Frame& big) {
    Frame small{big.width / 2, big.height / 2, {}};
    for (int y = 0; y < small.height; ++y) {
      for (int x = 0; x < small.width; ++x) {
        int r = 0, g = 0, b = 0;
        for (const int dy : {0, 1}) {
          for (const int dx : {0, 1}) {
            const int c = big.At(2 * x + dx, 2 * y + dy);
            r += c >> 11, g += (c >> 5) & 63, b += c & 31;
          }
        }
        small.pixels.push_back(
            static_cast<std::uint16_t>((r + 2) / 4 << 11 | (g + 2) / 4 << 5 | (b + 2) / 4));
      }
    }
    return small;
  };
  const auto middle = [](const Frame& wide) {
    Frame part{800, wide.height, {}};
    for (int y = 0; y < wide.height; ++y)
      for (int x = 0; x < 800; ++x) part.pixels.push_back(wide.At((wide.width - 800) / 2 + x, y));
    return part;
  };
  struct {
    int width, height;
    std::function<Frame(const Frame&)> to_800x600;
  } cases[] = {{1600, 1200, shrink}, {1600, 600, middle}};
  for (const auto& c : cases) {
    const std::vector<Frame> sized = Pictures([&](tools::Harness& h) {
      h.SetBackBuffer(c.width, c.height);
      h.Init();
    });
    for (std::size_t p = 0; p < plain.size(); ++p) {
      ASSERT_EQ(sized[p].width, c.width);
      ASSERT_EQ(sized[p].height, c.height);
      const testing_pictures::Difference d =
          testing_pictures::Compare(c.to_800x600(sized[p]), plain[p]);
      EXPECT_LT(d.mean, 2.5) << c.width << "x" << c.height << ", "
                             << tools::kBenchmarkPoses[p].name;
      EXPECT_LT(d.large, 2400) << c.width << "x" << c.height << ", "
                               << tools::kBenchmarkPoses[p].name;
    }
  }
}

}  // namespace
