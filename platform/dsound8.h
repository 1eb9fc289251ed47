// dsound8.h -- sound output: secondary buffers loaded from wave files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d8.h"

namespace platform {

inline constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr std::int32_t DSSCL_NORMAL = 1;

struct DSBUFFERDESC {
  std::uint32_t lFlags = 0;
  std::uint32_t lBufferBytes = 0;
  std::uint32_t lReserved = 0;
};

class DirectSoundSecondaryBuffer8 {
 public:
  virtual ~DirectSoundSecondaryBuffer8() = default;
  // Plays once from the current position; a call while playing leaves it undisturbed.
  virtual void Play(std::int32_t flags) = 0;
  // Attenuation in hundredths of a decibel, -10000 ... 0; needs DSBCAPS_CTRLVOLUME.
  virtual void SetVolume(std::int32_t hundredths_db) = 0;
  // Playback rate in samples per second; needs DSBCAPS_CTRLFREQUENCY.
  virtual void SetFrequency(std::int32_t samples_per_second) = 0;
};

class DirectSound8 {
 public:
  virtual ~DirectSound8() = default;
  virtual void SetCooperativeLevel(WindowHandle window, std::int32_t level) = 0;
  // Raises FailureStatus naming the path and the reason when the file cannot be used.
  virtual Handle<DirectSoundSecondaryBuffer8> CreateSoundBufferFromFile(
      const std::string& path, const DSBUFFERDESC& desc) = 0;
};

}  // namespace platform
