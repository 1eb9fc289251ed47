/*
 * Works out where the program's media, icon and user folders are, and reads files whole. The
 * installed locations derive from the executable's folder, which InstallPrefix turns into the
 * folder above it. The user folders come from an Environment lookup that the caller hands in; for
 * pictures, user-dirs.dirs may also be read through ReadWholeFile and its text passed to
 * PicturesDirFromUserDirs. An empty string stands for a user folder that is not known.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/descriptor.h"
#include "platform/printable.h"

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
    // With an error code passed in, a folder that cannot be examined counts as holding nothing
    // instead of raising an exception.
    if (std::filesystem::exists(FilePath(dir + '/' + name), unknown)) return true;
  }
  return false;
}

// The folder above the executable's, where an installed program keeps share/: "/usr" for
// "/usr/bin".
std::string InstallPrefix(const std::string& executable_dir) {
  const std::size_t slash = executable_dir.find_last_of(kSeparators);
  // A folder such as "." has no separator to cut at and becomes "./..".
  if (slash == std::string::npos) return executable_dir + "/..";
  return executable_dir.substr(0, slash);
}

bool IsAbsolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

// The value after NAME= in one line of a user-dirs.dirs file: quoted, with backslash escapes,
// or bare up to the first blank.
std::string ValueOf(std::string_view rest) {
  std::string value;
  if (!rest.empty() && rest.front() == '"') {
    // Stepping over a backslash takes the next character as it is, so an escaped quote does not
    // end the value: "a\"b" gives a"b. Without a closing quote the value runs to the end of the
    // line.
    for (std::size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value += rest[i];
    }
    return value;
  }
  return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

}  // namespace

FileRead ReadWholeFile(const std::string& utf8_path, std::size_t max_bytes) {
  FileRead read;
  read.why = ReadRegularFile(utf8_path, max_bytes, read);
  if (!read.ok()) {
    // A failed read leaves no partial bytes, so XdgUserFolder can use them without testing ok().
    read.bytes.clear();
    read.error = Printable(utf8_path) + ": " + read.why;
  }
  return read;
}

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, because a later change to the environment may invalidate getenv's pointer. A
    // variable set to nothing arrives as an empty string, not as unset.
    return std::string(value);
  };
}

#if !defined(_WIN32)  // Windows asks for its known folders (system_paths_win32.cpp)
UserFolders SystemUserFolders() {
  return [](UserFolder folder) { return XdgUserFolder(folder, ProcessEnvironment()); };
}
#endif

std::string XdgUserFolder(UserFolder folder, const Environment& environment) {
  const std::optional<std::string> home_value = environment("HOME");
  const std::string home = IsAbsolute(home_value) ? *home_value : "";
  const std::optional<std::string> config_value = environment("XDG_CONFIG_HOME");
  const std::string config = IsAbsolute(config_value) ? *config_value
                             : home.empty()           ? ""
                                                      : home + "/.config";
  if (folder == UserFolder::kConfig) return config;

  if (const std::optional<std::string> pictures = environment("XDG_PICTURES_DIR");
      IsAbsolute(pictures))
    return *pictures;
  if (!config.empty()) {
    // Missing, unreadable or not a file: as if it set nothing.
    const FileRead dirs = ReadWholeFile(config + "/user-dirs.dirs", 64 << 10);
    const std::string pictures = PicturesDirFromUserDirs(
        std::string_view(reinterpret_cast<const char*>(dirs.bytes.data()), dirs.bytes.size()),
        home);
    // Empty covers both no usable assignment and a folder turned off; either way $HOME/Pictures
    // follows.
    if (!pictures.empty()) return pictures;
  }
  return home.empty() ? "" : home + "/Pictures";
}

std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kName = "XDG_PICTURES_DIR=", kHome = "$HOME";
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Moves past the line before any continue below, or the loop would never end.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // On a blank line the search returns npos; the minimum keeps remove_prefix within the line.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with(kName)) continue;
    const std::string value = ValueOf(line.substr(kName.size()));
    std::string path;
    // A slash or nothing must follow $HOME, so "$HOMES/x" is not taken for the home folder.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      // Without a home the line is skipped and an earlier assignment stands.
      if (home.empty()) continue;
      path = home + value.substr(kHome.size());
    } else if (value.starts_with('/')) {
      path = value;
    } else {
      continue;  // the format allows nothing else
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With home "/home/u", "$HOME/" expands to "/home/u/", is trimmed to "/home/u" and gives "",
    // which also cancels an earlier assignment.
    found = path == home ? "" : path;
  }
  return found;
}

std::string MediaDir(const char* argv0) {
  const std::string beside = ExecutableDir(argv0);
  if (HoldsMedia(beside)) return beside;
  const std::string shared = InstallPrefix(beside) + "/share/walkthrough";
  return HoldsMedia(shared) ? shared : beside;
}

const char* AppId() {
  return WALKTHROUGH_APP_ID;
}

std::string WindowIconPath(const char* argv0) {
  // The macro must be a string literal, since it is joined to its neighbours at compile time.
  // Whether the icon exists is not checked here.
  return InstallPrefix(ExecutableDir(argv0)) + "/share/icons/hicolor/48x48/apps/" WALKTHROUGH_APP_ID
                                               ".png";
}

}  // namespace platform
