// ascii.h -- comparisons of names the program reads (key names, device names) in which
// letter case does not count. ASCII only: the names are SDL's and the program's own.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace platform
