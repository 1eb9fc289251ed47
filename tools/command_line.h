// command_line.h -- what the capture tool and the benchmark share in reading their options:
// numbers read whole and within their range, camera poses, and one form of refusal.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/parse_number.h"
#include "tools/camera_pose.h"

namespace tools {

// Exit statuses: done; a failure while running (media, pictures); a command line refused.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kRefused = 2;

using platform::ParseNumber;
using platform::ParseSize;
using platform::ParseWhole;

// A camera pose "x,y,z,yaw,pitch": x, y, z within 1000, yaw within 360, pitch within 90.
inline bool ParsePose(const std::string& text, CameraPose& pose) {
  std::vector<std::string> fields;
  std::stringstream split(text);
  for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
  if (fields.size() != 5 || text.back() == ',') return false;
  float* const values[] = {&pose.x, &pose.y, &pose.z, &pose.yaw, &pose.pitch};
  const double limits[] = {1000, 1000, 1000, 360, 90};
  for (int i = 0; i < 5; ++i) {
    double value;
    if (!ParseNumber(fields[i], -limits[i], limits[i], value)) return false;
    *values[i] = static_cast<float>(value);
  }
  return true;
}

// Says what was wrong and how the tool is used, on stderr; returns kRefused.
inline int Refuse(const char* tool, const std::string& message, const char* usage) {
  std::cerr << tool << ": " << message << '\n' << usage;
  return kRefused;
}

// What getopt_long answered for an option it does not take ('?') or one given no value (':'),
// as a refusal; `argv[optind - 1]` is the option it looked at.
inline int RefuseOption(const char* tool, int answer, char* const argv[], int optind,
                        const char* usage) {
  const std::string option = argv[optind - 1];
  return Refuse(tool, answer == ':' ? option + " wants a value" : "unknown option " + option,
                usage);
}

// Refuses the first argument that is not an option, if any; kDone when there is none.
inline int RefuseArguments(const char* tool, int argc, char* const argv[], int optind,
                           const char* usage) {
  if (optind >= argc) return kDone;
  return Refuse(tool, std::string("unexpected argument \"") + argv[optind] + "\"", usage);
}

}  // namespace tools
