// capture.cpp -- walkthrough-capture: renders the real Form1 with the software device and no
// display or sound, from camera poses or along a scripted walk (platform/script.h), and
// writes PNG pictures. When the script ends, Escape is pressed: the walk ends as the
// program's own does.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/picture_size.h"
#include "platform/printable.h"
#include "platform/program_start.h"
#include "platform/script.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/render_queue.h"
#include "tools/camera_pose.h"
#include "tools/command_line.h"
#include "tools/harness.h"

namespace {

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
  // Makes one level only: with a missing parent folder this fails and the system's reason is
  // reported.
  const std::filesystem::path folder = platform::FilePath(path);
  std::error_code failed;
  if (std::filesystem::create_directory(folder, failed) || !failed) return true;  // made, or there
  std::error_code unknown;
  // Asked with an error code of its own, so that the reason in `failed` survives for the message
  // below.
  const bool in_the_way = std::filesystem::exists(folder, unknown);
  error = in_the_way ? "not a folder" : std::strerror(failed.value());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "walkthrough-capture");
  std::vector<tools::CameraPose> poses;
  int width = platform::kDefaultWidth, height = platform::kDefaultHeight;
  std::string script_path, out = "captures", media = platform::MediaDir(argv[0]);
  const platform::CommandLine line{
      "walkthrough-capture",
      "[--pose x,y,z,yaw,pitch]... [--script FILE] [--out DIR]\n [--media DIR] [--size WxH]",
      {
          {"pose", "x,y,z,yaw,pitch",
           "a picture from this camera pose (repeatable): x, y, z from\n"
           "-1000 to 1000, yaw -360 to 360 and pitch -90 to 90 degrees;\n"
           "without --pose or --script, the start pose",
           tools::PoseValue([&poses](const tools::CameraPose& pose) { poses.push_back(pose); })},
          {"script", "FILE",
           "a picture a frame along a scripted walk: one frame a line,\n"
           "\"milliseconds keys dx dy\" (see tools/demo-walk.txt)",
           platform::Text(script_path, "a file")},
          {"out", "DIR", "where the pictures go (default captures; made if missing)",
           platform::Text(out, "a folder")},
          {"media", "DIR",
           "the folder of the five media files (default: beside the\n"
           "tool, else ../share/walkthrough from it)",
           platform::Text(media, "a folder")},
          {"size", "WxH",
           "the poses' picture size, each side 1 to 4096 (default " + platform::DefaultSizeText() +
               ")",
           platform::Size(width, height)},
      },
      "Exit status: 0 done, 1 a failure while rendering or writing, 2 a command line refused.\n",
  };
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv)) return *end;
  if (poses.empty() && script_path.empty())
    poses.push_back(tools::kBenchmarkPoses[0]);  // the start
  std::vector<platform::ScriptFrame> script;
  std::string error;
  if (!script_path.empty() && !platform::ReadScript(script_path, script, error))
    return platform::Refuse(line, "--script " + error);
  if (!MakeFolder(out, error))
    return platform::Refuse(
        line, "--out " + platform::Printable(out) + ": cannot make the folder: " + error);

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
          std::cerr << line.tool << ": cannot write " << error << '\n';
          return platform::kExitFailed;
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
        std::cerr << line.tool << ": cannot write " << target.error() << '\n';
        return platform::kExitFailed;
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      std::cout << "wrote " << target.count() << " frames to " << out << "/frame-*.png in "
                << seconds << " s (" << target.count() / seconds
                << " frames per second, PNG writing included)\n";
      if (status != 0) return platform::kExitFailed;
    }
  } catch (const platform::Error& failure) {
    std::cerr << line.tool << ": " << failure.what() << '\n';
    return platform::kExitFailed;
  }
  return platform::kExitDone;
}
