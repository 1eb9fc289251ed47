#include "platform/media/media_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/media/descriptor.h"

namespace platform::media {
namespace {

std::string KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

}  // namespace

std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path,
                                        std::size_t max_bytes) {
  // Anything but a regular file is refused before it is opened: opening a device can act on
  // it. O_NONBLOCK still covers a FIFO put in the file's place after that look (opened without
  // it, one with no writer waits forever); a regular file ignores the flag.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) RefuseMedia(kind, path, std::strerror(errno));
  auto refuse_unless_regular = [&] {
    if (!S_ISREG(status.st_mode)) {
      RefuseMedia(kind, path, "it is " + KindOfFile(status.st_mode) + ", not a regular file");
    }
  };
  refuse_unless_regular();
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) RefuseMedia(kind, path, std::strerror(errno));
  if (::fstat(file.get(), &status) != 0) RefuseMedia(kind, path, std::strerror(errno));
  refuse_unless_regular();
  return ReadWhole(
      kind, path, static_cast<std::uint64_t>(status.st_size), max_bytes,
      [&](std::uint8_t* buffer, std::size_t count) { return ::read(file.get(), buffer, count); });
}

}  // namespace platform::media
