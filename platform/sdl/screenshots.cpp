/*
 * Saves frames as PNG files on a worker thread, in a folder chosen from the environment. Save
 * queues the picture and starts the worker on first use; Work takes jobs in order, and Write finds
 * the folder, reserves an unused name and fills that file. mutex_ guards the queue and stopping_
 * and is released during a write, so Save need not wait for the disk. The destructor waits until
 * the queued pictures have been dealt with.
 */
#include "platform/sdl/screenshots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "platform/media/media_file.h"
#include "platform/paths.h"

namespace platform::sdl {
namespace {

// Frames waiting to be written at most: each holds a whole picture.
constexpr std::size_t kMaxQueued = 8;

// An empty or relative value counts as unset, so callers go on to their next choice.
bool IsAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

// The value after NAME= in one line of a user-dirs.dirs file: quoted, with backslash escapes,
// or bare up to the first blank.
std::string ValueOf(std::string_view rest) {
  std::string value;
  if (!rest.empty() && rest.front() == '"') {
    for (std::size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
      // Drops the backslash and takes the next character as it is, so an escaped quote does not
      // end the value.
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value += rest[i];
    }
    return value;
  }
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

std::string UserDirsFile(const Environment& environment) {
  const std::optional<std::string> config = environment("XDG_CONFIG_HOME");
  if (IsAbsolute(config)) return *config + "/user-dirs.dirs";
  const std::optional<std::string> home = environment("HOME");
  if (IsAbsolute(home)) return *home + "/.config/user-dirs.dirs";
  return "";
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// Goes through the text line by line, and the last usable assignment wins. With home "/home/user",
// the value "$HOME/Images/" gives "/home/user/Images". An empty result means no folder is set.
std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kName = "XDG_PICTURES_DIR=", kHome = "$HOME";
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // On a blank line the search gives npos; the min turns that into removing the whole line.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with(kName)) continue;
    const std::string value = ValueOf(line.substr(kName.size()));
    std::string path;
    // The name must end there or be followed by '/', so "$HOMEWORK" is not taken for "$HOME" plus
    // "WORK".
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      if (home.empty()) continue;
      path = home + value.substr(kHome.size());
    } else if (value.starts_with('/')) {
      path = value;
    } else {
      continue;  // the format allows nothing else
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The home folder itself counts as no pictures folder, and it also cancels an earlier
    // assignment.
    found = path == home ? "" : path;
  }
  return found;
}

// Tries in turn the variable, the user-dirs file and Pictures under home, and settles for the
// current directory.
std::string ScreenshotFolder(const Environment& environment) {
  if (const std::optional<std::string> pictures = environment("XDG_PICTURES_DIR");
      IsAbsolute(pictures))
    return *pictures + "/walkthrough";
  const std::optional<std::string> home_value = environment("HOME");
  const std::string home = IsAbsolute(home_value) ? *home_value : "";
  if (const std::string file = UserDirsFile(environment); !file.empty()) {
    try {
      const std::vector<std::uint8_t> bytes = media::ReadMediaFile("user folders", file, 64 << 10);
      const std::string pictures = PicturesDirFromUserDirs(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), home);
      if (!pictures.empty()) return pictures + "/walkthrough";
    } catch (const Error&) {
      // Missing, unreadable or not a file: as if it set nothing.
    }
  }
  if (!home.empty()) return home + "/Pictures/walkthrough";
  return ".";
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
  // The first name has no number; later ones run from "-2" to "-1000". Success leaves an empty
  // file behind, which holds the name until the picture is written.
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string path =
        folder + "/" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".png";
    // O_EXCL: a name once taken, by us or by another walkthrough, is never written over.
    if (CreateNewFile(path)) return path;
    // Only a taken name is worth another try; other errors end the search.
    if (errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  error = folder + "/" + stamp + ".png: a thousand screenshots in that second already";
  return std::nullopt;
}

ScreenshotWriter::~ScreenshotWriter() {
  {
    // Set under the lock: otherwise the worker could test the flag, miss the notification and then
    // sleep for good, and join would hang.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void ScreenshotWriter::Save(soft::Frame frame, std::time_t when) {
  {
    std::lock_guard lock(mutex_);
    // The newest picture is the one refused. The one being written has already left the queue, so
    // up to nine can be held at once.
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
    // The condition is tested before sleeping, so a job queued before the thread got here is not
    // missed.
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with all written
    // Moved out before unlocking, because Save may change the queue during the write.
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Write(job);
    lock.lock();
  }
}

void ScreenshotWriter::Write(const Job& job) {
  std::tm local{};
  // The _r form fills our own struct; localtime's shared one could be overwritten by another
  // thread.
  localtime_r(&job.when, &local);
  std::string error;
  const std::optional<std::string> path =
      ReserveScreenshot(ScreenshotFolder(environment_), local, error);
  if (path) {
    error = soft::WritePng(job.frame, *path);
    if (error.empty()) {
      std::fprintf(out_, "%s\n", path->c_str());
      std::fflush(out_);
      return;
    }
    // The removal's own error is dropped, so the message below keeps the reason the write failed.
    std::error_code ignored;
    std::filesystem::remove(FilePath(*path), ignored);  // not left behind half written
  }
  std::fprintf(err_, "walkthrough: cannot write the screenshot: %s\n", error.c_str());
  std::fflush(err_);
}

}  // namespace platform::sdl
