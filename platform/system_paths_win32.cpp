// Windows: the executable's own path from the system, in UTF-8, cut at either separator; files
// opened by their wide names.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <vector>

#include "platform/paths.h"

namespace platform {

std::string ExecutableDir(const char* argv0) {
  std::string path;
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // The call returns 0 on failure and the full buffer size when the path was cut short; in both
  // cases argv0 is used instead.
  if (length > 0 && length < buffer.size()) {
    const std::u8string utf8 =
        std::filesystem::path(std::wstring(buffer.data(), length)).u8string();
    path.assign(utf8.begin(), utf8.end());
  } else if (argv0) {
    path = argv0;
  }
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  // A separator in first place is kept, since the part before it would be empty. "C:\app\prog.exe"
  // gives "C:\app".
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

}  // namespace platform
