// paths.h -- the program forms every file path as a directory followed by a literal that
// begins with a backslash ("\step.wav"). On this system the separator is '/'. And where the
// program and the tools find their media files and the program its icon.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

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

}  // namespace platform
