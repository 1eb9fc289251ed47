// screenshots.h -- where a screenshot goes, its name, and the thread that writes it, so that
// the frame loop only copies the picture.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "platform/soft/capture_target.h"

namespace platform::sdl {

// The folder screenshots go to: the user's pictures folder (SystemUserFolders says which),
// then walkthrough; the current folder when none is known.
std::string ScreenshotFolder(const UserFolders& folders);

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
  ScreenshotWriter(UserFolders folders, std::FILE* out, std::FILE* err)
      : folders_(std::move(folders)), out_(out), err_(err) {}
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

  UserFolders folders_;
  std::FILE* out_;
  std::FILE* err_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform::sdl
