#include "platform/sdl/sdl_sound.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>

#include "platform/paths.h"
#include "platform/sdl/media_file.h"

namespace platform::sdl {
namespace {

constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr long kMaxWaveBytes = 64L << 20;  // minutes of sound; the program's are a second

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  RefuseMedia("sound", path, why);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return LittleEndian32(b, at);
}

// SDL_LoadWAV allocates what the data chunk claims, so the chunks are walked here first.
void CheckChunks(const std::string& path, const std::vector<std::uint8_t>& b) {
  if (b.size() < 12) Refuse(path, "truncated: too short for a RIFF header");
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    Refuse(path, "not a wave file (no RIFF WAVE header)");
  }
  bool fmt = false, data = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint64_t size = U32(b, at + 4);
    const bool is_fmt = std::memcmp(b.data() + at, "fmt ", 4) == 0;
    const bool is_data = std::memcmp(b.data() + at, "data", 4) == 0;
    if (at + 8 + size > b.size()) {
      Refuse(path, "truncated: a chunk claims " + std::to_string(size) + " bytes, the file holds " +
                       std::to_string(b.size() - at - 8));
    }
    if (is_fmt && size < 16) Refuse(path, "malformed: format chunk too short");
    fmt |= is_fmt;
    data |= is_data;
    at += 8 + size + (size & 1);
  }
  if (!fmt) Refuse(path, "malformed: no format chunk");
  if (!data) Refuse(path, "malformed: no data chunk");
}

// The one output device and the voices it mixes.
class Mixer {
 public:
  static std::shared_ptr<Mixer> Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::cerr << "walkthrough: no sound output: " << SDL_GetError() << '\n';
      return nullptr;
    }
    auto mixer = std::shared_ptr<Mixer>(new Mixer);
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 12 ms: a step sounds when the key goes down
    want.callback = &Mixer::Callback;
    want.userdata = mixer.get();
    mixer->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &mixer->output_,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (mixer->device_ == 0) {
      std::cerr << "walkthrough: no sound output: " << SDL_GetError() << '\n';
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    SDL_PauseAudioDevice(mixer->device_, 0);
    return mixer;
  }
  ~Mixer() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Add(std::shared_ptr<Voice> voice) {
    SDL_LockAudioDevice(device_);
    voices_.push_back(std::move(voice));
    SDL_UnlockAudioDevice(device_);
  }
  template <class Change>
  void Locked(Change&& change) {
    SDL_LockAudioDevice(device_);
    change();
    SDL_UnlockAudioDevice(device_);
  }

 private:
  Mixer() = default;
  static void Callback(void* userdata, Uint8* stream, int bytes) {
    auto* self = static_cast<Mixer*>(userdata);
    auto* out = reinterpret_cast<float*>(stream);
    const int channels = self->output_.channels;
    std::fill(out, out + bytes / sizeof(float), 0.0f);
    MixVoices(self->voices_, out, static_cast<int>(bytes / sizeof(float) / channels), channels,
              self->output_.freq);
  }
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec output_{};
  std::vector<std::shared_ptr<Voice>> voices_;
};

class SdlSoundBuffer : public DirectSoundSecondaryBuffer8 {
 public:
  SdlSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice, std::uint32_t flags)
      : mixer_(std::move(mixer)), voice_(std::move(voice)), flags_(flags) {}
  void Play(std::int32_t flags) override {
    mixer_->Locked([&] {
      voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
      voice_->playing = true;  // from where it stands; already playing: undisturbed
    });
  }
  void SetVolume(std::int32_t hundredths_db) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME))
      throw FailureStatus(DSERR_CONTROLUNAVAIL, "SetVolume: the buffer has no volume control");
    if (hundredths_db < DSBVOLUME_MIN || hundredths_db > DSBVOLUME_MAX) {
      throw FailureStatus(DSERR_INVALIDPARAM, "SetVolume: " + std::to_string(hundredths_db) +
                                                  " is outside -10000 ... 0");
    }
    mixer_->Locked([&] { voice_->gain = GainOf(hundredths_db); });
  }
  void SetFrequency(std::int32_t samples_per_second) override {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY))
      throw FailureStatus(DSERR_CONTROLUNAVAIL,
                          "SetFrequency: the buffer has no frequency control");
    if (samples_per_second != DSBFREQUENCY_ORIGINAL &&
        (samples_per_second < DSBFREQUENCY_MIN || samples_per_second > DSBFREQUENCY_MAX)) {
      throw FailureStatus(
          DSERR_INVALIDPARAM,
          "SetFrequency: " + std::to_string(samples_per_second) + " is outside 100 ... 200000");
    }
    mixer_->Locked([&] {
      voice_->rate =
          samples_per_second == DSBFREQUENCY_ORIGINAL ? voice_->file_rate : samples_per_second;
    });
  }

 private:
  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<Voice> voice_;
  std::uint32_t flags_;
};

class SdlDirectSound : public DirectSound8 {
 public:
  explicit SdlDirectSound(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}
  void SetCooperativeLevel(WindowHandle, std::int32_t) override {}
  Handle<DirectSoundSecondaryBuffer8> CreateSoundBufferFromFile(const std::string& path,
                                                                const DSBUFFERDESC& desc) override {
    auto voice = LoadWave(NativePath(path));
    mixer_->Add(voice);
    return MakeHandle<SdlSoundBuffer>(mixer_, std::move(voice), desc.lFlags);
  }

 private:
  std::shared_ptr<Mixer> mixer_;
};

}  // namespace

float GainOf(std::int32_t hundredths_db) {
  if (hundredths_db <= DSBVOLUME_MIN) return 0.0f;  // the bottom of the scale is silence
  return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

void MixVoices(const std::vector<std::shared_ptr<Voice>>& voices, float* out, int frames,
               int channels, int output_rate) {
  for (const auto& voice_ptr : voices) {
    Voice& voice = *voice_ptr;
    if (!voice.playing || voice.samples.empty()) continue;
    const double step = static_cast<double>(voice.rate) / output_rate;
    const auto count = static_cast<double>(voice.samples.size());
    for (int frame = 0; frame < frames; ++frame) {
      if (voice.position >= count) {
        voice.position = 0;
        if (!voice.looping) {
          voice.playing = false;
          break;
        }
      }
      const auto i = static_cast<std::size_t>(voice.position);
      const float frac = static_cast<float>(voice.position - static_cast<double>(i));
      const float next = i + 1 < voice.samples.size() ? voice.samples[i + 1] : 0.0f;
      const float sample = (voice.samples[i] + (next - voice.samples[i]) * frac) * voice.gain;
      for (int c = 0; c < channels; ++c) out[frame * channels + c] += sample;
      voice.position += step;
    }
    if (voice.position >= count && !voice.looping) {
      voice.position = 0;
      voice.playing = false;
    }
  }
}

std::shared_ptr<Voice> LoadWave(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadMediaFile("sound", path, kMaxWaveBytes);
  CheckChunks(path, bytes);
  SDL_AudioSpec format{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr || SDL_LoadWAV_RW(stream, 1, &format, &data, &length) == nullptr) {
    Refuse(path, std::string("malformed: ") + SDL_GetError());
  }
  std::unique_ptr<Uint8, void (*)(Uint8*)> owned(data, [](Uint8* p) { SDL_FreeWAV(p); });
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, 1,
                        format.freq) < 0) {
    Refuse(path, std::string("cannot convert: ") + SDL_GetError());
  }
  std::vector<Uint8> work(static_cast<std::size_t>(length) *
                          static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(work.data(), data, length);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
    Refuse(path, std::string("cannot convert: ") + SDL_GetError());
  const std::size_t converted = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  auto voice = std::make_shared<Voice>();
  voice->samples.resize(converted / sizeof(float));
  std::memcpy(voice->samples.data(), work.data(), voice->samples.size() * sizeof(float));
  voice->file_rate = voice->rate = format.freq;
  return voice;
}

Handle<DirectSound8> OpenDefaultSound() {
  auto mixer = Mixer::Open();
  if (!mixer) return {};
  return MakeHandle<SdlDirectSound>(std::move(mixer));
}

}  // namespace platform::sdl
