// The key bindings: their text both ways, the rules every binding keeps, and the walk by the
// bound keys through the fake platform.
#include "app/key_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "fake_form.h"

namespace {

using app::Action;
using app::KeyBindings;
using app::Keys;
using platform::ScriptFrame;

TEST(KeyBindings, EveryNameReadsBackFromItsText) {
  std::set<std::string> lower;
  for (const platform::KeyName& key : platform::KeyNames()) {
    std::string name(key.name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(lower.insert(name).second) << key.name << " twice";
    if (key.code == platform::DIK_ESCAPE || key.code == platform::DIK_F1) continue;
    // Alone, and between others, the comma among them.
    for (const Keys& keys :
         {Keys{key.code}, Keys{platform::DIK_COMMA, key.code, platform::DIK_W}}) {
      Keys read;
      std::string why;
      const std::string text = app::KeysText(keys);
      ASSERT_TRUE(app::ReadKeys(text, read, why)) << text << ": " << why;
      Keys once;  // a key named twice is bound once
      for (const std::uint8_t code : keys)
        if (std::find(once.begin(), once.end(), code) == once.end()) once.push_back(code);
      EXPECT_EQ(read, once) << text;
    }
  }
}

TEST(KeyBindings, TextIsReadInAnyCaseAndRefusedNamingWhatIsWrong) {
  struct Case {
    const char* text;
    Keys keys;          // when read
    const char* error;  // else: the reason
  };
  for (const Case& c : std::vector<Case>{
           {"W", {platform::DIK_W}, ""},
           {"w, UP", {platform::DIK_W, platform::DIK_UP}, ""},
           {"  left shift ,keypad 8  ", {platform::DIK_LSHIFT, platform::DIK_NUMPAD8}, ""},
           {"W, w", {platform::DIK_W}, ""},
           {",", {platform::DIK_COMMA}, ""},
           {", , .", {platform::DIK_COMMA, platform::DIK_PERIOD}, ""},
           {"=,-", {platform::DIK_EQUALS, platform::DIK_MINUS}, ""},
           {"", {}, "wants one key or more, such as W, Up, not ''"},
           {"W,", {}, "wants one key or more, such as W, Up, not 'W,'"},
           {"W,,", {platform::DIK_W, platform::DIK_COMMA}, ""},
           {"W,,,", {}, "wants one key or more"},
           {", W", {}, "wants key names between commas, not ', W'"},
           {"W Up", {}, "wants SDL's names of keys (W, Up, Left Shift, Keypad 8), not 'W Up'"},
           {"LeftShift", {}, "not 'LeftShift'"},
           {"Escape", {}, "cannot take Escape: it always ends the walk"},
           {"W, escape", {}, "cannot take Escape: it always ends the walk"},
           {"f1", {}, "cannot take F1: it opens the settings"},
           {"W\x1b", {}, "not 'W\\x1b'"},
       }) {
    Keys keys{platform::DIK_Q};
    std::string why;
    const bool read = app::ReadKeys(c.text, keys, why);
    EXPECT_EQ(read, c.error[0] == '\0') << c.text << ": " << why;
    if (read) {
      EXPECT_EQ(keys, c.keys) << c.text;
    } else {
      EXPECT_EQ(keys, Keys{platform::DIK_Q}) << c.text << ": left as they were";
      EXPECT_NE(why.find(c.error), std::string::npos) << c.text << ": " << why;
    }
  }
}

// What the settings screen changes at run time: one action at a time, refused, unchanged, when
// the file's rules or another action's keys forbid.
TEST(KeyBindings, SetChangesOneActionOrSaysWhyNot) {
  struct Case {
    Action action;
    Keys keys;
    const char* error;  // empty: set
  };
  for (const Case& c : std::vector<Case>{
           {Action::kForward, {platform::DIK_UP, platform::DIK_W}, ""},
           {Action::kForward, {platform::DIK_W}, ""},
           {Action::kScreenshot, {platform::DIK_P}, ""},
           {Action::kForward, {platform::DIK_S}, "cannot take S: it is back's key"},
           {Action::kFrameRate, {platform::DIK_F11}, "cannot take F11: it is window-mode's key"},
           {Action::kLeft, {platform::DIK_ESCAPE}, "cannot take Escape"},
           {Action::kLeft, {platform::DIK_F1}, "cannot take F1"},
           {Action::kLeft, {}, "wants one key or more"},
           {Action::kLeft, {0x54}, "cannot take key code 84: no key has it"},
       }) {
    KeyBindings bindings;
    std::string why;
    const bool set = bindings.Set(c.action, c.keys, why);
    const std::string what = std::string(app::ActionName(c.action)) + " " + app::KeysText(c.keys);
    EXPECT_EQ(set, c.error[0] == '\0') << what << ": " << why;
    if (set) {
      EXPECT_EQ(bindings.keys(c.action), c.keys) << what;
      EXPECT_FALSE(bindings.Clash()) << what;
    } else {
      EXPECT_EQ(bindings, KeyBindings{}) << what;
      EXPECT_NE(why.find(c.error), std::string::npos) << what << ": " << why;
    }
  }
}

TEST(KeyBindings, TheDefaultsAreTodaysKeysAndTheNamesTheOptions) {
  const KeyBindings defaults;
  std::string text;
  for (const Action action : app::kActions) {
    EXPECT_EQ(app::ActionNamed(app::ActionName(action)), action);
    text += std::string(app::ActionName(action)) + "=" + app::KeysText(defaults.keys(action)) + " ";
  }
  EXPECT_EQ(text,
            "forward=W back=S left=A right=D screenshot=F12, PrintScreen frame-rate=F3 "
            "window-mode=F11 ");
  EXPECT_FALSE(app::ActionNamed("Forward"));
  EXPECT_FALSE(defaults.Clash());
  EXPECT_EQ(defaults.FrameKeys(), platform::FrameKeyBindings{});
}

// The eye's distance from its start after the loop ran two frames of 50 ms with `held` down,
// on the bindings given or the defaults.
float Walked(const KeyBindings* bindings, const std::vector<std::uint8_t>& held) {
  platform::fake::FakeSystem system;
  app::Form1 form{system};
  system.world->absent = {"DirectSoundCreate"};
  system.world->input.frames = {ScriptFrame{.keys = held}, ScriptFrame{.keys = held}};
  system.world->ticks = [&system] { return 50 * system.world->yields; };
  if (bindings) form.SetKeyBindings(*bindings);
  EXPECT_EQ(system.RunToEnd(form), 0);
  return std::hypot(form.Camera.CamPos.x - 1.0f, form.Camera.CamPos.z);
}

// A walk bound to Up walks by Up, and W, no longer bound, does not.
TEST(BoundWalk, TheBoundKeyWalksAndTheDefaultNoLonger) {
  KeyBindings up;
  std::string why;
  ASSERT_TRUE(up.Set(Action::kForward, {platform::DIK_UP}, why)) << why;
  ASSERT_TRUE(up.Set(Action::kRight, {platform::DIK_RIGHT, platform::DIK_D}, why)) << why;
  struct Case {
    const KeyBindings* bindings;
    std::vector<std::uint8_t> held;
    float walked;
  };
  for (const Case& c :
       {Case{nullptr, {platform::DIK_W}, 1.0f}, Case{nullptr, {platform::DIK_UP}, 0},
        Case{&up, {platform::DIK_UP}, 1.0f}, Case{&up, {platform::DIK_W}, 0},
        Case{&up, {platform::DIK_RIGHT}, 1.0f}, Case{&up, {platform::DIK_D}, 1.0f},
        // Two keys of one action step once.
        Case{&up, {platform::DIK_RIGHT, platform::DIK_D}, 1.0f}}) {
    EXPECT_NEAR(Walked(c.bindings, c.held), c.walked, 1e-5f)
        << platform::NameOfKey(c.held[0]) << (c.bindings ? " bound" : " by default");
  }
}

using BoundWalkDetail = testing_support::FakeForm;

// The picture's keys go to the window system, and a key held as the bindings change walks only
// once pressed again: the key just chosen in the settings does not walk by itself.
TEST_F(BoundWalkDetail, NewBindingsReachTheSystemAndAHeldKeyWaitsForItsNextPress) {
  form.Init();
  camera::SetStartPose(form.Camera);
  KeyBindings bindings;
  std::string why;
  ASSERT_TRUE(bindings.Set(Action::kForward, {platform::DIK_UP}, why)) << why;
  ASSERT_TRUE(bindings.Set(Action::kScreenshot, {platform::DIK_P, platform::DIK_F12}, why)) << why;
  form.KeyState[platform::DIK_UP] = 0x80;
  world().log.clear();
  form.SetKeyBindings(bindings);
  EXPECT_EQ(log(), (testing_support::Calls{"SetFrameKeys P,F12 F3 F11"}));
  form.FPS_timefactor = 50;
  form.MoveCamera();
  EXPECT_EQ(form.Camera.CamPos.z, 0.0f) << "held as it was bound";
  form.MoveCamera();
  EXPECT_EQ(form.Camera.CamPos.z, 0.0f) << "still held";
  form.KeyState[platform::DIK_UP] = 0;
  form.MoveCamera();
  form.KeyState[platform::DIK_UP] = 0x80;
  form.MoveCamera();
  EXPECT_EQ(form.Camera.CamPos.z, 1.0f) << "pressed again";
}

}  // namespace
