// media_file.h -- reading a media file whole, with the refusal that names the file and why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

// Raises FailureStatus "cannot load <kind> <path>: <why>".
[[noreturn]] void RefuseMedia(const char* kind, const std::string& path, const std::string& why);

// The whole file, refused when it cannot be read or is larger than `max_bytes`.
std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path, long max_bytes);

inline std::uint32_t LittleEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
inline std::uint32_t LittleEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace platform::sdl
