// Scripted input: what a line of a script means, which lines are refused and how, and how the
// frames play to the keyboard, the mouse and the clock.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ScriptFrame;

// One line for ParseScriptLine and one of three outcomes: a frame read, a line skipped (both
// optional fields left empty), or a refusal when `error` is set.
struct LineCase {
  const char* line;
  std::optional<ScriptFrame> frame;  // nothing: a line skipped
  const char* error = nullptr;       // a line refused, with this reason
};

// The rows sit on both sides of each limit: 60000 ms is read and 60001 refused, 2147483647 is read
// as a motion and 2147483648 refused. Keys may be in either case, a dash adds no key, so "-S-" is
// S alone, and a trailing carriage return counts as blank space.
const LineCase kLines[] = {
    {"16 W 0 0", ScriptFrame{16, {platform::DIK_W}, 0, 0}},
    {"  33\tWD  12 -3  ", ScriptFrame{33, {platform::DIK_W, platform::DIK_D}, 12, -3}},
    {"0 asdw 0 0",
     ScriptFrame{0, {platform::DIK_A, platform::DIK_S, platform::DIK_D, platform::DIK_W}, 0, 0}},
    {"60000 - -2147483648 2147483647", ScriptFrame{60000, {}, INT32_MIN, INT32_MAX}},
    {"16 -S- 0 0\r", ScriptFrame{16, {platform::DIK_S}, 0, 0}},
    {"", std::nullopt},
    {"   \t", std::nullopt},
    {"# 16 Q 0 0", std::nullopt},
    {"  #comment", std::nullopt},
    {"16 W 0", std::nullopt, "expected \"milliseconds keys dx dy\", found 3 fields"},
    {"16 W 0 0 0", std::nullopt, "found 5 fields"},
    {"W", std::nullopt, "found 1 field"},
    {"-1 W 0 0", std::nullopt, "milliseconds \"-1\" is not a whole number from 0 to 60000"},
    {"60001 W 0 0", std::nullopt, "milliseconds \"60001\""},
    {"16.5 W 0 0", std::nullopt, "milliseconds \"16.5\""},
    {"+16 W 0 0", std::nullopt, "milliseconds \"+16\""},
    {"99999999999 W 0 0", std::nullopt, "milliseconds \"99999999999\""},
    {"16 Q 0 0", std::nullopt, "unknown key 'Q' (W, A, S, D or -)"},
    {"16 W# 0 0", std::nullopt, "unknown key '#'"},
    {"16 W x 0", std::nullopt, "dx \"x\" is not a whole number of mouse counts"},
    {"16 W 0 2147483648", std::nullopt, "dy \"2147483648\""},
    {"16 W 0 1e3", std::nullopt, "dy \"1e3\""},
    // What a line holds is quoted escaped: no control byte reaches the terminal.
    {"1\x1b[2J6 W 0 0", std::nullopt, "milliseconds \"1\\x1b[2J6\""},
    {"16 W\x07 0 0", std::nullopt, "unknown key '\\x07'"},
    {"16 W \x7f 0", std::nullopt, "dx \"\\x7f\""},
};

// A skipped line still returns true, with `frame` left empty; only a refused line returns false.
TEST(ScriptLine, ReadsFramesSkipsCommentsAndRefusesWithAReason) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    std::optional<ScriptFrame> frame;
    std::string error;
    const bool read = platform::ParseScriptLine(c.line, frame, error);
    if (c.error) {
      EXPECT_FALSE(read);
      // Matched as a substring, so a row may give just the telling part of a message, such as
      // "found 5 fields".
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    // Both must be present or both absent, so past the next line `c.frame` holds a value too.
    ASSERT_EQ(frame.has_value(), c.frame.has_value());
    if (!frame) continue;
    EXPECT_EQ(frame->ms, c.frame->ms);
    EXPECT_EQ(frame->keys, c.frame->keys);
    EXPECT_EQ(frame->dx, c.frame->dx);
    EXPECT_EQ(frame->dy, c.frame->dy);
  }
}

// Tests share the temporary folder, and a file of the same name is overwritten, so each test
// passes its own name.
std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  // The unnamed stream closes at the end of this statement, so the text is flushed before a test
  // opens the path.
  std::ofstream(path) << text;
  return path;
}

TEST(ScriptFile, ABadLineIsRefusedByFileAndLine) {
  const std::string path = WriteScript("walk-bad.txt", "# a walk\n16 W 0 0\n\n16 W 0 0 7\n");
  std::vector<ScriptFrame> frames;
  std::string error;
  EXPECT_FALSE(platform::ReadScript(path, frames, error));
  // The comment and the blank line are counted too, which makes the bad line the fourth.
  EXPECT_EQ(error, path + ":4: expected \"milliseconds keys dx dy\", found 5 fields");
}

TEST(ScriptFile, ReadsEveryFrameLastLineWithoutANewlineIncluded) {
  const std::string path = WriteScript("walk-good.txt", "16 W 0 0\n# turn\n33 - 5 -5");
  std::vector<ScriptFrame> frames;
  std::string error;
  ASSERT_TRUE(platform::ReadScript(path, frames, error)) << error;
  // Stops the test here if the count is off, since `frames[1]` below would otherwise read past the
  // end.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].ms, 33);
  EXPECT_EQ(frames[1].dy, -5);
}

// Tries a folder, a missing file and a device.
TEST(ScriptFile, WhatIsNotARegularFileIsRefusedByName) {
  for (const std::string& path : {::testing::TempDir(), ::testing::TempDir() + "no-such-walk.txt",
                                  std::string("/dev/null")}) {
    std::vector<ScriptFrame> frames;
    std::string error;
    EXPECT_FALSE(platform::ReadScript(path, frames, error)) << path;
    // `rfind` from position 0 matches only at the start: the message must open with the path,
    // while the reason after it is left open.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
}

// Each ReadKeyboard moves on to the next frame, and ReadMouse then hands out that frame's motion,
// so the keyboard has to be read first.
TEST(ScriptedInput, TheMouseReportsAFramesMotionOnceAndEscapeEndsTheScript) {
  platform::ScriptedInput input;
  input.frames = {ScriptFrame{16, {platform::DIK_W}, 7, -2}};
  platform::DIKEYBOARDSTATE keys;
  platform::DIMOUSESTATE mouse;
  input.ReadKeyboard(keys);
  EXPECT_EQ(keys[platform::DIK_W], 0x80);
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, 7);
  EXPECT_EQ(mouse.lY, -2);
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, 0);
  EXPECT_EQ(mouse.lY, 0);
  // The only frame is used up, so this read reports Escape and no longer holds W.
  input.ReadKeyboard(keys);
  EXPECT_EQ(keys[platform::DIK_ESCAPE], 0x80);
  EXPECT_EQ(keys[platform::DIK_W], 0);
  // Just the one frame's 16 ms: the read that gave Escape added no time.
  EXPECT_EQ(input.TickCount(), 16);
}

TEST(ScriptedInput, TheClockWrapsAsA32BitMillisecondCount) {
  struct {
    std::uint32_t start;
    // Start plus 120000, modulo 2^32, read as signed: 2147483632 + 120000 = 2147603632, less
    // 4294967296, is -2147363664.
    std::int32_t after;  // two frames of 60000 ms later
  } const kCases[] = {
      {0x7FFFFFF0u, -2147363664},  // past the largest signed count
      {0xFFFFFFF0u, 119984},       // past the largest unsigned count, through 0
  };
  for (const auto& c : kCases) {
    platform::ScriptedInput input;
    input.now = c.start;
    input.frames = {ScriptFrame{60000, {}, 0, 0}, ScriptFrame{60000, {}, 0, 0}};
    platform::DIKEYBOARDSTATE keys;
    input.ReadKeyboard(keys);
    // Two reads play both frames, and the second frame's 60000 ms is already counted without a
    // third.
    input.ReadKeyboard(keys);
    EXPECT_EQ(input.TickCount(), c.after) << c.start;
  }
}

}  // namespace
