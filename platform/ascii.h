// ascii.h -- the plain text the program reads (key names, device names, the configuration
// file's lines): comparisons in which letter case does not count, and trimming. ASCII only:
// the names are SDL's and the program's own.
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

// `text` without the `blanks` at either end.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace platform
