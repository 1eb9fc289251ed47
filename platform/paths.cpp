#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// The files app/init.cpp reads; make-media writes the same five.
constexpr const char* kMediaFiles[] = {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "logoff.wav",
                                       "step.wav"};

bool HoldsMedia(const std::string& dir) {
  for (const char* name : kMediaFiles) {
    struct stat status {};
    if (stat((dir + '/' + name).c_str(), &status) == 0) return true;
  }
  return false;
}

// The folder above the executable's, where an installed program keeps share/: "/usr" for
// "/usr/bin".
std::string InstallPrefix(const std::string& executable_dir) {
  const std::size_t slash = executable_dir.find_last_of('/');
  if (slash == std::string::npos) return executable_dir + "/..";
  return executable_dir.substr(0, slash);
}

}  // namespace

std::string ExecutableDir(const char* argv0) {
  std::string path;
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
    path.assign(buffer.data(), static_cast<std::size_t>(length));
  } else if (argv0) {
    path = argv0;
  }
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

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
