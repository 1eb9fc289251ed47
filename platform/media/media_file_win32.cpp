// Windows: the same checks as on POSIX systems through the C library's wide calls, so that a
// UTF-8 path names the file whatever the ANSI code page. No FIFO can take a file's place here,
// and a device is refused by its type before it is read.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/media/descriptor.h"
#include "platform/media/media_file.h"
#include "platform/paths.h"

namespace platform::media {
namespace {

std::string KindOfFile(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a directory";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
  return "a special file";
}

}  // namespace

std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path,
                                        std::size_t max_bytes) {
  const std::filesystem::path name = FilePath(path);
  struct _stat64 status {};
  if (::_wstat64(name.c_str(), &status) != 0) RefuseMedia(kind, path, std::strerror(errno));
  auto refuse_unless_regular = [&] {
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
      RefuseMedia(kind, path, "it is " + KindOfFile(status.st_mode) + ", not a regular file");
    }
  };
  refuse_unless_regular();
  Descriptor file(::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.get() < 0) RefuseMedia(kind, path, std::strerror(errno));
  if (::_fstat64(file.get(), &status) != 0) RefuseMedia(kind, path, std::strerror(errno));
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
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - got, 1u << 30);
    const int n = ::_read(file.get(), bytes.data() + got, static_cast<unsigned>(chunk));
    if (n < 0) RefuseMedia(kind, path, std::string("read error: ") + std::strerror(errno));
    if (n == 0) RefuseMedia(kind, path, "truncated while it was read (the file shrank)");
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace platform::media
