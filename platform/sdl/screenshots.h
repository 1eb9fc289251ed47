// screenshots.h -- where a screenshot goes, its name, and the thread that writes it, so that
// the frame loop only copies the picture.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/soft/capture_target.h"

namespace platform::sdl {

// An environment variable's value; nothing when unset.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();

// XDG_PICTURES_DIR as a user-dirs.dirs file (xdg-user-dirs' format) sets it: "$HOME/..." or an
// absolute path, the last assignment winning; "" when it sets none, or sets the home folder
// itself, which is how that file turns a folder off.
std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home);

// The folder screenshots go to: $XDG_PICTURES_DIR/walkthrough, or XDG_PICTURES_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), or ~/Pictures/walkthrough; the
// current folder when there is no usable home. Relative paths in the variables are ignored.
std::string ScreenshotFolder(const Environment& environment);

// Makes a new, empty file FOLDER/walkthrough-YYYY-MM-DD-HH-MM-SS.png for the local time `when`
// (-2, -3, ... after the seconds when that is taken), making the folder first; its path, or
// nothing with the reason in `error`.
std::optional<std::string> ReserveScreenshot(const std::string& folder, const std::tm& when,
                                             std::string& error);

// Writes screenshots as PNGs on a thread of its own, which starts at the first one; prints each
// path on `out`, or one line naming the path and why on `err`. Waits for those still queued
// when destroyed.
class ScreenshotWriter {
 public:
  ScreenshotWriter(Environment environment, std::FILE* out, std::FILE* err)
      : environment_(std::move(environment)), out_(out), err_(err) {}
  ~ScreenshotWriter();
  // `when` is the moment it was asked for, which names the file.
  void Save(soft::Frame frame, std::time_t when);

 private:
  struct Job {
    soft::Frame frame;
    std::time_t when;
  };
  void Work();
  void Write(const Job& job);

  Environment environment_;
  std::FILE* out_;
  std::FILE* err_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform::sdl
