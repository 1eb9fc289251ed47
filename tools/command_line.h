// command_line.h -- what the capture tool and the benchmarks read beside the shared command
// line (platform/command_line.h): camera poses, and the values of
// the options more than one of them takes.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/parse_number.h"
#include "tools/camera_pose.h"
#include "tools/room_grid.h"

namespace tools {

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
    if (!platform::ParseNumber(fields[i], -limits[i], limits[i], value)) return false;
    *values[i] = static_cast<float>(value);
  }
  return true;
}

// The --pose option's value, handed to `keep` once read.
inline platform::TakeValue PoseValue(std::function<void(const CameraPose&)> keep) {
  return [keep = std::move(keep)](const std::string& value, std::string& why) {
    CameraPose pose{"pose", 0, 0, 0, 0, 0};
    if (!ParsePose(value, pose)) {
      why = "wants x,y,z,yaw,pitch in range, not " + platform::Quoted(value);
      return false;
    }
    keep(pose);
    return true;
  };
}

// The benchmarks' --triangles: about N triangles, 24 to 120000, as the room's faces cut a side.
inline platform::TakeValue TrianglesValue(int& room_cells) {
  return [&room_cells](const std::string& value, std::string& why) {
    long triangles = 0;
    if (!platform::ReadWhole(value, 24, 120000, triangles, why)) return false;
    room_cells = RoomCellsFor(triangles);
    return true;
  };
}

}  // namespace tools
