// The executable's folder, the user's folders and files opened and read, the POSIX way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/descriptor.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

}  // namespace

std::string ReadRegularFile(const std::string& path, std::size_t max_bytes, FileRead& read) {
  // Anything but a regular file is refused before it is opened: opening a device can act on
  // it. O_NONBLOCK still covers a FIFO put in the file's place after that look (opened without
  // it, one with no writer waits forever); a regular file ignores the flag.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    read.missing = errno == ENOENT;
    return std::strerror(errno);
  }
  if (!S_ISREG(status.st_mode))
    return "it is " + KindOfFile(status.st_mode) + ", not a regular file";
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::strerror(errno);
  if (::fstat(file.get(), &status) != 0) return std::strerror(errno);
  if (!S_ISREG(status.st_mode))
    return "it is " + KindOfFile(status.st_mode) + ", not a regular file";
  return ReadWhole(
      static_cast<std::uint64_t>(status.st_size), max_bytes,
      [&](std::uint8_t* buffer, std::size_t count) { return ::read(file.get(), buffer, count); },
      read.bytes);
}

std::string ExecutableDir(const char* argv0) {
  std::string path;
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero and does not report a cut path, so the length is used as
  // returned, and a result that fills the buffer is dropped in favour of argv0.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
    path.assign(buffer.data(), static_cast<std::size_t>(length));
  } else if (argv0) {
    path = argv0;
  }
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For a program directly under the root, such as "/prog", the part before the slash would be
  // empty.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::FILE* OpenFile(const std::string& utf8_path, const char* mode) {
  return std::fopen(utf8_path.c_str(), mode);
}

bool CreateNewFile(const std::string& utf8_path) {
  // O_EXCL makes an existing file a failure, with check and creation in one step.
  const int fd = open(utf8_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool SyncFile(std::FILE* file) {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

std::string RenameOver(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return "";
  return std::strerror(errno);
}

long ProcessId() {
  return static_cast<long>(getpid());
}

}  // namespace platform
