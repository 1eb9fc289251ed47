// little_endian.h -- the little-endian integers bitmap and wave files store: read from bytes
// by the decoders, appended to a buffer by the media generator and the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::media {

// The caller has checked that the field lies inside its buffer.
inline std::uint32_t LittleEndian16(const std::uint8_t* b) {
  return b[0] | (b[1] << 8);
}
inline std::uint32_t LittleEndian32(const std::uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
}

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace platform::media

// The generator and the tests that build files write them unqualified.
using platform::media::Put16;
using platform::media::Put32;
