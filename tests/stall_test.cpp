// A stalled frame (a suspended process, a debugger) must not throw the eye out of the room:
// the scripted walk replays it through the whole program, as the capture tool does.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/harness.h"

namespace {

using platform::ScriptFrame;

TEST(StalledFrame, TheNextFramesStillShowTheRoom) {
  tools::Harness harness(WALKTHROUGH_MEDIA_DIR);
  const ScriptFrame walk{16, {platform::DIK_W}, 0, 0};
  ScriptFrame stall = walk;
  stall.ms = 5000;
  harness.Walk({walk, stall, walk, walk});
  // From the start pose, looking along +z at the far wall 20 units away.
  const auto& position = harness.form().Camera.CamPos;
  EXPECT_GT(position.z, 0.5f);
  EXPECT_LT(position.z, 19.0f);
  // Outside the room there is only the clear colour.
  const auto& pixels = harness.capture().last().pixels;
  const auto clear = std::count(pixels.begin(), pixels.end(), std::uint16_t{0x001F});
  EXPECT_LT(clear, static_cast<long>(pixels.size() / 100)) << "pixels of bare clear colour";
}

}  // namespace
