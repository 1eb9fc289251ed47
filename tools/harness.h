// harness.h -- the program without a display, put together in one place for the capture tool,
// the benchmark and the picture tests: the headless system given the software device and, for
// the whole program, Form1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_system.h"
#include "platform/script.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/soft_device.h"
#include "tools/camera_pose.h"

namespace tools {

class Harness {
 public:
  // The whole program on the media files in `media_dir`, drawing on `render_threads` threads.
  // What it presents goes to the harness's capture target, or to `target` when one is given.
  explicit Harness(std::string media_dir, int render_threads = 1,
                   platform::PresentTarget* target = nullptr);

  // The software device alone, with an R5G6B5 back buffer and a 16-bit depth buffer of this
  // size, presenting to the capture target: for tests of the device's own drawing.
  struct DeviceOnly {
    std::uint32_t width, height;
  };
  explicit Harness(DeviceOnly size, int render_threads = 1);

  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Before Init: the back buffer Init asks for, in place of 800 x 600 (the device takes 1 to
  // 4096 a side); the projection's aspect follows it.
  void SetBackBuffer(std::uint32_t width, std::uint32_t height);
  // The program's set-up: devices, media files, meshes. Raises platform::Error when it fails.
  void Init();
  // After Init: the room drawn from new buffers with each face cut `cells` a side (1 to
  // kMaxRoomCells), the same surfaces in 12 cells^2 triangles. Returns the scene's triangles.
  long CutRoom(int cells);
  // One frame from a pose, after Init; returns the picture (when presented to the capture
  // target).
  const platform::soft::Frame& Render(const CameraPose& pose);
  // The whole program, its Load event to the end of its process, along a scripted walk;
  // returns the process's exit status.
  int Walk(std::vector<platform::ScriptFrame> frames);

  platform::headless::HeadlessSystem& system() { return system_; }
  platform::soft::CaptureTarget& capture() { return capture_; }
  app::Form1& form();
  // The device-only harness's device, or the program's once Init has made it.
  const platform::Handle<platform::Direct3DDevice8>& device();
  platform::soft::SoftDevice& soft_device();

 private:
  platform::soft::CaptureTarget capture_;
  platform::headless::HeadlessSystem system_;
  std::unique_ptr<app::Form1> form_;
  platform::Handle<platform::Direct3D8> d3d_;
  platform::Handle<platform::Direct3DDevice8> device_;
};

}  // namespace tools
