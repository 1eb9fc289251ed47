// The headless harness: the device alone, and the whole program along a walk.
#include "tools/harness.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
