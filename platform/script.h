// script.h -- scripted input, one frame a line: the milliseconds the frame takes, the walking
// keys held (any of W A S D, or - for none) and the mouse motion dx dy in counts. Blank lines
// and lines starting with # are skipped:
//
//   # walk forward, then forward and to the right while turning
//   16 W 0 0
//   16 WD 12 -3
//
// The headless platform and the recording fake both play frames through ScriptedInput, so a
// frame means the same on both.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dinput8.h"

namespace platform {

struct ScriptFrame {
  std::int32_t ms = 16;
  std::vector<std::uint8_t> keys;  // PC set-1 scan codes
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t wheel = 0;  // tests only: the script's text has no wheel
};

inline constexpr std::int32_t kMaxFrameMs = 60000;
// A script longer than this (over four hours at 16 ms a frame) is refused, not held in memory.
inline constexpr std::size_t kMaxScriptFrames = 1000000;

// One line of a script. Returns false with the reason in `error` for a line it cannot read;
// otherwise `frame` holds the frame, or nothing for a blank or comment line.
bool ParseScriptLine(const std::string& line, std::optional<ScriptFrame>& frame,
                     std::string& error);

// A whole script file. Returns false with "path:line: reason" (or "path: reason") in `error`.
bool ReadScript(const std::string& path, std::vector<ScriptFrame>& frames, std::string& error);

// Plays frames to a keyboard and a mouse and keeps the time they take.
class ScriptedInput {
 public:
  // Each keyboard read takes the next frame, and its milliseconds pass. When the frames run
  // out, Escape is held, so every walk comes to an end.
  void ReadKeyboard(DIKEYBOARDSTATE& state);
  // The current frame's motion on the first read after the keyboard's, none on later reads:
  // a mouse reports the motion since it was last read.
  void ReadMouse(DIMOUSESTATE& state);
  // Escape from the next keyboard read on.
  void Stop() { frames.clear(); }
  // Milliseconds since the start: a 32-bit count that wraps, as the system's tick count does.
  std::int32_t TickCount() const { return static_cast<std::int32_t>(now); }

  std::deque<ScriptFrame> frames;
  std::uint32_t now = 0;

 private:
  ScriptFrame current_;
};

}  // namespace platform
