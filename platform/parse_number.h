// parse_number.h -- numbers read from text that people write (command lines, scripts, the
// configuration file): the whole text or nothing, and within a range.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace platform {

// A whole decimal number, all of `text`, within [low, high].
template <class Whole>
bool ParseWhole(const std::string& text, std::type_identity_t<Whole> low,
                std::type_identity_t<Whole> high, Whole& value) {
  const char* end = text.data() + text.size();
  Whole read{};
  const auto [last, failure] = std::from_chars(text.data(), end, read);
  if (failure != std::errc{} || last != end || read < low || read > high) return false;
  value = read;
  return true;
}

// A finite decimal number, all of `text`, within [low, high].
inline bool ParseNumber(const std::string& text, double low, double high, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(read) || read < low || read > high) return false;
  value = read;
  return true;
}

// A picture's size "WxH", each side a whole number from 1 to 4096.
inline bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), 1, 4096, w) ||
      !ParseWhole(text.substr(x + 1), 1, 4096, h))
    return false;
  width = w;
  height = h;
  return true;
}

}  // namespace platform
