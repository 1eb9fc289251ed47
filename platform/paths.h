// paths.h -- the program forms every file path as a directory followed by a literal that
// begins with a backslash ("\step.wav"). On this system the separator is '/'.
#pragma once

#include <string>

namespace platform {

// Turns the backslash that joins the directory and the file name into '/'. Only the last
// backslash is the joint: one inside a directory name is part of that name and stays.
inline std::string NativePath(std::string path) {
  const std::size_t joint = path.find_last_of('\\');
  if (joint != std::string::npos && path.find('/', joint) == std::string::npos) path[joint] = '/';
  return path;
}

}  // namespace platform
