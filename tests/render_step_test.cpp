#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fake_form.h"

namespace {

using testing_support::Calls;
using testing_support::kFrameLog;

class RenderStepTest : public testing_support::FakeForm {
 protected:
  // Runs one frame after the Escape-free first read and returns what its render step logged.
  Calls OneFrame() {
    world().input.frames = {platform::ScriptFrame{}};
    EXPECT_EQ(RunProgram(), 0);
    auto start = std::find(log().begin(), log().end(), "SetTransform 2");
    auto end = std::find(start, log().end(), "DoEvents");
    return Calls(start + 1, end);
  }
};

TEST_F(RenderStepTest, DrawsTheRoomThenTheCubeBetweenBeginAndEndScene) {
  EXPECT_EQ(OneFrame(), kFrameLog);
}

TEST_F(RenderStepTest, ProjectsWithTheBackBuffersAspectAndTheFixedPlanes) {
  OneFrame();
  // The device is gone with the process; the matrix the loop built is still in the window.
  const platform::D3DMATRIX& proj = form.MatProj;
  EXPECT_NEAR(proj.m[1][1], 1.0f / std::tan(3.14159265f / 6), 1e-5f);
  EXPECT_NEAR(proj.m[1][1] / proj.m[0][0], 800.0f / 600.0f, 1e-5f);
  EXPECT_NEAR(proj.m[2][2], 10000.0f / (10000.0f - 0.1f), 1e-6f);
  EXPECT_EQ(proj.m[2][3], 1.0f);
}

// The user's field of view reaches the projection the device is given; the aspect stays.
TEST_F(RenderStepTest, ProjectsWithTheChosenFieldOfView) {
  for (const double degrees : {30.0, 90.0, 120.0}) {
    form.FieldOfView = scene::FieldOfViewRadians(degrees);
    OneFrame();
    const platform::D3DMATRIX& proj = form.MatProj;
    const double half = degrees / 2 * 3.14159265358979 / 180;
    EXPECT_NEAR(proj.m[1][1], 1 / std::tan(half), 1e-5) << degrees;
    EXPECT_NEAR(proj.m[1][1] / proj.m[0][0], 800.0f / 600.0f, 1e-5f) << degrees;
  }
  EXPECT_EQ(scene::FieldOfViewRadians(scene::kFieldOfViewDegrees),
            static_cast<float>(3.14159265358979 / 3.0));  // the default picture is unchanged
}

struct FailureCase {
  const char* name;
  const char* failing;
  Calls expected;  // the frame's log with the failing statement in it
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

Calls Without(Calls calls, std::initializer_list<int> positions) {
  std::vector<int> sorted(positions);
  std::sort(sorted.rbegin(), sorted.rend());
  for (int p : sorted) calls.erase(calls.begin() + p);
  return calls;
}

const FailureCase kFailures[] = {
    // A failing binding ends DrawRoom at once; DrawCube still runs.
    {"room_binding", "SetStreamSource 0 vb2", Without(kFrameLog, {5, 6, 7, 8, 9, 10})},
    // After the bindings a failing statement is skipped: the walls get the floor's texture.
    {"wall_texture", "SetTexture 0 stucco8.bmp", kFrameLog},
    {"begin_scene", "BeginScene", kFrameLog},
    {"cube_binding", "SetTexture 0 UVMAP.bmp", Without(kFrameLog, {12, 13, 14})},
};

class RenderStepFailure : public RenderStepTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RenderStepFailure, SkipsWhatTheFailureAbandonsAndGoesOn) {
  world().failing = {GetParam().failing};
  EXPECT_EQ(OneFrame(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, RenderStepFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderStepTest, AnAbsentTextureDrawsItsSurfacesUntextured) {
  world().absent = {"CreateTextureFromFile /opt/walk\\UVMAP.bmp"};
  const Calls frame = OneFrame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), "SetTexture 0 Nothing"), frame.end());
  EXPECT_EQ(frame.back(), "Present");
}

}  // namespace
