#include "platform/sdl/sdl_sound.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/media/wave.h"
#include "platform/paths.h"
#include "platform/sdl/sound_pacer.h"

namespace platform::sdl {
namespace {

constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);

#if defined(__linux__)
// Its parameters must match ALSA's handler type, varargs included, since the library calls it
// through that pointer.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// Where there is no sound output, ALSA's library prints eight lines of its configuration's
// failures on stderr while SDL probes it, before our one message says the same. The library
// is loaded here, before SDL loads it (SDL's dlopen then gets this same copy), and told to
// keep its messages; it stays loaded so that the handler stays in place.
void SilenceAlsaMessages() {
#if defined(__linux__)
  // A static initialiser, so the library is loaded and the handler set only once, however often
  // sound is opened.
  static const bool silenced = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return false;  // no ALSA here: nothing will print
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set_handler != nullptr && set_handler(&IgnoreAlsaMessage) == 0;
  }();
  (void)silenced;
#endif
}

std::atomic<std::int64_t> mixed_frames{0};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The one output device and the voices it mixes. The voices have a lock of their own: the
// callback may sleep while SDL holds the device's, and the main thread must not wait on that.
class Mixer {
 public:
  static std::shared_ptr<Mixer> Open(MasterGain master) {
    SilenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::cerr << "walkthrough: no sound output: " << SDL_GetError() << '\n';
      return nullptr;
    }
    auto mixer = std::shared_ptr<Mixer>(new Mixer);
    mixer->master_ = std::move(master);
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
    mixer->pacer_.emplace(mixer->output_.samples, mixer->output_.freq);
    SDL_PauseAudioDevice(mixer->device_, 0);
    return mixer;
  }
  ~Mixer() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Add(std::shared_ptr<Voice> voice) {
    const std::lock_guard lock(voices_lock_);
    voices_.push_back(std::move(voice));
  }
  template <class Change>
  void Locked(Change&& change) {
    const std::lock_guard lock(voices_lock_);
    change();
  }

 private:
  Mixer() = default;
  static void Callback(void* userdata, Uint8* stream, int bytes) {
    auto* self = static_cast<Mixer*>(userdata);
    auto* out = reinterpret_cast<float*>(stream);
    const int channels = self->output_.channels;
    const int frames = static_cast<int>(bytes / sizeof(float) / channels);
    if (self->pacer_) {
      if (const std::int64_t wait = self->pacer_->Wait(NowNs()); wait > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    std::fill(out, out + bytes / sizeof(float), 0.0f);
    {
      const std::lock_guard lock(self->voices_lock_);
      const float master = self->master_ ? self->master_->load(std::memory_order_relaxed) : 1.0f;
      MixVoices(self->voices_, out, frames, channels, self->output_.freq, master);
    }
    mixed_frames.fetch_add(frames, std::memory_order_relaxed);
    if (self->pacer_) self->pacer_->Returned(NowNs());
  }
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec output_{};
  // Set before the device is unpaused, and only the callback uses it from then on.
  std::optional<SoundPacer> pacer_;
  std::mutex voices_lock_;
  MasterGain master_;
  std::vector<std::shared_ptr<Voice>> voices_;
};

// A control over one voice in the mixer. It shares ownership of the mixer, so the audio device
// stays open as long as a buffer exists.
class SdlSoundBuffer : public DirectSoundSecondaryBuffer8 {
 public:
  SdlSoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<Voice> voice, std::uint32_t flags)
      : mixer_(std::move(mixer)), voice_(std::move(voice)), flags_(flags) {}
  void Play(std::int32_t flags) override {
    mixer_->Locked([&] {
      // Replaced on every call, so playing again without the flag lets a looping voice run to its
      // end and stop.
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
    // DSBFREQUENCY_ORIGINAL is 0, which lies outside the allowed range and so needs its own test
    // above; here it restores the file's own rate.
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
    // Decoded before the lock is taken, so reading a file does not hold up the callback.
    auto voice = LoadWave(NativePath(path));
    mixer_->Add(voice);
    return MakeHandle<SdlSoundBuffer>(mixer_, std::move(voice), desc.lFlags);
  }

 private:
  std::shared_ptr<Mixer> mixer_;
};

// A sample that is not a number would poison its neighbours through the interpolation.
float Audible(float sample) {
  return std::isfinite(sample) ? sample : 0.0f;
}

}  // namespace

// 0 gives 1, -2000 (20 dB down) gives 0.1, and -10000 gives exactly 0 instead of the formula's
// 0.00001.
float GainOf(std::int32_t hundredths_db) {
  if (hundredths_db <= DSBVOLUME_MIN) return 0.0f;  // the bottom of the scale is silence
  return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

void MixVoices(const std::vector<std::shared_ptr<Voice>>& voices, float* out, int frames,
               int channels, int output_rate, float master) {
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
      const float here = Audible(voice.samples[i]);
      const float next = i + 1 < voice.samples.size() ? Audible(voice.samples[i + 1]) : 0.0f;
      const float sample = (here + (next - here) * frac) * (voice.gain * master);
      for (int c = 0; c < channels; ++c) out[frame * channels + c] += sample;
      voice.position += step;
    }
    if (voice.position >= count && !voice.looping) {
      voice.position = 0;
      voice.playing = false;
    }
  }
  // Whatever the voices hold, the output stays a finite signal within full scale.
  for (float* v = out; v != out + static_cast<std::ptrdiff_t>(frames) * channels; ++v) {
    *v = std::isfinite(*v) ? std::clamp(*v, -1.0f, 1.0f) : 0.0f;
  }
}

std::shared_ptr<Voice> LoadWave(const std::string& path) {
  media::Sound sound = media::LoadWaveFile(path);
  auto voice = std::make_shared<Voice>();
  voice->samples = std::move(sound.samples);
  // Both start at the file's rate; `file_rate` is kept so that SetFrequency can return to it.
  voice->file_rate = voice->rate = sound.rate;
  return voice;
}

std::int64_t MixedFrames() {
  return mixed_frames.load(std::memory_order_relaxed);
}

Handle<DirectSound8> OpenDefaultSound(MasterGain master) {
  auto mixer = Mixer::Open(std::move(master));
  if (!mixer) return {};
  return MakeHandle<SdlDirectSound>(std::move(mixer));
}

}  // namespace platform::sdl
