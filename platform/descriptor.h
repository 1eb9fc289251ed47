// descriptor.h -- a file descriptor closed however a read ends, and the read of a whole file
// within its cap, on POSIX systems and Windows alike (for paths.cpp and system_paths*.cpp
// only).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
#if defined(_WIN32)
    if (fd_ >= 0) ::_close(fd_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const {
    return fd_;
  }

 private:
  int fd_;
};

// The file's `size` bytes (as its status says) into `bytes`; why not when that is over
// `max_bytes` or the file shrinks while it is read. `read(buffer, count)` is the system's
// read: the bytes read, 0 at the end, or below 0 with errno set.
template <class Read>
std::string ReadWhole(std::uint64_t size, std::size_t max_bytes, Read&& read,
                      std::vector<std::uint8_t>& bytes) {
  if (size > max_bytes) {
    return "file of " + std::to_string(size) + " bytes is larger than the limit of " +
           std::to_string(max_bytes);
  }
  try {
    bytes.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return "out of memory while reading it";
  }
  std::size_t got = 0;
  while (got < bytes.size()) {
    // At most 1 GiB a call: Windows counts a read in an unsigned int.
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - got, std::size_t{1} << 30);
    const auto n = read(bytes.data() + got, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("read error: ") + std::strerror(errno);
    if (n == 0) return "truncated while it was read (the file shrank)";
    got += static_cast<std::size_t>(n);
  }
  return {};
}

struct FileRead;

// The system's own half of ReadWholeFile (system_paths*.cpp): the file's bytes into
// `read.bytes`, or why not, with `read.missing` set when no file has that name.
std::string ReadRegularFile(const std::string& path, std::size_t max_bytes, FileRead& read);

}  // namespace platform
