// paths.h -- the program forms every file path as a directory followed by a literal that
// begins with a backslash ("\step.wav"). On this system the separator is '/'. And where the
// program and the tools find their media files and the program its icon, where the user's own
// folders are, and files opened and read whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What joins a folder and a name in the paths we make for the user to see.
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Turns the backslash that joins the directory and the file name into '/'. Only the last
// backslash is the joint: one inside a directory name is part of that name and stays.
inline std::string NativePath(std::string path) {
  const std::size_t joint = path.find_last_of('\\');
  if (joint != std::string::npos && path.find('/', joint) == std::string::npos) path[joint] = '/';
  return path;
}

// The folder holding the running executable, however it was started (through PATH, a symlink
// or a relative path): /proc/self/exe where the system has it, otherwise the folder of
// `argv0`, or "." when that names none.
std::string ExecutableDir(const char* argv0);

// The folder of the media files: beside the executable when any of them is there (the build
// tree), else ../share/walkthrough from it when any is there (an installed program). When
// neither holds one, the executable's folder, so that a message names the file where it is
// looked for first.
std::string MediaDir(const char* argv0);

// The window's icon as installed, ../share/icons/hicolor/48x48/apps/ from the executable; the
// build tree holds it at the same place relative to build/bin.
std::string WindowIconPath(const char* argv0);

// The application id, which names the desktop entry and the icons, and which the window
// carries as its class so that a desktop matches it to the entry.
const char* AppId();

// The path the system's file calls take for our UTF-8 text. Every file is opened through it:
// Windows reads narrow names in its ANSI code page, so a folder named in anything but ASCII
// needs the wide form there.
inline std::filesystem::path FilePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// std::fopen of a UTF-8 path.
std::FILE* OpenFile(const std::string& utf8_path, const char* mode);

// Makes an empty file of that name only where none is (O_EXCL): false with errno set when it
// cannot, EEXIST when the name is taken.
bool CreateNewFile(const std::string& utf8_path);

// What was written to `file` flushed onto the disk (fsync; _commit on Windows), so that a
// rename after it never leaves an empty file behind a crash: false with errno set.
bool SyncFile(std::FILE* file);

// Renames `from` over `to` in one step, replacing a file there (rename; MoveFileExW on Windows,
// whose rename refuses an existing target): empty, or why not.
std::string RenameOver(const std::string& from, const std::string& to);

// This process's id, for the names of files of its own.
long ProcessId();

// A file read whole: `bytes`, or `why` not (empty when read) and `error`, "PATH: why" with
// the path as a message quotes it.
struct FileRead {
  std::vector<std::uint8_t> bytes;
  std::string why;
  std::string error;
  bool missing = false;  // no file of that name
  bool ok() const { return why.empty(); }
};

// The one way a whole file is read: a regular file only (a directory, FIFO or device is
// refused before it is opened, and the open cannot block) of at most `max_bytes`.
FileRead ReadWholeFile(const std::string& utf8_path, std::size_t max_bytes);

// An environment variable's value; nothing when unset.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();

// The user's own folders that the program reads from or writes to.
enum class UserFolder {
  kConfig,    // where programs keep their settings, each in a folder of its own
  kPictures,  // the user's pictures
};
// Where the user's folder is; "" when none is known.
using UserFolders = std::function<std::string(UserFolder)>;

// The system's: on Windows the known folders (FOLDERID_RoamingAppData, FOLDERID_Pictures);
// elsewhere the XDG rule below in the process's environment.
UserFolders SystemUserFolders();

// The XDG rule. Config: $XDG_CONFIG_HOME, else $HOME/.config. Pictures: $XDG_PICTURES_DIR,
// else XDG_PICTURES_DIR as the config folder's user-dirs.dirs sets it, else $HOME/Pictures.
// A variable counts only when it holds an absolute path, HOME too.
std::string XdgUserFolder(UserFolder folder, const Environment& environment);

// XDG_PICTURES_DIR as a user-dirs.dirs file (xdg-user-dirs' format) sets it: "$HOME/..." or an
// absolute path, the last assignment winning; "" when it sets none, or sets the home folder
// itself, which is how that file turns a folder off.
std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home);

}  // namespace platform
