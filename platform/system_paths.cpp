// The executable's folder and files opened, the POSIX way.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/paths.h"

namespace platform {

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

}  // namespace platform
