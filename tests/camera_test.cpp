/*
 * Checks how the camera walks, turns, aims and stays out of solids, partly through the form's
 * whole update and partly by direct calls. An update test sets a start pose, puts keys, mouse
 * counts or stick positions and the elapsed milliseconds into the fake form, and calls MoveCamera,
 * which walks with its step sound before it looks and hands the view to the device last. Without
 * Init there is no device, so the update ends in an exception with the camera's fields already
 * changed. After Init, a fake world logs the calls and can make chosen ones fail.
 */
#include "camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/module1.h"
#include "fake_form.h"

using camera::Camera;

namespace {

struct CameraCase {
  const char* name;
  float yaw, pitch;
  std::vector<std::uint8_t> keys;
  std::int32_t elapsed_ms;
  std::int32_t dx, dy;
  // Expected after one update from the position (1, 1.3, 0).
  float x, z, want_yaw, want_pitch;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const CameraCase& c, std::ostream* os) {
  *os << c.name;
}

// Walking covers 0.02 units a millisecond for at most 100 ms, so 50 ms gives 1 unit and 2000 ms
// gives 2. A mouse count turns 0.3 degrees, and counts to the right lower the yaw: 0.2 - 0.9 =
// -0.7 becomes 360. The huge turn reaches 90 - 3000 = -2910 and also becomes 360, where taking off
// whole turns would give 330.
const CameraCase kCases[] = {
    {"still", 90, 0, {}, 50, 0, 0, 1, 0, 90, 0},
    {"forward at yaw 90", 90, 0, {platform::DIK_W}, 50, 0, 0, 1, 1, 90, 0},
    {"back", 90, 0, {platform::DIK_S}, 50, 0, 0, 1, -1, 90, 0},
    {"left goes to -x", 90, 0, {platform::DIK_A}, 50, 0, 0, 0, 0, 90, 0},
    {"right goes to +x", 90, 0, {platform::DIK_D}, 50, 0, 0, 2, 0, 90, 0},
    {"forward at yaw 0", 0, 0, {platform::DIK_W}, 100, 0, 0, 3, 0, 0, 0},
    {"first frame moves nothing", 90, 0, {platform::DIK_W, platform::DIK_D}, 0, 0, 0, 1, 0, 90, 0},
    {"a 100 ms frame takes its whole step", 90, 0, {platform::DIK_W}, 100, 0, 0, 1, 2, 90, 0},
    {"a 2 s frame steps no further than 100 ms", 90, 0, {platform::DIK_W}, 2000, 0, 0, 1, 2, 90, 0},
    {"a 5 s stall steps no further than 100 ms", 90, 0, {platform::DIK_D}, 5000, 0, 0, 3, 0, 90, 0},
    {"yaw under 0 becomes 360", 0.2f, 0, {}, 0, 3, 0, 1, 0, 360, 0},
    {"yaw over 360 becomes 0", 359.9f, 0, {}, 0, -1, 0, 1, 0, 0, 0},
    {"yaw 0 stays", 0, 0, {}, 0, 0, 0, 1, 0, 0, 0},
    {"yaw 360 stays", 360, 0, {}, 0, 0, 0, 1, 0, 360, 0},
    {"a huge turn is replaced, not reduced", 90, 0, {}, 0, 10000, 0, 1, 0, 360, 0},
    {"pitch clamps at the top", 90, 77.9f, {}, 0, 0, -1, 1, 0, 90, 78},
    {"pitch clamps at the bottom", 90, -51.9f, {}, 0, 0, 1, 1, 0, 90, -52},
    {"mouse right turns right", 90, 0, {}, 0, 10, 0, 1, 0, 87, 0},
    {"mouse towards the user looks down", 90, 0, {}, 0, 0, 10, 1, 0, 90, -3},
};

class CameraUpdate : public testing_support::FakeForm,
                     public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraUpdate, MovesTurnsAndAims) {
  const CameraCase& c = GetParam();
  // The start pose sets the angles too, so the row's yaw and pitch have to be written after it.
  camera::SetStartPose(form.Camera);
  form.Camera.CamYaw = c.yaw;
  form.Camera.CamPitch = c.pitch;
  // DirectInput sets the high bit for a key that is down; other tests here store 1, which the
  // update also takes as held.
  for (std::uint8_t key : c.keys) form.KeyState[key] = 0x80;
  form.FPS_timefactor = c.elapsed_ms;
  form.MouseState.lX = c.dx;
  form.MouseState.lY = c.dy;
  // No device: the update gets through everything and stops at SetTransform.
  EXPECT_THROW(form.MoveCamera(), platform::NoObjectError);

  EXPECT_NEAR(form.Camera.CamPos.x, c.x, 1e-5f) << c.name;
  EXPECT_NEAR(form.Camera.CamPos.z, c.z, 1e-5f) << c.name;
  EXPECT_EQ(form.Camera.CamPos.y, 1.3f) << c.name;
  EXPECT_NEAR(form.Camera.CamYaw, c.want_yaw, 1e-4f) << c.name;
  EXPECT_NEAR(form.Camera.CamPitch, c.want_pitch, 1e-4f) << c.name;
}

// GoogleTest allows only letters, digits and underscores here, so "yaw 0 stays" becomes
// "yaw_0_stays". Row names must still differ after that, since duplicates are rejected.
INSTANTIATE_TEST_SUITE_P(Table, CameraUpdate, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

using CameraDetail = testing_support::FakeForm;

// The target lies 100 units ahead of the eye, and is set before the update reaches the missing
// device, so it can still be read after the throw.
TEST_F(CameraDetail, FirstUpdateFromTheStartPoseAimsAlongPlusZ) {
  camera::SetStartPose(form.Camera);
  EXPECT_THROW(form.MoveCamera(), platform::NoObjectError);  // no device yet
  EXPECT_EQ(form.Camera.CamTarget.x, 1.0f);
  EXPECT_EQ(form.Camera.CamTarget.y, 1.3f);
  EXPECT_EQ(form.Camera.CamTarget.z, 100.0f);
}

TEST_F(CameraDetail, ForwardAtYaw90StepsExactlyOneUnitInZ) {
  camera::SetStartPose(form.Camera);
  camera::Walk(form.Camera, camera::WalkKey::W, 50);
  EXPECT_EQ(form.Camera.StepZ, 1.0f);
  // At 90 degrees the x part of the step comes out tiny instead of 0. Added to an x of 1 it is
  // lost in float rounding, so CamPos.x can be compared exactly.
  EXPECT_NEAR(form.Camera.StepX, 1.6e-15f, 0.2e-15f);
  EXPECT_EQ(form.Camera.CamPos.x, 1.0f);
  EXPECT_EQ(form.Camera.CamPos.z, 1.0f);
}

TEST_F(CameraDetail, MouseCountsTurnAtTheChosenRateAndInversionFlipsOnlyTheTilt) {
  struct Case {
    camera::MouseLook look;
    float yaw, pitch;  // after 10 counts right and 20 counts towards the user, from 90 and 0
  };
  // Yaw is 90 minus 10 times the rate, pitch is minus 20 times the rate, and inversion flips the
  // pitch: 2.0 inverted gives 70 and +40. The empty MouseLook means 0.3, not inverted.
  for (const Case& c : {Case{{}, 87.0f, -6.0f}, Case{{0.15, false}, 88.5f, -3.0f},
                        Case{{0.3, true}, 87.0f, 6.0f}, Case{{2.0, true}, 70.0f, 40.0f}}) {
    camera::SetStartPose(form.Camera);
    camera::Look(form.Camera, 10, 20, c.look);
    EXPECT_FLOAT_EQ(form.Camera.CamYaw, c.yaw) << c.look.degrees_per_count << c.look.inverted;
    EXPECT_FLOAT_EQ(form.Camera.CamPitch, c.pitch) << c.look.degrees_per_count << c.look.inverted;
  }
}

TEST(SolidWalls, TheEyeStopsAtTheWallsAndTheCubeAndSlidesAlongThem) {
  struct Case {
    const char* what;
    float from_x, from_z, to_x, to_z;  // where the walk starts and where it would take the eye
    float x, z;                        // where the eye ends
  };
  // The walls hold the eye at 19.8 and the cube's sides at 1.2. The blocked coordinate is clamped
  // and the other keeps its full travel, so (2, 0.5) to (1, 0.8) ends at (1.2, 0.8).
  for (const Case& c : std::vector<Case>{
           {"free floor", 5, 5, 6, 7, 6, 7},
           {"into the +x wall, sliding in z", 19, 0, 21, 1, 19.8f, 1},
           {"into a corner", 19.5f, -19.5f, 22, -22, 19.8f, -19.8f},
           {"far past the -z wall", 0, -10, 0, -60, 0, -19.8f},
           {"onto the cube's +x side, sliding in z", 2, 0.5f, 1, 0.8f, 1.2f, 0.8f},
           {"onto the cube's -z side, sliding in x", 0.3f, -3, 0.5f, -1, 0.5f, -1.2f},
           {"through the cube in one long step", 3, 0.2f, -3, 0.2f, 1.2f, 0.2f},
           {"the start pose, on the cube's face", 1, 0, 1, 0, 1.2f, 0},
           {"along the cube's face", 1.2f, -2, 1.2f, 2, 1.2f, 2},
       }) {
    // The eye is put where the step would end, and its old place is passed separately because that
    // decides the side: from x = 3 to x = -3 the end is clear of the cube, yet the eye is held at
    // 1.2.
    camera::Camera eye;
    eye.CamPos = {c.to_x, 1.3f, c.to_z};
    camera::KeepOutOfSolids(eye, {c.from_x, 1.3f, c.from_z});
    EXPECT_FLOAT_EQ(eye.CamPos.x, c.x) << c.what;
    EXPECT_FLOAT_EQ(eye.CamPos.z, c.z) << c.what;
    EXPECT_EQ(eye.CamPos.y, 1.3f) << c.what;
  }
}

// At pitch 78 the target rises by 100 * sin 78, about 97.8, while z stays 100. Scaling the level
// part by cos 78 would bring z down to about 20.8.
TEST_F(CameraDetail, LookAtPointIsNotScaledByThePitch) {
  camera::SetStartPose(form.Camera);
  form.Camera.CamPitch = 78;
  camera::Aim(form.Camera);
  EXPECT_NEAR(form.Camera.CamTarget.y, 1.3f + 100 * camera::SinDeg(78), 1e-4f);
  EXPECT_NEAR(form.Camera.CamTarget.z, 100.0f, 1e-4f);
}

TEST_F(CameraDetail, EachHeldKeyPlaysTheStepSoundAndTheLastKeySetsTheStep) {
  form.Init();
  camera::SetStartPose(form.Camera);
  form.FPS_timefactor = 10;
  for (std::uint8_t key : {platform::DIK_W, platform::DIK_S, platform::DIK_A, platform::DIK_D}) {
    form.KeyState[key] = 1;
  }
  world().log.clear();
  form.MoveCamera();
  EXPECT_EQ(log(), (testing_support::Calls{"Play step.wav 0", "Play step.wav 0", "Play step.wav 0",
                                           "Play step.wav 0", "SetTransform 2"}));
  // Every key overwrites StepX and StepZ, so the fields end up as D alone leaves them, although
  // the moves themselves add up.
  camera::Camera d_only;
  camera::SetStartPose(d_only);
  camera::Walk(d_only, camera::WalkKey::D, 10);
  EXPECT_EQ(form.Camera.StepX, d_only.StepX);
  EXPECT_EQ(form.Camera.StepZ, d_only.StepZ);
  EXPECT_NEAR(form.Camera.CamPos.x, 1.0f, 1e-5f);  // the four cancel out
  EXPECT_NEAR(form.Camera.CamPos.z, 0.0f, 1e-5f);
}

TEST_F(CameraDetail, WalkingWithoutASoundDeviceStillMoves) {
  // Has to be set before Init, which is where the sound device would be created.
  world().absent = {"DirectSoundCreate"};
  form.Init();
  camera::SetStartPose(form.Camera);
  form.FPS_timefactor = 50;
  form.KeyState[platform::DIK_W] = 1;
  form.MoveCamera();
  EXPECT_EQ(form.Camera.CamPos.z, 1.0f);
}

TEST_F(CameraDetail, AStepSoundThatFailsAbandonsTheRestOfTheUpdate) {
  form.Init();
  camera::SetStartPose(form.Camera);
  // The sound is played before the step is applied and before the mouse is read, so its failure
  // leaves z at 0 instead of 1 and yaw at 90 instead of 87.
  world().failing = {"Play step.wav"};
  form.FPS_timefactor = 50;
  form.KeyState[platform::DIK_W] = 1;
  form.MouseState.lX = 10;
  EXPECT_THROW(form.MoveCamera(), platform::FailureStatus);
  EXPECT_EQ(form.Camera.CamPos.z, 0.0f);
  EXPECT_EQ(form.Camera.CamYaw, 90.0f);
}

TEST(StickDeadZone, IsRadialAndRescalesFromItsEdgeToTheRim) {
  struct Case {
    const char* what;
    double x, y, dead_zone;
    double want_x, want_y;
  };
  const double d = std::sqrt(0.5);
  // The stick's length decides: (length - zone) / (1 - zone), capped at 1, in the same direction.
  // So 0.575 gives 0.425 / 0.85 = 0.5, and the corner (1, -1), 1.41 long, is cut to length 1. A
  // NaN on one axis zeroes both.
  for (const Case& c : std::vector<Case>{
           {"at rest", 0, 0, 0.15, 0, 0},
           {"drift inside the zone", 0.1, -0.05, 0.15, 0, 0},
           {"both axes under it, the length too", 0.1, 0.1, 0.15, 0, 0},
           {"on its edge", 0.15, 0, 0.15, 0, 0},
           // Each axis is inside the zone, the stick is not: a square zone would drop it.
           {"a diagonal past it", 0.12, 0.12, 0.15, (0.12 * std::sqrt(2.0) - 0.15) / 0.85 * d,
            (0.12 * std::sqrt(2.0) - 0.15) / 0.85 * d},
           {"half way from the edge to the rim", 0.575, 0, 0.15, 0.5, 0},
           {"full forwards", 0, -1, 0.15, 0, -1},
           {"full to the left", -1, 0, 0.15, -1, 0},
           {"a square gate's corner is no more than full", 1, -1, 0.15, d, -d},
           {"no zone keeps the stick as it is", 0.3, 0.4, 0, 0.3, 0.4},
           {"a wide zone", 0.95, 0, 0.9, 0.5, 0},
           {"not a number", std::nan(""), 0.5, 0.15, 0, 0},
       }) {
    const camera::Deflection past = camera::PastDeadZone(c.x, c.y, c.dead_zone);
    EXPECT_NEAR(past.x, c.want_x, 1e-12) << c.what;
    EXPECT_NEAR(past.y, c.want_y, 1e-12) << c.what;
  }
}

TEST_F(CameraDetail, AStickPushedFullyForwardStepsAsFarAsWBitForBit) {
  for (const float yaw : {0.0f, 37.25f, 90.0f, 213.5f, 359.75f}) {
    for (const std::int32_t ms : {0, 1, 16, 17, 33, 100, 2000}) {
      camera::Camera keys, stick;
      camera::SetStartPose(keys);
      // Both cameras need identical starting floats, because the positions are compared bit for
      // bit after the two walks.
      keys.CamYaw = stick.CamYaw = yaw;
      stick.CamPos = keys.CamPos;
      camera::Walk(keys, camera::WalkKey::W, ms);
      camera::Walk(keys, camera::WalkKey::D, ms);
      // SDL's -32768 is a touch past -1; the platform reads it as -1.
      EXPECT_TRUE(camera::WalkStick(stick, 0, -1, {}, ms));
      camera::WalkStick(stick, 1, 0, {}, ms);
      EXPECT_EQ(stick.CamPos.x, keys.CamPos.x) << yaw << " " << ms;
      EXPECT_EQ(stick.CamPos.z, keys.CamPos.z) << yaw << " " << ms;
    }
  }
}

// The fixture builds the angle tables.
using StickWalk = testing_support::FakeForm;

TEST_F(StickWalk, WalksInProportionPastTheZoneAndNeverFasterThanFull) {
  struct Case {
    const char* what;
    double x, y;
    std::int32_t ms;
    bool walks;
    float dx, dz;  // from (1, 0) at yaw 90: forwards is +z, to the right is +x
  };
  // The result tells whether the stick is past the zone, not whether the eye moved: full forwards
  // at 0 ms returns true without travel. At 50 ms a full step is 1 unit, so 0.575 walks 0.5.
  for (const Case& c : std::vector<Case>{
           {"inside the zone", 0.1, -0.1, 50, false, 0, 0},
           {"full forwards", 0, -1, 50, true, 0, 1},
           {"full back", 0, 1, 50, true, 0, -1},
           {"full to the right", 1, 0, 50, true, 1, 0},
           {"half past the zone forwards", 0, -0.575, 50, true, 0, 0.5f},
           {"a full diagonal is one step long", 1, -1, 50, true, 0.70710678f, 0.70710678f},
           {"a stall steps no further than 100 ms", 0, -1, 5000, true, 0, 2},
           {"the first frame moves nothing", 0, -1, 0, true, 0, 0},
       }) {
    camera::Camera eye;
    camera::SetStartPose(eye);
    EXPECT_EQ(camera::WalkStick(eye, c.x, c.y, {}, c.ms), c.walks) << c.what;
    EXPECT_NEAR(eye.CamPos.x - 1.0f, c.dx, 1e-5f) << c.what;
    EXPECT_NEAR(eye.CamPos.z, c.dz, 1e-5f) << c.what;
    EXPECT_EQ(eye.CamYaw, 90.0f) << c.what;
  }
}

TEST(StickLook, TurnsAtTheChosenRateWithItsCurveAndInversion) {
  struct Case {
    const char* what;
    double x, y;
    camera::Sticks sticks;
    std::int32_t ms;
    float yaw, pitch;  // from 90 and 0
  };
  // The braces hold dead zone, degrees per second, curve exponent and inversion; empty ones act
  // like {0.15, 120, 1, false}. Full deflection for 100 ms turns 12 degrees. Half past the zone
  // with exponent 2 gives 0.5 * 0.5 * 12 = 3, hence 87.
  for (const Case& c : std::vector<Case>{
           {"at rest", 0, 0, {}, 100, 90, 0},
           {"inside the zone", 0.14, 0, {}, 100, 90, 0},
           {"full right turns right", 1, 0, {}, 100, 78, 0},
           {"full forwards looks up", 0, -1, {}, 100, 90, 12},
           {"inverted, forwards looks down", 0, -1, {0.15, 120, 1, true}, 100, 90, -12},
           {"inverted turns as before", 1, 0, {0.15, 120, 1, true}, 100, 78, 0},
           {"at another rate", -1, 0, {0.15, 300, 1, false}, 100, 120, 0},
           {"half past the zone, straight", 0.575, 0, {}, 100, 84, 0},
           {"half past the zone, squared", 0.575, 0, {0.15, 120, 2, false}, 100, 87, 0},
           {"full is full whatever the curve", 1, 0, {0.15, 120, 3, false}, 100, 78, 0},
           {"a stall turns no further than 100 ms", 1, 0, {}, 5000, 78, 0},
           {"the tilt clamps", 0, -1, {0.15, 1000, 1, false}, 100, 90, 78},
       }) {
    camera::Camera eye;
    camera::SetStartPose(eye);
    camera::LookStick(eye, c.x, c.y, c.sticks, c.ms);
    EXPECT_NEAR(eye.CamYaw, c.yaw, 1e-4f) << c.what;
    EXPECT_NEAR(eye.CamPitch, c.pitch, 1e-4f) << c.what;
    EXPECT_EQ(eye.CamPos.x, 1.0f) << c.what;
  }
}

TEST_F(CameraDetail, TheWalkingStickPlaysTheStepSoundOnceAFrame) {
  form.Init();
  camera::SetStartPose(form.Camera);
  form.FPS_timefactor = 50;
  world().log.clear();
  form.PadState.left_y = -0.05f;  // drift
  form.MoveCamera();
  EXPECT_EQ(log(), (testing_support::Calls{"SetTransform 2"}));
  // Two axes at full are still one walk and one sound, whereas held keys sound once per key.
  form.PadState.left_x = 1;
  form.PadState.left_y = -1;
  world().log.clear();
  form.MoveCamera();
  EXPECT_EQ(log(), (testing_support::Calls{"Play step.wav 0", "SetTransform 2"}));
}

TEST_F(CameraDetail, ViewMatrixLooksFromTheEyeTowardsTheTarget) {
  form.Init();
  camera::SetStartPose(form.Camera);
  form.MoveCamera();
  // Only the fake device keeps the transforms it was given, so the form's device is cast down to
  // it to read them back.
  auto* device = dynamic_cast<platform::fake::FakeDevice*>(form.Device.get());
  ASSERT_NE(device, nullptr);
  const platform::D3DMATRIX& view = device->transforms.at(platform::D3DTS_VIEW);
  // The eye (1, 1.3, 0) goes to the origin, and +z stays the line of sight.
  EXPECT_NEAR(view.m[3][0], -1.0f, 1e-5f);
  // Matrices act on row vectors here, so the translation sits in row 3; with the axes unturned it
  // is the negated eye.
  EXPECT_NEAR(view.m[3][1], -1.3f, 1e-5f);
  EXPECT_NEAR(view.m[2][2], 1.0f, 1e-5f);
}

}  // namespace
