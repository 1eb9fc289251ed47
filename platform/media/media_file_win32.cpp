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
  return ReadWhole(kind, path, static_cast<std::uint64_t>(status.st_size), max_bytes,
                   [&](std::uint8_t* buffer, std::size_t count) {
                     return ::_read(file.get(), buffer, static_cast<unsigned>(count));
                   });
}

}  // namespace platform::media
