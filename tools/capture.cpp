// capture.cpp -- walkthrough-capture: renders the real Form1 with the software device and no
// display or sound, from camera poses or along a scripted walk, and writes PNG pictures.
//
//   walkthrough-capture [--pose x,y,z,yaw,pitch]... [--script FILE] [--out DIR] [--media DIR]
//
// A script is read as platform/script.h says. When it ends, Escape is pressed: the walk ends
// as the program's own does.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/script.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/render_queue.h"
#include "tools/camera_pose.h"
#include "tools/harness.h"

namespace {

using platform::ScriptFrame;

// Writes every presented frame as frame-NNNN.png.
class WritingTarget : public platform::soft::PresentTarget {
 public:
  explicit WritingTarget(std::string dir) : dir_(std::move(dir)) {}
  void Present(const std::uint16_t* pixels, int width, int height) override {
    platform::soft::Frame frame{
        width, height, {pixels, pixels + static_cast<std::size_t>(width) * height}};
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", ++count_);
    const std::string error = platform::soft::WritePng(frame, dir_ + name);
    if (!error.empty()) throw platform::FailureStatus(platform::E_FAIL, "cannot write " + error);
  }
  int count() const { return count_; }

 private:
  std::string dir_;
  int count_ = 0;
};

bool ParsePose(const std::string& text, tools::CameraPose& pose) {
  char extra;
  return std::sscanf(text.c_str(), "%f,%f,%f,%f,%f%c", &pose.x, &pose.y, &pose.z, &pose.yaw,
                     &pose.pitch, &extra) == 5;
}

int Usage() {
  std::cerr << "usage: walkthrough-capture [--pose x,y,z,yaw,pitch]... [--script FILE] [--out DIR] "
               "[--media DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<tools::CameraPose> poses;
  std::string script_path, out = "captures", media = platform::ExecutableDir(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--pose") {
      tools::CameraPose pose{"pose", 0, 0, 0, 0, 0};
      if (!ParsePose(value, pose)) {
        std::cerr << "walkthrough-capture: --pose wants x,y,z,yaw,pitch, not \"" << value << "\"\n";
        return 2;
      }
      poses.push_back(pose);
    } else if (arg == "--script") {
      script_path = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--media") {
      media = value;
    } else {
      return Usage();
    }
  }
  if (poses.empty() && script_path.empty())
    poses.push_back(tools::kBenchmarkPoses[0]);  // the start
  std::vector<ScriptFrame> script;
  std::string error;
  if (!script_path.empty() && !platform::ReadScript(script_path, script, error)) {
    std::cerr << "walkthrough-capture: " << error << '\n';
    return 2;
  }
  mkdir(out.c_str(), 0755);

  using Clock = std::chrono::steady_clock;
  try {
    // Poses: set-up once, then one picture a pose.
    if (!poses.empty()) {
      tools::Harness harness(media, platform::soft::DefaultRenderThreads());
      harness.Init();
      const auto start = Clock::now();
      for (std::size_t i = 0; i < poses.size(); ++i) {
        const std::string path = out + "/pose-" + std::to_string(i + 1) + ".png";
        error = platform::soft::WritePng(harness.Render(poses[i]), path);
        if (!error.empty())
          throw platform::FailureStatus(platform::E_FAIL, "cannot write " + error);
        std::cout << "wrote " << path << '\n';
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      std::cout << poses.size() << " pictures in " << seconds << " s (" << poses.size() / seconds
                << " frames per second, PNG writing included)\n";
    }
    // A scripted walk: the whole program, Load event to the end of the process.
    if (!script_path.empty()) {
      WritingTarget target(out);
      tools::Harness harness(media, platform::soft::DefaultRenderThreads(), &target);
      const auto start = Clock::now();
      harness.Walk(std::move(script));
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      std::cout << "wrote " << target.count() << " frames to " << out << "/frame-*.png in "
                << seconds << " s (" << target.count() / seconds
                << " frames per second, PNG writing included)\n";
    }
  } catch (const platform::Error& failure) {
    std::cerr << "walkthrough-capture: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
