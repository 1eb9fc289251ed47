/*
 * Saves frames as PNG files on a worker thread, so that the caller only has to queue them. Save
 * adds a frame and its time to the queue and starts the thread if none is running yet; Work takes
 * the jobs in order, and Write reserves a file name, fills the file and prints its path or the
 * error. One mutex guards the queue and the stopping flag, and the condition variable wakes the
 * worker when either changes. The destructor waits until the frames still queued have been dealt
 * with.
 */
#include "platform/sdl/screenshots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/media/png.h"
#include "platform/paths.h"

namespace platform::sdl {
namespace {

// Frames waiting to be written at most: each holds a whole picture.
constexpr std::size_t kMaxQueued = 8;

}  // namespace

// Without a pictures folder the files go straight into the current directory, not into a
// "walkthrough" folder there.
std::string ScreenshotFolder(const UserFolders& folders) {
  const std::string pictures = folders(UserFolder::kPictures);
  return pictures.empty() ? "." : pictures + kSeparator + "walkthrough";
}

std::optional<std::string> ReserveScreenshot(const std::string& folder, const std::tm& when,
                                             std::string& error) {
  std::error_code made;
  std::filesystem::create_directories(FilePath(folder), made);
  if (made) {
    error = folder + ": " + made.message();
    return std::nullopt;
  }
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "walkthrough-%Y-%m-%d-%H-%M-%S", &when);
  // The first name carries no number; a second screenshot in the same second gets "-2", and so on
  // up to "-1000".
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string path =
        folder + kSeparator + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".png";
    // O_EXCL: a name once taken, by us or by another walkthrough, is never written over.
    if (CreateNewFile(path)) return path;
    // Only a name already taken leads to another attempt.
    if (errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  error = folder + kSeparator + stamp + ".png: a thousand screenshots in that second already";
  return std::nullopt;
}

ScreenshotWriter::~ScreenshotWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // There is no thread to join when nothing was queued.
  if (worker_.joinable()) worker_.join();
}

void ScreenshotWriter::Save(soft::Frame frame, std::time_t when) {
  {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= kMaxQueued) {
      std::fprintf(err_, "walkthrough: screenshot not taken: %zu are still being written\n",
                   jobs_.size());
      std::fflush(err_);
      return;
    }
    jobs_.push_back({std::move(frame), when});
  }
  // PNG compression takes a few milliseconds for 800 x 600: off the frame loop's thread.
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  wake_.notify_one();
}

void ScreenshotWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with all written
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Written without the lock, so that Save can queue meanwhile. The job in hand has left the
    // queue and does not count towards its limit of eight, so nine pictures may be held at once.
    lock.unlock();
    Write(job);
    lock.lock();
  }
}

void ScreenshotWriter::Write(const Job& job) {
  std::tm local{};
  // Fills the tm given to it, where localtime would use a buffer shared between threads.
  localtime_r(&job.when, &local);
  std::string error;
  const std::optional<std::string> path =
      ReserveScreenshot(ScreenshotFolder(folders_), local, error);
  if (path) {
    error = media::WritePng(job.frame, *path);
    if (error.empty()) {
      std::fprintf(out_, "%s\n", path->c_str());
      std::fflush(out_);
      return;
    }
    std::error_code ignored;
    std::filesystem::remove(FilePath(*path), ignored);  // not left behind half written
  }
  std::fprintf(err_, "walkthrough: cannot write the screenshot: %s\n", error.c_str());
  std::fflush(err_);
}

}  // namespace platform::sdl
