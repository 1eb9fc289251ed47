#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>

#include "fake_form.h"

namespace {

using platform::ScriptFrame;
using testing_support::Calls;

class MainLoopTest : public testing_support::FakeForm {
 protected:
  // Each reading of the tick count takes the next value; the last one repeats.
  void ScriptTicks(std::deque<std::int32_t> ticks) {
    // The lambda owns the list and is mutable because a reading removes a value. The last value
    // stays, so front() has something to return however long the loop runs; the list passed in
    // must not be empty.
    world().ticks = [ticks = std::move(ticks)]() mutable {
      const std::int32_t now = ticks.front();
      if (ticks.size() > 1) ticks.pop_front();
      return now;
    };
  }
  void ScriptFrames(int frames) { world().input.frames.assign(frames, ScriptFrame{}); }
  // The log from the window being shown on.
  Calls AfterInit() {
    // Without a ShowWindow line find() gives end() and the result is empty.
    auto shown = std::find(log().begin(), log().end(), "ShowWindow");
    return Calls(shown, log().end());
  }
  long Count(const std::string& line) { return std::count(log().begin(), log().end(), line); }
};

// Compared entry by entry, so the order counts: the input devices go before DInput, the sound
// before DSound, the textures before Device.
const Calls kShutdown = {"Release GUID_SysKeyboard", "Release guid_SysMouse", "Release DInput",
                         "Release logoff.wav",       "Release DSound",        "Release UVMAP.bmp",
                         "Release floor.bmp",        "Release stucco8.bmp",   "Release Device",
                         "Release D3DXUtil",         "Release D3D",           "EndProcess"};

Calls Concat(Calls head, const Calls& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(MainLoopTest, EscapeAtTheFirstFrameEndsBeforeAnyUpdateOrDrawing) {
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(AfterInit(), Concat({"ShowWindow", "Play logoff.wav 0", "DoEvents",
                                 "GetDeviceStateKeyboard", "GetDeviceStateMouse", "UnloadWindow"},
                                kShutdown));
  EXPECT_EQ(form.FPS_timefactor, 0);
}

TEST_F(MainLoopTest, ACloseRequestEndsTheProcessFromInsideTheYield) {
  ScriptFrames(5);
  // Five frames are more than the run uses, so the close at the second yield ends it, after one
  // picture.
  world().close_at_yield = 2;
  EXPECT_EQ(RunProgram(), 0);
  const Calls after = AfterInit();
  auto close = std::find(after.begin(), after.end(), "CloseRequest");
  ASSERT_NE(close, after.end());
  // AfterInit() begins with ShowWindow, so a close that was found has an entry before it.
  EXPECT_EQ(*(close - 1), "DoEvents");
  EXPECT_EQ(Calls(close + 1, after.end()), kShutdown);
  EXPECT_EQ(Count("Present"), 1);
}

TEST_F(MainLoopTest, FailedReadsLeaveTheStatesAsTheyWere) {
  world().failing = {"GetDeviceStateKeyboard"};
  form.KeyState[platform::DIK_ESCAPE] = 1;  // what the last good read would have left
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 0);

  platform::fake::FakeSystem other;
  app::Form1 other_form{other};
  // With both reads failing no Escape arrives. The close at yield 3 ends the run, and yields 1 and
  // 2 each lead to a picture.
  other.world->failing = {"GetDeviceStateKeyboard", "GetDeviceStateMouse"};
  other.world->close_at_yield = 3;
  EXPECT_EQ(other.RunToEnd(other_form), 0);
  EXPECT_EQ(std::count(other.world->log.begin(), other.world->log.end(), "Present"), 2);
}

TEST_F(MainLoopTest, ALostDeviceIsIgnoredWhileTimingAndInputGoOn) {
  world().failing = {"SetTransform",         "Clear",    "BeginScene", "SetTexture",
                     "DrawIndexedPrimitive", "EndScene", "Present"};
  ScriptFrames(3);
  // 0 is the loop start, then each frame takes three readings; 20 repeats for all of frame 3,
  // whose duration is 20 - 10 = 10.
  ScriptTicks({0, 5, 5, 5, 10, 10, 10, 20});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("DoEvents"), 4);
  EXPECT_EQ(form.FPS_timefactor, 10);
  EXPECT_EQ(form.FPS_Counter, 3);
}

TEST_F(MainLoopTest, TheOneSecondWindowClosesAtExactly1000Ms) {
  ScriptFrames(2);
  // Loop start; frame 1 (t1, t2, t3 = 999: open); frame 2 (t3 = 1000: closes, then t4).
  ScriptTicks({0, 10, 10, 999, 1000, 1000, 1000, 1005});
  EXPECT_EQ(RunProgram(), 0);
  // 1000 - 10: measured from frame 1's reading of 10, not from its last one, 999.
  EXPECT_EQ(form.FPS_timefactor, 990);
  EXPECT_EQ(form.FPS_Current, 2);  // the closing frame counts
  EXPECT_EQ(form.FPS_Counter, 0);
  EXPECT_EQ(form.FPS_tLastFPSdisplay, 1005);
}

TEST_F(MainLoopTest, TheFirstFrameIsTimedFromTheStartOfTheLoop) {
  ScriptFrames(1);
  // Counting from zero instead of the loop start would give 500016, not 16.
  ScriptTicks({500000, 500016});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(form.FPS_timefactor, 16);
  EXPECT_EQ(form.FPS_Counter, 1);
}

TEST_F(MainLoopTest, TheTickCountWrappingKeepsTheLastDurationAndClosesTheWindow) {
  constexpr std::int32_t kTop = 2147483600;
  constexpr std::int32_t kWrapped = -2147483600;
  ScriptFrames(2);
  // kWrapped - (kTop + 40) is -4294967240, which does not fit in 32 bits. Across the wrap only 106
  // ms lie between kTop and kWrapped + 10, yet the window closes.
  ScriptTicks({kTop, kTop + 40, kTop + 40, kTop + 45,               // frame 1: 40 ms, open
               kWrapped, kWrapped, kWrapped + 10, kWrapped + 10});  // frame 2: wraps
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(form.FPS_timefactor, 40);  // frame 2's failed subtraction kept frame 1's value
  EXPECT_EQ(form.FPS_Current, 2);
  EXPECT_EQ(form.FPS_tLastFPSdisplay, kWrapped + 10);
}

// A frame counter at the top of its 32 bits: the increment raises, the error mode abandons it
// and the counter keeps its value, and the walk goes on. Two frames from a preset counter.
struct CounterCase {
  const char* name;
  std::deque<std::int32_t> ticks;
  std::int32_t counter, current;  // after the second frame
};
void PrintTo(const CounterCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::int32_t kCounterTop = std::numeric_limits<std::int32_t>::max();

const CounterCase kCountersAtTheTop[] = {
    // Both frames inside the window: each increment of the count overflows.
    {"window_stays_open", {0}, kCounterTop, 7},
    // The first frame closes the window: the closed count overflows, so the last one shown
    // stays, and the next window counts afresh.
    {"window_closes", {0, 0, 0, 1000}, 1, 7},
};

class CounterAtTheTop : public MainLoopTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterAtTheTop, KeepsItsValueAndTheWalkGoesOn) {
  form.FPS_Counter = kCounterTop;
  form.FPS_Current = 7;
  ScriptFrames(2);
  ScriptTicks(GetParam().ticks);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 2);
  EXPECT_EQ(form.FPS_Counter, GetParam().counter);
  EXPECT_EQ(form.FPS_Current, GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(Table, CounterAtTheTop, ::testing::ValuesIn(kCountersAtTheTop),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, CleanUpSkipsObjectsThatWereNeverCreated) {
  world().absent = {"DirectInputCreate", "DirectSoundCreate",
                    "CreateTextureFromFile /opt/walk\\UVMAP.bmp"};
  world().close_at_yield = 1;  // no keyboard: only closing the window ends the walk
  EXPECT_EQ(RunProgram(), 0);
  const Calls after = AfterInit();
  auto close = std::find(after.begin(), after.end(), "CloseRequest");
  ASSERT_NE(close, after.end());
  EXPECT_EQ(Calls(close + 1, after.end()),
            (Calls{"Release floor.bmp", "Release stucco8.bmp", "Release Device", "Release D3DXUtil",
                   "Release D3D", "EndProcess"}));
}

TEST_F(MainLoopTest, AStartSoundThatFailsEndsTheProgram) {
  world().failing = {"Play logoff.wav"};
  EXPECT_THROW(RunProgram(), platform::FailureStatus);
  EXPECT_EQ(Count("DoEvents"), 0);
}

TEST_F(MainLoopTest, WithoutSoundTheWalkStartsAndWalks) {
  world().absent = {"DirectSoundCreate"};
  world().input.frames = {ScriptFrame{.keys = {platform::DIK_W}},
                          ScriptFrame{.keys = {platform::DIK_W}}};
  ScriptTicks({0, 50, 50, 50});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(form.Camera.CamPos.z, 1.0f);  // the second frame walked the 50 ms of the first
}

// A controller's device is set up beside the keyboard's and let go first; Back ends the walk
// at the frame it is read, before that frame's update, as Escape does.
TEST_F(MainLoopTest, BackOnAControllerEndsTheWalkAsEscapeDoes) {
  world().has_pad = true;
  ScriptFrames(5);
  platform::DIPADSTATE back;
  back.back = true;
  world().pad = {{}, {}, back};
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("Present"), 2);
  EXPECT_EQ(Count("GetDeviceStatePad"), 3);
  const Calls setup =
      world().Only({"CreateDevice GUID_GameController", "SetCommonDataFormat GUID_G",
                    "SetCooperativeLevel GUID_G", "Acquire GUID_G"});
  EXPECT_EQ(
      setup,
      (Calls{"CreateDevice GUID_GameController", "SetCommonDataFormat GUID_GameController 3",
             "SetCooperativeLevel GUID_GameController 42 10", "Acquire GUID_GameController"}));
  const Calls after = AfterInit();
  EXPECT_EQ(Calls(after.end() - static_cast<long>(kShutdown.size()) - 2, after.end()),
            Concat({"UnloadWindow", "Release GUID_GameController"}, kShutdown));
}

// A controller's device that is absent is no message: the walk goes on without it.
TEST_F(MainLoopTest, WithoutAControllerTheWalkGoesOnWithoutAWord) {
  world().has_pad = true;
  world().absent = {"CreateDevice GUID_GameController"};
  world().input.frames = {ScriptFrame{.keys = {platform::DIK_W}},
                          ScriptFrame{.keys = {platform::DIK_W}}};
  ScriptTicks({0, 50, 50, 50});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Count("CreateDevice GUID_GameController"), 1);
  EXPECT_TRUE(world().Only({"MsgBox", "GetDeviceStatePad"}).empty());
  EXPECT_EQ(form.Camera.CamPos.z, 1.0f);
}

}  // namespace
