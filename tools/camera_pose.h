// camera_pose.h -- what the tools, the benchmark and the picture tests share: a camera pose
// put on the real Form1, and the poses the benchmark and the golden pictures are made from.
#pragma once

#include "app/form1.h"

namespace tools {

struct CameraPose {
  const char* name;
  float x, y, z, yaw, pitch;
};

// Places the eye and runs the camera update, which aims it and installs the view matrix.
inline void ShowPose(app::Form1& form, const CameraPose& pose) {
  form.Camera.CamPos = {pose.x, pose.y, pose.z};
  form.Camera.CamYaw = pose.yaw;
  form.Camera.CamPitch = pose.pitch;
  form.MoveCamera();
}

inline constexpr CameraPose kBenchmarkPoses[] = {
    {"start", 1, 1.3f, 0, 90, 0},
    {"corner-diagonal", -15, 1.3f, -15, 45, -3},
    {"looking-down", 0, 1.3f, -6, 90, -52},
    {"side", 5, 1.3f, 5, 180, 0},
    {"at-the-wall", 19.5f, 1.3f, 19.5f, 180, 0},
};

}  // namespace tools
