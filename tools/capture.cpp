// capture.cpp -- walkthrough-capture: renders the real Form1 with the software device and no
// display or sound, from camera poses or along a scripted walk (platform/script.h), and
// writes PNG pictures. When the script ends, Escape is pressed: the walk ends as the
// program's own does.
#include <getopt.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/program_start.h"
#include "platform/script.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/render_queue.h"
#include "tools/camera_pose.h"
#include "tools/command_line.h"
#include "tools/harness.h"

namespace {

constexpr char kTool[] = "walkthrough-capture";
constexpr char kUsage[] =
    "usage: walkthrough-capture [--pose x,y,z,yaw,pitch]... [--script FILE] [--out DIR]\n"
    "                           [--media DIR] [--size WxH]\n"
    "  --pose x,y,z,yaw,pitch  a picture from this camera pose (repeatable): x, y, z from\n"
    "                          -1000 to 1000, yaw -360 to 360 and pitch -90 to 90 degrees;\n"
    "                          without --pose or --script, the start pose\n"
    "  --script FILE           a picture a frame along a scripted walk: one frame a line,\n"
    "                          \"milliseconds keys dx dy\" (see tools/demo-walk.txt)\n"
    "  --out DIR               where the pictures go (default captures; made if missing)\n"
    "  --media DIR             the folder of the five media files (default: beside the\n"
    "                          tool, else ../share/walkthrough from it)\n"
    "  --size WxH              the poses' picture size, each side 1 to 4096 (default 800x600)\n"
    "  --help                  this text\n"
    "Exit status: 0 done, 1 a failure while rendering or writing, 2 a command line refused.\n";

// Writes every presented frame as frame-NNNN.png. The device's calls go on after a failure,
// as the program's do, so the first picture that cannot be written is kept for the tool to
// report, and the walk is ended at the next frame.
class WritingTarget : public platform::PresentTarget {
 public:
  explicit WritingTarget(std::string dir) : dir_(std::move(dir)) {}
  void EndOnFailure(platform::ScriptedInput& walk) { walk_ = &walk; }
  void Present(const std::uint16_t* pixels, int width, int height) override {
    if (!error_.empty()) return;
    platform::soft::Frame frame{
        width, height, {pixels, pixels + static_cast<std::size_t>(width) * height}};
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", count_ + 1);
    error_ = platform::media::WritePng(frame, dir_ + name);
    if (error_.empty()) {
      ++count_;
    } else if (walk_) {
      walk_->Stop();
    }
  }
  int count() const { return count_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  platform::ScriptedInput* walk_ = nullptr;
  int count_ = 0;
  std::string error_;
};

// Makes the folder unless it is there already.
bool MakeFolder(const std::string& path, std::string& error) {
  const std::filesystem::path folder = platform::FilePath(path);
  std::error_code failed;
  if (std::filesystem::create_directory(folder, failed) || !failed) return true;  // made, or there
  std::error_code unknown;
  const bool in_the_way = std::filesystem::exists(folder, unknown);
  error = in_the_way ? "not a folder" : std::strerror(failed.value());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, kTool);
  std::vector<tools::CameraPose> poses;
  int width = 800, height = 600;
  std::string script_path, out = "captures", media = platform::MediaDir(argv[0]);
  const option options[] = {{"pose", required_argument, nullptr, 'p'},
                            {"script", required_argument, nullptr, 's'},
                            {"out", required_argument, nullptr, 'o'},
                            {"media", required_argument, nullptr, 'm'},
                            {"size", required_argument, nullptr, 'z'},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int choice; (choice = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
    switch (choice) {
      case 'p': {
        tools::CameraPose pose{"pose", 0, 0, 0, 0, 0};
        if (!tools::ParsePose(optarg, pose))
          return tools::Refuse(
              kTool, std::string("--pose wants x,y,z,yaw,pitch in range, not \"") + optarg + "\"",
              kUsage);
        poses.push_back(pose);
        break;
      }
      case 's':
        script_path = optarg;
        break;
      case 'o':
        out = optarg;
        break;
      case 'm':
        media = optarg;
        break;
      case 'z':
        if (!tools::ParseSize(optarg, width, height))
          return tools::Refuse(
              kTool, std::string("--size wants WxH, each 1 to 4096, not \"") + optarg + "\"",
              kUsage);
        break;
      case 'h':
        std::cout << kUsage;
        return tools::kDone;
      default:
        return tools::RefuseOption(kTool, choice, argv, optind, kUsage);
    }
  }
  if (optind < argc) return tools::RefuseArguments(kTool, argc, argv, optind, kUsage);
  if (out.empty()) return tools::Refuse(kTool, "--out wants a folder, not \"\"", kUsage);
  if (poses.empty() && script_path.empty())
    poses.push_back(tools::kBenchmarkPoses[0]);  // the start
  std::vector<platform::ScriptFrame> script;
  std::string error;
  if (!script_path.empty() && !platform::ReadScript(script_path, script, error))
    return tools::Refuse(kTool, "--script " + error, kUsage);
  if (!MakeFolder(out, error))
    return tools::Refuse(kTool, "--out " + out + ": cannot make the folder: " + error, kUsage);

  using Clock = std::chrono::steady_clock;
  try {
    // Poses: set-up once, then one picture a pose.
    if (!poses.empty()) {
      tools::Harness harness(media, platform::soft::DefaultRenderThreads());
      harness.SetBackBuffer(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
      harness.Init();
      const auto start = Clock::now();
      for (std::size_t i = 0; i < poses.size(); ++i) {
        const std::string path = out + "/pose-" + std::to_string(i + 1) + ".png";
        error = platform::media::WritePng(harness.Render(poses[i]), path);
        if (!error.empty()) {
          std::cerr << kTool << ": cannot write " << error << '\n';
          return tools::kFailed;
        }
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
      target.EndOnFailure(harness.system().script());
      const auto start = Clock::now();
      const int status = harness.Walk(std::move(script));
      if (!target.error().empty()) {
        std::cerr << kTool << ": cannot write " << target.error() << '\n';
        return tools::kFailed;
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      std::cout << "wrote " << target.count() << " frames to " << out << "/frame-*.png in "
                << seconds << " s (" << target.count() / seconds
                << " frames per second, PNG writing included)\n";
      if (status != 0) return tools::kFailed;
    }
  } catch (const platform::Error& failure) {
    std::cerr << kTool << ": " << failure.what() << '\n';
    return tools::kFailed;
  }
  return tools::kDone;
}
