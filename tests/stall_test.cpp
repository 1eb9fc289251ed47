// A stalled frame (a suspended process, a debugger) must not throw the eye out of the room:
// the scripted walk replays it through the whole program, as the capture tool does.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/form1.h"
#include "platform/headless/headless_system.h"
#include "platform/soft/capture_target.h"

namespace {

using platform::headless::ScriptFrame;

TEST(StalledFrame, TheNextFramesStillShowTheRoom) {
  platform::soft::CaptureTarget target;
  platform::headless::HeadlessSystem system(WALKTHROUGH_MEDIA_DIR, target);
  const ScriptFrame walk{16, {platform::DIK_W}, 0, 0};
  ScriptFrame stall = walk;
  stall.ms = 5000;
  system.script().frames.assign({walk, stall, walk, walk});
  app::Form1 form(system);
  try {
    system.Run(form);
  } catch (const platform::ProcessEnded&) {
  }
  // From the start pose, looking along +z at the far wall 20 units away.
  EXPECT_GT(form.Camera.CamPos.z, 0.5f);
  EXPECT_LT(form.Camera.CamPos.z, 19.0f);
  // Outside the room there is only the clear colour.
  const auto& pixels = target.last().pixels;
  const auto clear = std::count(pixels.begin(), pixels.end(), std::uint16_t{0x001F});
  EXPECT_LT(clear, static_cast<long>(pixels.size() / 100)) << "pixels of bare clear colour";
}

}  // namespace
