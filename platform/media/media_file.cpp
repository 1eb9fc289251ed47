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
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > max_bytes) {
    RefuseMedia(kind, path,
                "file of " + std::to_string(size) + " bytes is larger than the limit of " +
                    std::to_string(max_bytes));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RefuseMedia(kind, path, std::string("read error: ") + std::strerror(errno));
    if (n == 0) RefuseMedia(kind, path, "truncated while it was read (the file shrank)");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace platform::media
