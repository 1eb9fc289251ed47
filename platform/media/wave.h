// wave.h -- wave files decoded to what the mixer plays: mono floats at the file's own rate.
//
// The chunks are walked and the format read here first, so that nothing is allocated for
// what a header claims and a sound longer than kMaxSoundSeconds is refused before it is
// decoded. SDL_LoadWAV decodes the samples behind that (PCM, float, A-law, mu-law and the two
// ADPCM forms); its result is turned into mono floats here.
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
