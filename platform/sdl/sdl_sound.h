// sdl_sound.h -- DirectSound 8 on SDL's audio: sounds decoded once from wave files and mixed
// in the audio callback, each at its own volume and playback rate.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dsound8.h"

namespace platform::sdl {

inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;
inline constexpr std::int32_t DSBFREQUENCY_MIN = 100;
inline constexpr std::int32_t DSBFREQUENCY_MAX = 200000;
inline constexpr std::int32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr std::int32_t DSBPLAY_LOOPING = 1;

// Linear gain of an attenuation in hundredths of a decibel: 10^(v / 2000).
float GainOf(std::int32_t hundredths_db);

// One sound: its samples (mono floats at the file's own rate) and how it is playing. The main
// thread changes it only under the mixer's lock.
struct Voice {
  std::vector<float> samples;
  std::int32_t file_rate = 0;
  std::int32_t rate = 0;  // playback rate, samples per second
  float gain = 1.0f;
  bool playing = false;
  bool looping = false;
  double position = 0;  // in samples of the sound
};

// Adds every playing voice into `out` (interleaved, `channels` a frame) at the output rate,
// resampling linearly, each at its gain times `master` (the user's volume), and clips the sum to -1
// ... 1 (what is not a number becomes 0); a voice that reaches its end stops and goes back to its
// start.
void MixVoices(const std::vector<std::shared_ptr<Voice>>& voices, float* out, int frames,
               int channels, int output_rate, float master = 1.0f);

// A voice of the wave file's sound (see media::LoadWaveFile), stopped at its start.
std::shared_ptr<Voice> LoadWave(const std::string& path);

// The default output device, or an empty handle when no output can be opened. Where the
// output takes samples without waiting, the mixing waits instead (SoundPacer). Every sound
// plays at `master` times its own gain (none: its own gain), read as each block is mixed, so
// that the user's volume changes while a sound plays.
using MasterGain = std::shared_ptr<const std::atomic<float>>;
Handle<DirectSound8> OpenDefaultSound(MasterGain master = nullptr);

// The frames mixed for any output since the program started.
std::int64_t MixedFrames();

}  // namespace platform::sdl
