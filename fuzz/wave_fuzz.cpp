// wave_fuzz.cpp -- libFuzzer target: any bytes through the wave decoder (the chunk walk, the
// format's checks, then every sample form's decoding). A refusal is a right answer; a crash, a
// sanitizer report, a huge allocation or a sample that is not a finite number within full
// scale is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/media/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const platform::media::Sound sound =
        platform::media::DecodeWave("fuzz.wav", std::vector<std::uint8_t>(data, data + size));
    for (float v : sound.samples) {
      if (!std::isfinite(v) || v < -1.0f || v > 1.0f) __builtin_trap();
    }
  } catch (const platform::FailureStatus&) {
  }
  return 0;
}
