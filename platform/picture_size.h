// picture_size.h -- the size the picture is drawn at unless the user or a tool asks for
// another: the back buffer, the window to start, the tools' pictures.
#pragma once

#include <string>

namespace platform {

inline constexpr int kDefaultWidth = 800;
inline constexpr int kDefaultHeight = 600;

// "800x600", as the options take it and their usage shows it.
inline std::string DefaultSizeText() {
  return std::to_string(kDefaultWidth) + "x" + std::to_string(kDefaultHeight);
}

}  // namespace platform
