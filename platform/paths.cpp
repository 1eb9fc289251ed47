#include "platform/paths.h"

#include <system_error>

namespace platform {
namespace {

// Windows takes either separator; elsewhere a backslash is part of a name.
#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

// The files app/init.cpp reads; make-media writes the same five.
constexpr const char* kMediaFiles[] = {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "logoff.wav",
                                       "step.wav"};

bool HoldsMedia(const std::string& dir) {
  for (const char* name : kMediaFiles) {
    std::error_code unknown;
    if (std::filesystem::exists(FilePath(dir + '/' + name), unknown)) return true;
  }
  return false;
}

// The folder above the executable's, where an installed program keeps share/: "/usr" for
// "/usr/bin".
std::string InstallPrefix(const std::string& executable_dir) {
  const std::size_t slash = executable_dir.find_last_of(kSeparators);
  if (slash == std::string::npos) return executable_dir + "/..";
  return executable_dir.substr(0, slash);
}

}  // namespace

std::string MediaDir(const char* argv0) {
  const std::string beside = ExecutableDir(argv0);
  if (HoldsMedia(beside)) return beside;
  const std::string shared = InstallPrefix(beside) + "/share/walkthrough";
  return HoldsMedia(shared) ? shared : beside;
}

std::string WindowIconPath(const char* argv0) {
  return InstallPrefix(ExecutableDir(argv0)) + "/share/icons/hicolor/48x48/apps/" WALKTHROUGH_APP_ID
                                               ".png";
}

}  // namespace platform
