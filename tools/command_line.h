// command_line.h -- what the capture tool and the benchmark share in reading their options:
// numbers read whole and within their range, camera poses, and one form of refusal.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/camera_pose.h"

namespace tools {

// Exit statuses: done; a failure while running (media, pictures); a command line refused.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kRefused = 2;

// A finite decimal number, all of `text`, within [low, high].
inline bool ParseNumber(const std::string& text, double low, double high, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

// A whole decimal number, all of `text`, within [low, high].
inline bool ParseWhole(const std::string& text, long low, long high, long& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// A picture's size "WxH", each side a whole number from 1 to 4096.
inline bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), 1, 4096, w) ||
      !ParseWhole(text.substr(x + 1), 1, 4096, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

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
