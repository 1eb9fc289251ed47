// Windows: the executable's own path from the system, in UTF-8, cut at either separator; the
// user's known folders; files opened and read by their wide names, so that a UTF-8 path names
// the file whatever the ANSI code page. No FIFO can take a file's place here, and a device is
// refused by its type before it is read.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/descriptor.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string Utf8(const std::wstring& wide) {
  const std::u8string utf8 = std::filesystem::path(wide).u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string KindOfFile(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a directory";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
  return "a special file";
}

std::string KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* wide = nullptr;
  std::string folder;
  // The path even when the folder is not there yet: screenshots make theirs.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &wide))) folder = Utf8(wide);
  CoTaskMemFree(wide);
  return folder;
}

}  // namespace

std::string ReadRegularFile(const std::string& path, std::size_t max_bytes, FileRead& read) {
  const std::filesystem::path name = FilePath(path);
  struct _stat64 status {};
  if (::_wstat64(name.c_str(), &status) != 0) {
    read.missing = errno == ENOENT;
    return std::strerror(errno);
  }
  if ((status.st_mode & _S_IFMT) != _S_IFREG)
    return "it is " + KindOfFile(status.st_mode) + ", not a regular file";
  Descriptor file(::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.get() < 0) return std::strerror(errno);
  if (::_fstat64(file.get(), &status) != 0) return std::strerror(errno);
  if ((status.st_mode & _S_IFMT) != _S_IFREG)
    return "it is " + KindOfFile(status.st_mode) + ", not a regular file";
  return ReadWhole(
      static_cast<std::uint64_t>(status.st_size), max_bytes,
      [&](std::uint8_t* buffer, std::size_t count) {
        return ::_read(file.get(), buffer, static_cast<unsigned>(count));
      },
      read.bytes);
}

UserFolders SystemUserFolders() {
  return [](UserFolder folder) {
    return KnownFolder(folder == UserFolder::kConfig ? FOLDERID_RoamingAppData : FOLDERID_Pictures);
  };
}

std::string ExecutableDir(const char* argv0) {
  std::string path;
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length > 0 && length < buffer.size()) {
    path = Utf8(std::wstring(buffer.data(), length));
  } else if (argv0) {
    path = argv0;
  }
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

std::FILE* OpenFile(const std::string& utf8_path, const char* mode) {
  // Widening char by char is enough for the ASCII letters of a mode such as "rb".
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(FilePath(utf8_path).c_str(), wide_mode.c_str());
}

bool CreateNewFile(const std::string& utf8_path) {
  // With _O_EXCL an existing file makes the call fail and stays untouched; a new one is left empty
  // and closed.
  const int fd =
      _wopen(FilePath(utf8_path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

bool SyncFile(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

std::string RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(FilePath(from).c_str(), FilePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return "";
  return std::system_category().message(static_cast<int>(GetLastError()));
}

long ProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

}  // namespace platform
