// wave.h -- wave files decoded to what the mixer plays: mono floats at the file's own rate.
//
// The chunks are walked and the format checked first, so that nothing is allocated for what a
// header claims and a sound longer than kMaxSoundSeconds is refused before it is decoded. PCM
// of 8 to 32 bits, 32-bit float, A-law, mu-law, IMA and Microsoft ADPCM, plain or in the
// extensible format, 1 to 8 channels (Microsoft ADPCM: 1 or 2), decode straight to mono floats:
// the same samples SDL_LoadWAV's 16 and 32-bit ones gave, channels averaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

struct Sound {
  std::int32_t rate = 0;       // samples per second
  std::vector<float> samples;  // mono, -1 ... 1; never NaN or infinite
};

// Minutes of sound; the program's own are a second.
inline constexpr std::size_t kMaxWaveFileBytes = std::size_t{64} << 20;
inline constexpr std::int64_t kMaxSoundSeconds = 600;

// Raises FailureStatus naming the path and the reason when the file is missing, unreadable,
// not a regular file, truncated, malformed, of a format not decoded, without samples, or
// longer than kMaxSoundSeconds. Samples that are NaN or infinite become silence.
Sound LoadWaveFile(const std::string& path);

// The same for bytes already read (they are released once decoded); `path` only names them.
// An allocation that fails escapes as std::bad_alloc: LoadWaveFile refuses it.
Sound DecodeWave(const std::string& path, std::vector<std::uint8_t> bytes);

}  // namespace platform::media
