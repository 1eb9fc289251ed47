#include "app/settings_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "fake_form.h"

namespace {

namespace fs = std::filesystem;
using platform::ScriptFrame;
using testing_support::Calls;

const app::SettingEntry& Entry(const std::string& name) {
  for (const app::SettingEntry& entry : app::SettingEntries())
    if (entry.name == name) return entry;
  throw std::runtime_error("no setting " + name);
}

// Each step lands within what the option takes; steps past an end stay at it.
TEST(SettingsScreen, ChangesStayWithinTheOptionsRange) {
  struct Case {
    const char* name;
    std::string start;  // as the file holds it
    int steps;
    std::string after;
  };
  const Case cases[] = {
      {"mouse-sensitivity", "0.3", 1, "0.35"},
      {"mouse-sensitivity", "0.3", -1, "0.25"},
      {"mouse-sensitivity", "0.1", -5, "0.05"},  // above 0: the smallest step
      {"mouse-sensitivity", "0.33", 1, "0.4"},   // lands on the steps
      {"mouse-sensitivity", "99.99", 3, "100"},
      {"fov", "60", 1, "65"},
      {"fov", "35", -4, "30"},
      {"fov", "118", 1, "120"},
      {"volume", "100", 1, "100"},
      {"volume", "100", -1, "90"},
      {"volume", "5", -3, "0"},
      {"invert-mouse", "no", 1, "yes"},
      {"invert-mouse", "yes", -1, "no"},
      {"grab-mouse", "yes", 2, "yes"},
      {"solid-walls", "no", -1, "yes"},
      {"frame-cap", "display", 1, "30"},
      {"frame-cap", "30", -1, "display"},
      {"frame-cap", "display", -1, "display"},
      {"frame-cap", "144", 2, "240"},
      {"frame-cap", "360", 1, "off"},
      {"frame-cap", "off", 1, "off"},
      {"frame-cap", "off", -2, "240"},
      {"frame-cap", "100", 1, "120"},  // between two steps: to the one on that side
      {"frame-cap", "100", -1, "90"},
      {"frame-cap", "1000", 1, "off"},
      {"frame-cap", "10", -1, "display"},
  };
  for (const Case& c : cases) {
    app::Options options;
    std::string error;
    const std::string arg = "--" + std::string(c.name) + "=" + c.start;
    const char* args[] = {arg.c_str()};
    ASSERT_EQ(app::ParseCommandLine(args, options, error), app::Parsed::kRun) << error;
    Entry(c.name).change(options, c.steps);
    EXPECT_EQ(Entry(c.name).value(options), c.after) << c.name << " " << c.start << " " << c.steps;
  }
}

// The screen's ends are the options table's: each end it reaches is taken back by the table as
// the same value, and a step beyond it is no value the table takes.
TEST(SettingsScreen, EveryValueItReachesIsOneTheOptionsTake) {
  for (const app::SettingEntry& entry : app::SettingEntries()) {
    if (entry.bind) continue;  // a key binding has no steps
    for (const int far : {-100000, 100000}) {
      app::Options options;
      entry.change(options, far);
      const std::string arg = "--" + entry.name + "=" + entry.value(options);
      const char* args[] = {arg.c_str()};
      app::Options read;
      std::string error;
      ASSERT_EQ(app::ParseCommandLine(args, read, error), app::Parsed::kRun)
          << arg << ": " << error;
      EXPECT_EQ(entry.value(read), entry.value(options)) << arg;
    }
  }
}

TEST(SettingsScreen, TheArrowsChooseALineAndStopAtTheEnds) {
  app::SettingsScreen screen;
  app::Options options;
  EXPECT_FALSE(screen.Press(app::ScreenKey::kUp, options));
  EXPECT_EQ(screen.chosen(), 0u);
  for (std::size_t i = 0; i < app::SettingEntries().size() + 3; ++i)
    screen.Press(app::ScreenKey::kDown, options);
  EXPECT_EQ(screen.chosen(), app::SettingEntries().size() - 1);
  const std::vector<std::string> lines = screen.Lines(options);
  const auto marked = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with("> "); });
  EXPECT_EQ(marked, 1);
  EXPECT_TRUE(screen.Changed(options).empty());
}

// A binding of the test's own: the keys it holds, another action's key that it refuses.
struct TestBinding {
  std::vector<std::uint8_t> keys;
  static constexpr std::uint8_t kHeldElsewhere = platform::DIK_W;
  app::SettingEntry Entry() {
    return app::Binding(
        "jump",
        [this](const app::Options&) {
          std::string text;
          for (const std::uint8_t key : keys)
            text += (text.empty() ? "" : ", ") + std::to_string(key);
          return text.empty() ? "none" : text;
        },
        [this](app::Options&, std::uint8_t key, std::string& why) {
          if (key == kHeldElsewhere) {
            why = "forward holds it";
            return false;
          }
          keys.push_back(key);
          return true;
        });
  }
};

TEST(SettingsScreen, AKeyBindingTakesTheNextKeyAndRefusesEscapeF1AndAnotherActionsKey) {
  TestBinding binding;
  const app::SettingEntry entries[] = {binding.Entry()};
  app::SettingsScreen screen(entries);
  app::Options options;
  struct Case {
    std::uint8_t key;
    bool bound;
    std::string status;  // the screen's last line after it
  };
  const Case cases[] = {
      {platform::DIK_ESCAPE, false, "Escape ends the walk: it is bound to nothing else"},
      {platform::DIK_F1, false, "F1 opens this screen: it is bound to nothing else"},
      {TestBinding::kHeldElsewhere, false, "Not bound: forward holds it"},
      {platform::DIK_UP, true, "jump = " + std::to_string(platform::DIK_UP)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(screen.Press(app::ScreenKey::kRight, options));
    ASSERT_TRUE(screen.waiting_for_key());
    EXPECT_EQ(screen.Lines(options).back(), "Press the key for jump");
    EXPECT_EQ(screen.Bind(c.key, options), c.bound) << int{c.key};
    EXPECT_FALSE(screen.waiting_for_key());
    EXPECT_EQ(screen.Lines(options).back(), c.status);
  }
  EXPECT_EQ(binding.keys, std::vector<std::uint8_t>{platform::DIK_UP});
  ASSERT_EQ(screen.Changed(options).size(), 1u);
  EXPECT_EQ(screen.Changed(options)[0].value, std::to_string(platform::DIK_UP));
}

class SettingsScreenLoop : public testing_support::FakeForm {
 protected:
  static ScriptFrame Keys(std::vector<std::uint8_t> keys, std::int32_t ms = 16) {
    ScriptFrame frame;
    frame.ms = ms;
    frame.keys = std::move(keys);
    return frame;
  }
  void Script(std::vector<ScriptFrame> frames) {
    world().input.frames.assign(frames.begin(), frames.end());
  }
  long Count(const std::string& line) { return std::count(log().begin(), log().end(), line); }
  bool Shows(const std::string& text) {
    return std::any_of(world().panel.begin(), world().panel.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  std::string TempConfig(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("screen-" + name);
    fs::remove_all(dir);
    return (dir / "walkthrough" / "walkthrough.conf").string();
  }
  // Where the line named `name` stands on the screen; past the last line if there is none.
  static std::size_t LineOf(std::string_view name) {
    const auto& entries = app::SettingEntries();
    return static_cast<std::size_t>(
        std::find_if(entries.begin(), entries.end(),
                     [&](const app::SettingEntry& e) { return e.name == name; }) -
        entries.begin());
  }
  // F1, then Down to line `line`, each press let go before the next.
  static std::vector<ScriptFrame> OpenAtLine(std::size_t line) {
    std::vector<ScriptFrame> frames = {Keys({kF1})};
    for (std::size_t i = 0; i < line; ++i) {
      frames.push_back(Keys({platform::DIK_DOWN}));
      frames.push_back(Keys({}));
    }
    return frames;
  }
  static constexpr std::uint8_t kF1 = platform::DIK_F1, kEsc = platform::DIK_ESCAPE;
};

TEST_F(SettingsScreenLoop, F1OpensAndClosesItOverTheWalk) {
  Script({Keys({kF1}), Keys({kF1}) /* held: still open */, Keys({}), Keys({kF1}), Keys({})});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 5);
  EXPECT_EQ(Count("ShowPanel 0"), 1);  // closed once, at the second press
  EXPECT_TRUE(world().panel.empty());
  const auto opened = std::find_if(log().begin(), log().end(), [](const std::string& line) {
    return line.starts_with("ShowPanel ") && line != "ShowPanel 0";
  });
  EXPECT_NE(opened, log().end());
}

TEST_F(SettingsScreenLoop, TheLinesNameEachSettingWithItsValueAndMarkTheChosenOne) {
  form.Settings.field_of_view = 75;
  Script({Keys({kF1}), Keys({platform::DIK_DOWN}), Keys({}), Keys({platform::DIK_DOWN})});
  world().close_at_yield = 5;  // ends the walk with the screen open, its lines in place
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(Shows("> fov")) << testing::PrintToString(world().panel);
  EXPECT_TRUE(Shows("75")) << testing::PrintToString(world().panel);
  for (const app::SettingEntry& entry : app::SettingEntries())
    EXPECT_TRUE(Shows(entry.name)) << entry.name;
}

TEST_F(SettingsScreenLoop, EscapeClosesItWithoutEndingTheWalkWhileHeld) {
  // Escape held three frames: the first closes the screen, the other two end nothing; once let
  // go, the next Escape (the script's end) ends the walk.
  Script({Keys({kF1}), Keys({}), Keys({kEsc}), Keys({kEsc}), Keys({kEsc}), Keys({}), Keys({})});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 7);
  EXPECT_TRUE(world().panel.empty());
}

TEST_F(SettingsScreenLoop, EscapeWithTheScreenClosedEndsTheWalkAsAlways) {
  Script({Keys({kF1}), Keys({}), Keys({kF1}), Keys({}), Keys({kEsc}), Keys({}), Keys({})});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 4);
}

// Escape refused as a key to bind leaves the screen open and the walk going, however long it
// is held; the next key pressed is bound.
TEST_F(SettingsScreenLoop, AnEscapeRefusedAsAKeyClosesNothingAndEndsNothing) {
  TestBinding binding;
  const app::SettingEntry entries[] = {binding.Entry()};
  form.SetSettingEntries(entries);
  const std::uint8_t kRight = platform::DIK_RIGHT, kK = 0x25;
  Script({Keys({kF1}), Keys({kRight}), Keys({kEsc}), Keys({kEsc}), Keys({}), Keys({kRight}),
          Keys({kK}), Keys({})});
  world().close_at_yield = 9;  // ends the walk with the screen still open
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 8);
  EXPECT_TRUE(Shows("> jump")) << testing::PrintToString(world().panel);
  EXPECT_EQ(binding.keys, std::vector<std::uint8_t>{kK});
}

// The controller as the keys: Start opens, the d-pad chooses and changes, Back closes and, held
// on, ends nothing until it is let go.
TEST_F(SettingsScreenLoop, AControllersStartDpadAndBackWorkItAsTheKeysDo) {
  using Pad = platform::DIPADSTATE;
  const auto with = [](bool Pad::*button) {
    Pad pad;
    pad.*button = true;
    return pad;
  };
  world().has_pad = true;
  world().pad = {
      with(&Pad::start), Pad{}, with(&Pad::dpad_down), with(&Pad::dpad_right), with(&Pad::back),
      with(&Pad::back),  Pad{}};
  Script(std::vector<ScriptFrame>(8, Keys({})));
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(form.MouseLook.inverted);
  EXPECT_TRUE(world().panel.empty());
  EXPECT_EQ(Count("Present"), 8);  // the script's Escape after them ends the walk
}

TEST_F(SettingsScreenLoop, TheWalkIsPausedWhileItIsOpen) {
  ScriptFrame walking = Keys({platform::DIK_W, platform::DIK_D}, 50);
  walking.dx = 40;
  walking.dy = 9;
  ScriptFrame open_and_walk = walking;
  open_and_walk.keys.push_back(kF1);
  Script({Keys({}), open_and_walk, walking, walking, walking});
  world().input.frames.push_back(Keys({kF1}));
  world().input.frames.push_back(ScriptFrame{});
  camera::SetStartPose(form.Camera);
  form.Settings.solid_walls = false;
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Play step.wav 0"), 0);
  EXPECT_TRUE(testing_support::AtStartPose(form.Camera));
}

// The first step after the screen closes counts the time since it closed, not the time it was
// open: a walk that pauses walks as far as one that never did.
TEST_F(SettingsScreenLoop, TheStepAfterClosingCountsNoneOfThePausedTime) {
  const ScriptFrame w = Keys({platform::DIK_W});
  Script({Keys({kF1}), Keys({}, 5000), Keys({kF1}, 5000), w, w, Keys({})});
  EXPECT_EQ(RunProgram(), 0);
  const camera::Vector3 paused = form.Camera.CamPos;

  platform::fake::FakeSystem other;
  app::Form1 unpaused{other};
  // Frames without the screen and one 16 ms step: the W frame's time, walked the frame after.
  other.world->input.frames = {Keys({}), Keys({}), Keys({}), Keys({}), w, Keys({})};
  EXPECT_EQ(other.RunToEnd(unpaused), 0);
  camera::Camera start;
  camera::SetStartPose(start);
  EXPECT_NE(paused.z, start.CamPos.z);
  EXPECT_EQ(paused.z, unpaused.Camera.CamPos.z);
}

TEST_F(SettingsScreenLoop, AChangeAppliesAtOnceAndIsSaved) {
  form.ConfigPath = TempConfig("applies");
  const std::uint8_t kDown = platform::DIK_DOWN, kRight = platform::DIK_RIGHT,
                     kLeft = platform::DIK_LEFT;
  // Sensitivity up twice (a key and a wheel notch), fov up, volume down, grab off.
  std::vector<ScriptFrame> frames = {Keys({kF1}),   Keys({kRight}), Keys({}),       Keys({kDown}),
                                     Keys({}),      Keys({kDown}),  Keys({kRight}), Keys({kDown}),
                                     Keys({kLeft}), Keys({kDown}),  Keys({kRight})};
  ScriptFrame notch;
  notch.wheel = 120;
  frames.insert(frames.begin() + 3, notch);
  Script(frames);
  world().input.frames.push_back(Keys({kF1}));
  world().input.frames.push_back(ScriptFrame{});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_DOUBLE_EQ(form.MouseLook.degrees_per_count, 0.4);
  EXPECT_FLOAT_EQ(form.FieldOfView, scene::FieldOfViewRadians(65));
  const Calls platform_calls = world().Only({"Volume", "GrabMouse"});
  // Each of the five changes applies every setting, the one way settings reach the platform.
  ASSERT_EQ(platform_calls.size(), 10u);
  EXPECT_EQ(platform_calls[6], "Volume " + std::to_string(0.9f));
  EXPECT_EQ(platform_calls[9], "GrabMouse no");

  app::Options read;
  std::string error;
  ASSERT_TRUE(app::ReadConfigFile(form.ConfigPath, read, error)) << error;
  EXPECT_EQ(read.mouse_sensitivity, 0.4);
  EXPECT_EQ(read.field_of_view, 65);
  EXPECT_EQ(read.volume, 90);
  EXPECT_FALSE(read.grab_mouse);
  EXPECT_EQ(fs::directory_iterator(fs::path(form.ConfigPath).parent_path())->path().filename(),
            "walkthrough.conf");
}

TEST_F(SettingsScreenLoop, TheFrameCapChangesWhileTheWalkRuns) {
  form.ConfigPath = TempConfig("frame-cap");
  const std::size_t line = LineOf("frame-cap");
  ASSERT_LT(line, app::SettingEntries().size());
  std::vector<ScriptFrame> frames = OpenAtLine(line);
  frames.push_back(Keys({platform::DIK_RIGHT}));
  frames.push_back(Keys({kF1}));
  frames.push_back(Keys({}));
  Script(frames);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(world().Only({"FrameCap"}), Calls{"FrameCap 30"});
  app::Options read;
  std::string error;
  ASSERT_TRUE(app::ReadConfigFile(form.ConfigPath, read, error)) << error;
  EXPECT_EQ(read.frame_cap, (platform::FrameCap{platform::FrameCap::Kind::kRate, 30}));
}

// The forward line takes the key pressed: saved by its name, and that key walks once the
// screen is closed; the back line refuses it then, forward holding it.
TEST_F(SettingsScreenLoop, AKeyPressedOnABindingsLineBecomesItsKeyAndWalks) {
  form.ConfigPath = TempConfig("binding");
  const std::size_t forward = LineOf("forward");
  ASSERT_LT(forward + 1, app::SettingEntries().size());
  ASSERT_EQ(app::SettingEntries()[forward + 1].name, "back");
  constexpr std::uint8_t kK = 0x25;
  std::vector<ScriptFrame> frames = OpenAtLine(forward);
  for (const std::uint8_t key :
       {platform::DIK_RIGHT, kK, platform::DIK_DOWN, platform::DIK_RIGHT, kK, kF1})
    frames.push_back(Keys({key}));
  frames.push_back(Keys({}));
  frames.push_back(Keys({kK}));
  frames.push_back(Keys({kK}));
  Script(frames);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(form.Bindings.keys(app::Action::kForward), app::Keys{kK});
  EXPECT_EQ(form.Bindings.keys(app::Action::kBack), app::Keys{platform::DIK_S});
  EXPECT_GT(form.Camera.CamPos.z, 0.0f);  // K walked forward
  std::string error;
  app::Options read;
  ASSERT_TRUE(app::ReadConfigFile(form.ConfigPath, read, error)) << error;
  EXPECT_EQ(read.keys.keys(app::Action::kForward), app::Keys{kK});
}

TEST_F(SettingsScreenLoop, AFileThatCannotBeWrittenIsALineOnTheScreenAndTheWalkGoesOn) {
  const fs::path dir = fs::path(::testing::TempDir()) / "screen-unwritable";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "walkthrough") << "a file where the folder goes\n";
  form.ConfigPath = (dir / "walkthrough" / "walkthrough.conf").string();
  Script({Keys({kF1}), Keys({platform::DIK_RIGHT})});
  // The last frame leaves the screen open, so that its lines are there to read; a close
  // request ends the walk.
  world().close_at_yield = 4;
  ::testing::internal::CaptureStderr();
  world().input.frames.push_back(ScriptFrame{});
  world().input.frames.push_back(ScriptFrame{});
  EXPECT_EQ(RunProgram(), 0);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Shows("Not saved: " + form.ConfigPath + ": "))
      << testing::PrintToString(world().panel);
  EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1) << stderr_text;
  EXPECT_NE(stderr_text.find(form.ConfigPath), std::string::npos) << stderr_text;
  EXPECT_DOUBLE_EQ(form.MouseLook.degrees_per_count, 0.35);  // applied all the same
  EXPECT_EQ(Count("Present"), 3);
}

TEST_F(SettingsScreenLoop, WithoutAConfigPathItSaysTheSettingsAreNotSaved) {
  Script({Keys({kF1}), Keys({platform::DIK_RIGHT})});
  world().close_at_yield = 3;
  world().input.frames.push_back(ScriptFrame{});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(Shows("not saved")) << testing::PrintToString(world().panel);
  EXPECT_DOUBLE_EQ(form.MouseLook.degrees_per_count, 0.35);
}

}  // namespace
