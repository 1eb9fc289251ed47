// Game controllers through SDL's own joystick and controller code, on its virtual joysticks:
// the program's loop on the recording platform, its input the SDL platform's, each yield
// pumping SDL's events into it as the SDL system's yield does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/form1.h"
#include "camera/module1.h"
#include "environment.h"
#include "fake_form.h"
#include "platform/fake/fake_platform.h"
#include "platform/sdl/sdl_input.h"

namespace {

using platform::sdl::InputState;

// The fake's sound and device, SDL's input.
class SdlInputRoot : public platform::DirectX8 {
 public:
  SdlInputRoot(platform::Handle<platform::DirectX8> fake, std::shared_ptr<InputState> input)
      : fake_(std::move(fake)), input_(std::move(input)) {}
  platform::Handle<platform::DirectInput8> DirectInputCreate() override {
    return platform::MakeHandle<platform::sdl::SdlInput>(input_);
  }
  platform::Handle<platform::DirectSound8> DirectSoundCreate(const std::string& id) override {
    return fake_->DirectSoundCreate(id);
  }
  platform::Handle<platform::Direct3D8> Direct3DCreate() override {
    return fake_->Direct3DCreate();
  }

 private:
  platform::Handle<platform::DirectX8> fake_;
  std::shared_ptr<InputState> input_;
};

class SdlInputSystem : public platform::fake::FakeSystem {
 public:
  SdlInputSystem() {
    input->grab = false;  // no window to hold the pointer in
    world->ticks = [this] { return now_; };
  }
  // Each frame takes 16 ms; `before_frame` acts on SDL before its events are pumped.
  void DoEvents() override {
    FakeSystem::DoEvents();
    if (before_frame) before_frame(frame_);
    ++frame_;
    now_ += 16;
    SDL_Event event;
    while (SDL_PollEvent(&event)) input->Handle(event);
  }
  platform::Handle<platform::DirectX8> CreateDirectX8() override {
    return platform::MakeHandle<SdlInputRoot>(FakeSystem::CreateDirectX8(), input);
  }

  std::shared_ptr<InputState> input = std::make_shared<InputState>();
  std::function<void(int)> before_frame;

 private:
  int frame_ = 0;
  std::int32_t now_ = 0;
};

void PushKey(SDL_Scancode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = key;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A controller on SDL's virtual joystick driver, its axes and buttons in SDL's controller
// order; unplugged when it goes.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "walkthrough test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_IsGameController(index));
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  ~VirtualPad() { Unplug(); }

  void Axis(SDL_GameControllerAxis axis, Sint16 value) {
    EXPECT_EQ(SDL_JoystickSetVirtualAxis(joystick_, axis, value), 0) << SDL_GetError();
  }
  void Button(SDL_GameControllerButton button, bool down) {
    EXPECT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0), 0) << SDL_GetError();
  }
  void Unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id_) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        return;
      }
    }
    ADD_FAILURE() << "the virtual pad was not there to unplug";
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

struct Walked {
  int status = -1;
  camera::Camera camera;
  platform::fake::Calls log;
  long Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
};

class Controllers : public ::testing::Test {
 protected:
  void SetUp() override {
    camera::BuildTrigTables();
    testing_support::SetEnv("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER); }

  // The walk's `frames` frames, then Escape; `before_frame` runs at each yield, with the form.
  static Walked Walk(int frames, const std::function<void(int, app::Form1&)>& before_frame) {
    SdlInputSystem system;
    app::Form1 form{system};
    system.before_frame = [&](int frame) {
      if (frame == frames) PushKey(SDL_SCANCODE_ESCAPE);
      before_frame(frame, form);
    };
    Walked walked;
    walked.status = system.RunToEnd(form);
    walked.camera = form.Camera;
    walked.log = system.world->log;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return walked;
  }
};

constexpr int kFrames = 20;

TEST_F(Controllers, AStickHeldForwardWalksAsFarAsAHeldWOverTheSameFrames) {
  const Walked keys = Walk(kFrames, [](int frame, app::Form1&) {
    if (frame == 0) PushKey(SDL_SCANCODE_W);
  });
  VirtualPad pad;
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  // Plugged in before the walk began: no event says it came.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const Walked stick = Walk(kFrames, [](int, app::Form1&) {});
  ASSERT_EQ(keys.status, 0);
  ASSERT_EQ(stick.status, 0);
  EXPECT_GT(keys.camera.CamPos.z, 5.0f);  // 19 frames of 16 ms at 20 units a second
  EXPECT_EQ(stick.camera.CamPos.x, keys.camera.CamPos.x);
  EXPECT_EQ(stick.camera.CamPos.z, keys.camera.CamPos.z);
  EXPECT_EQ(stick.Count("Play step.wav 0"), keys.Count("Play step.wav 0"));
  EXPECT_EQ(stick.Count("Play step.wav 0"), kFrames);
  EXPECT_EQ(stick.Count("Acquire GUID_GameController"), 0);  // SDL's device, not the fake's
}

TEST_F(Controllers, SticksInsideTheDeadZoneNeitherWalkNorTurn) {
  VirtualPad pad;
  // 14% of full travel on both axes of both sticks: each axis and the length under 15%.
  for (const SDL_GameControllerAxis axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                            SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY})
    pad.Axis(axis, 3244);
  platform::DIPADSTATE seen;
  const Walked walked = Walk(kFrames, [&](int, app::Form1& form) { seen = form.PadState; });
  EXPECT_NEAR(seen.left_x, 0.099f, 0.001f);  // the drift reached the program
  EXPECT_TRUE(testing_support::AtStartPose(walked.camera));
  EXPECT_EQ(walked.Count("Play step.wav 0"), 0);
}

TEST_F(Controllers, UnpluggingLetsGoOfEverythingAtOnceAndSaysNothing) {
  auto pad = std::make_unique<VirtualPad>();
  pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  // Not Start, which would open the settings screen and pause the walk.
  pad->Button(SDL_CONTROLLER_BUTTON_A, true);
  pad->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  camera::Camera at_unplug;
  platform::DIPADSTATE held, after;
  const Walked walked = Walk(kFrames, [&](int frame, app::Form1& form) {
    if (frame == 5) {
      held = form.PadState;
      pad.reset();
    }
    if (frame == 6) at_unplug = form.Camera;  // the frame read after the unplugging
    after = form.PadState;
  });
  EXPECT_TRUE(held.a && held.dpad_up && held.left_y == -1 && held.right_x == 1);
  EXPECT_EQ(after, platform::DIPADSTATE{});
  EXPECT_GT(at_unplug.CamPos.z, 1.0f);
  EXPECT_EQ(walked.camera.CamPos.z, at_unplug.CamPos.z);
  EXPECT_EQ(walked.camera.CamYaw, at_unplug.CamYaw);
  EXPECT_EQ(walked.Count("Play step.wav 0"), 5);
  EXPECT_TRUE(std::none_of(walked.log.begin(), walked.log.end(),
                           [](const std::string& line) { return line.starts_with("MsgBox"); }));
}

// Start opens the settings screen over a walk that then stands still, the stick held forward
// all along; Start again closes it and the walk goes on.
TEST_F(Controllers, StartOpensTheSettingsScreenAndTheWalkPausesUnderIt) {
  VirtualPad pad;
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  float z_open = -1, z_still_open = -1;
  const Walked walked = Walk(kFrames, [&](int frame, app::Form1& form) {
    if (frame == 4 || frame == 12) pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    if (frame == 6 || frame == 14) pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    if (frame == 7) z_open = form.Camera.CamPos.z;
    if (frame == 12) z_still_open = form.Camera.CamPos.z;
  });
  EXPECT_GT(z_open, 0.0f);
  EXPECT_EQ(z_still_open, z_open);
  EXPECT_GT(walked.camera.CamPos.z, z_open);
}

TEST_F(Controllers, OnePluggedInMidWalkIsPickedUpAndSaysNothing) {
  std::unique_ptr<VirtualPad> pad;
  float z_before = -1;
  const Walked walked = Walk(kFrames, [&](int frame, app::Form1& form) {
    if (frame == 8) {
      z_before = form.Camera.CamPos.z;
      pad = std::make_unique<VirtualPad>();
      pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    }
  });
  EXPECT_EQ(z_before, 0.0f);  // nothing walked before it came
  EXPECT_EQ(walked.Count("Play step.wav 0"), kFrames - 8);
  EXPECT_NEAR(walked.camera.CamPos.z, 0.02f * 16 * (kFrames - 8), 1e-4f);
  EXPECT_TRUE(std::none_of(walked.log.begin(), walked.log.end(),
                           [](const std::string& line) { return line.starts_with("MsgBox"); }));
}

TEST_F(Controllers, TwoPluggedInEitherWalksAndTogetherNoFasterThanOne) {
  const Walked keys = Walk(kFrames, [](int frame, app::Form1&) {
    if (frame == 0) PushKey(SDL_SCANCODE_W);
  });
  VirtualPad resting, pushed;
  pushed.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  const Walked one = Walk(kFrames, [](int, app::Form1&) {});
  resting.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // both pushed all the way
  const Walked both = Walk(kFrames, [](int, app::Form1&) {});
  EXPECT_EQ(one.camera.CamPos.z, keys.camera.CamPos.z);
  EXPECT_EQ(both.camera.CamPos.z, keys.camera.CamPos.z);
}

TEST_F(Controllers, BackEndsTheWalkAsEscapeDoes) {
  VirtualPad pad;
  const Walked walked = Walk(1000, [&](int frame, app::Form1&) {
    if (frame == 3) pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
  });
  EXPECT_EQ(walked.status, 0);
  EXPECT_EQ(walked.Count("Present"), 3);  // frames 0 to 2; the fourth read Back
  EXPECT_EQ(walked.Count("UnloadWindow"), 1);
}

// A tap of Back or Start between two frames, as the keyboard's latch keeps a key's.
TEST(ControllerLatch, APressBetweenTwoReadsIsSeenAtTheNextReadOnly) {
  platform::sdl::Controllers pads;
  for (const auto& [button, field] :
       {std::pair{SDL_CONTROLLER_BUTTON_BACK, &platform::DIPADSTATE::back},
        std::pair{SDL_CONTROLLER_BUTTON_START, &platform::DIPADSTATE::start},
        std::pair{SDL_CONTROLLER_BUTTON_DPAD_DOWN, &platform::DIPADSTATE::dpad_down},
        std::pair{SDL_CONTROLLER_BUTTON_A, &platform::DIPADSTATE::a}}) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = static_cast<Uint8>(button);
    EXPECT_TRUE(pads.Handle(event));
    event.type = SDL_CONTROLLERBUTTONUP;
    EXPECT_TRUE(pads.Handle(event));
    platform::DIPADSTATE state;
    pads.Read(state);
    EXPECT_TRUE(state.*field) << button;
    pads.Read(state);
    EXPECT_EQ(state, platform::DIPADSTATE{}) << button;
  }
}

}  // namespace
