/*
 * Turns script text into frames and plays them back as keyboard and mouse state. ReadScript splits
 * a file into lines and hands each to ParseScriptLine, which gives a frame, nothing, or a reason
 * that ReadScript puts the path and line number before. On playback the keyboard read is the one
 * that advances: it takes a frame off the queue and adds its time to the clock. The mouse read
 * then reports that same frame's motion, so the keyboard has to be read first.
 */
#include "platform/script.h"

#include <sstream>

#include "platform/parse_number.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace platform {
bool ParseScriptLine(const std::string& line, std::optional<ScriptFrame>& frame,
                     std::string& error) {
  frame.reset();
  std::istringstream split(line);
  std::vector<std::string> fields;
  for (std::string field; split >> field;) fields.push_back(field);
  // Splitting on whitespace gives no empty fields, so fields[0][0] exists here. A # counts only at
  // the start of the first field: "16 W 0 0 #x" has five fields and is refused.
  if (fields.empty() || fields[0][0] == '#') return true;
  if (fields.size() != 4) {
    error = "expected \"milliseconds keys dx dy\", found " + std::to_string(fields.size()) +
            (fields.size() == 1 ? " field" : " fields");
    return false;
  }
  ScriptFrame read;
  if (!ParseWhole(fields[0], 0, kMaxFrameMs, read.ms)) {
    error = "milliseconds \"" + Printable(fields[0]) + "\" is not a whole number from 0 to " +
            std::to_string(kMaxFrameMs);
    return false;
  }
  for (const char key : fields[1]) {
    switch (key) {
      case 'W':
      case 'w':
        read.keys.push_back(DIK_W);
        break;
      case 'A':
      case 'a':
        read.keys.push_back(DIK_A);
        break;
      case 'S':
      case 's':
        read.keys.push_back(DIK_S);
        break;
      case 'D':
      case 'd':
        read.keys.push_back(DIK_D);
        break;
      // Adds no key, so "-" alone holds none and "W-" reads the same as "W".
      case '-':
        break;
      default:
        error = "unknown key '" + Printable(std::string(1, key)) + "' (W, A, S, D or -)";
        return false;
    }
  }
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  for (int axis = 0; axis < 2; ++axis) {
    if (!ParseWhole(fields[2 + axis], kMin, kMax, axis == 0 ? read.dx : read.dy)) {
      error = std::string(axis == 0 ? "dx" : "dy") + " \"" + Printable(fields[2 + axis]) +
              "\" is not a whole number of mouse counts (32-bit)";
      return false;
    }
  }
  frame = std::move(read);
  return true;
}

bool ReadScript(const std::string& path, std::vector<ScriptFrame>& frames, std::string& error) {
  // A script is read whole; one this large is not a walk.
  constexpr std::size_t kMaxBytes = 64 << 20;
  const FileRead file = ReadWholeFile(path, kMaxBytes);
  if (!file.ok()) {
    error = file.error;
    return false;
  }
  std::istringstream in(std::string(file.bytes.begin(), file.bytes.end()));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = Printable(path) + ":" + std::to_string(number) + ": ";
    std::optional<ScriptFrame> frame;
    std::string reason;
    if (!ParseScriptLine(line, frame, reason)) {
      error = where + reason;
      return false;
    }
    if (!frame) continue;
    // Frames are appended, so those the caller passed in count towards the limit too; after a
    // refusal, the ones read before it stay in `frames`.
    if (frames.size() == kMaxScriptFrames) {
      error = where + "more than " + std::to_string(kMaxScriptFrames) + " frames";
      return false;
    }
    frames.push_back(std::move(*frame));
  }
  return true;
}

void ScriptedInput::ReadKeyboard(DIKEYBOARDSTATE& state) {
  if (frames.empty()) {
    // Takes 0 ms, so the clock stands still once the frames have run out.
    current_ = ScriptFrame{0, {DIK_ESCAPE}, 0, 0};
  } else {
    current_ = std::move(frames.front());
    frames.pop_front();
  }
  now += static_cast<std::uint32_t>(current_.ms);
  // Keys the frame does not name read as up; 0x80 is the bit DirectInput sets for a key held down.
  state = DIKEYBOARDSTATE{};
  for (const std::uint8_t key : current_.keys) state[key] = 0x80;
}

void ScriptedInput::ReadMouse(DIMOUSESTATE& state) {
  state = DIMOUSESTATE{};
  state.lX = current_.dx;
  state.lY = current_.dy;
  state.lZ = current_.wheel;
  current_.dx = current_.dy = current_.wheel = 0;
}

}  // namespace platform
