// media_file.h -- reading a media file whole: only a regular file, opened so that nothing can
// block, within a size cap, and refused with a message that names the file and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

// Raises FailureStatus "cannot load <kind> <path>: <why>".
[[noreturn]] void RefuseMedia(const char* kind, const std::string& path, const std::string& why);

// The whole file. Refused when it is missing, unreadable, not a regular file (a directory, a
// FIFO, a device) or larger than `max_bytes`.
std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path,
                                        std::size_t max_bytes);

// Little-endian fields; the caller has checked that they lie inside `b`.
inline std::uint32_t LittleEndian16(const std::uint8_t* b) {
  return b[0] | (b[1] << 8);
}
inline std::uint32_t LittleEndian32(const std::uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
}

}  // namespace platform::media
