// The SDL platform's sounds through SDL's own audio path: its disk driver records what the
// mixer hands the output, and the recording is read back once the device is closed.
#include "platform/sdl/sdl_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "environment.h"
#include "platform/media/little_endian.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/sound_pacer.h"
#include "platform/soft/soft_graphics.h"
#include "temp_file.h"

namespace {

using Buffer = platform::DirectSoundSecondaryBuffer8;

// What the mixer asks for, and the disk driver takes as asked: floats, two channels.
constexpr int kOutputRate = 44100;
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
// How far what has been mixed can run ahead of the file's size: a callback's buffer waiting
// to be written and the writer's own buffer (a file system block). Generously.
constexpr std::uintmax_t kLagBytes = 512 * 1024;
constexpr double kStepGain = 0.31623;  // -10 dB

// A mono wave of 32-bit float samples: what the test hears back is what it wrote.
std::vector<std::uint8_t> FloatWave(std::uint32_t rate, const std::vector<float>& samples) {
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  Put32(b, static_cast<std::uint32_t>(36 + samples.size() * 4));
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  Put16(b, 3);  // IEEE float
  Put16(b, 1);
  Put32(b, rate);
  Put32(b, rate * 4);
  Put16(b, 4);
  Put16(b, 32);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, static_cast<std::uint32_t>(samples.size() * 4));
  for (float f : samples) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(b, bits);
  }
  return b;
}

constexpr double kToneHz = 441;
constexpr double kToneAmplitude = 0.5;

// Half a sample off its zero crossings, so that no sample is silent and the sound's first and
// last frames are found where they are.
std::vector<float> Tone(int rate, int samples) {
  std::vector<float> s(static_cast<std::size_t>(samples));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<float>(kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz *
                                                        (static_cast<double>(i) + 0.5) / rate));
  }
  return s;
}

// Frames [begin, end) of the recording.
struct Stretch {
  std::size_t begin = 0, end = 0;
};

// The stretches of sound, apart where at least a callback's worth of silence parts them.
std::vector<Stretch> SoundsIn(const std::vector<float>& mono) {
  constexpr std::size_t kGap = 512;
  std::vector<Stretch> stretches;
  for (std::size_t k = 0; k < mono.size(); ++k) {
    if (mono[k] == 0.0f) continue;
    if (stretches.empty() || k - stretches.back().end >= kGap) stretches.push_back({k, k});
    stretches.back().end = k + 1;
  }
  return stretches;
}

struct Heard {
  std::size_t frames = 0;
  double hz = 0;
  double rms = 0;
};

Heard Measure(const std::vector<float>& mono, Stretch stretch) {
  Heard heard;
  heard.frames = stretch.end - stretch.begin;
  double sum = 0;
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t k = stretch.begin; k < stretch.end; ++k) {
    sum += double{mono[k]} * mono[k];
    if (k > stretch.begin && (mono[k - 1] < 0) != (mono[k] < 0)) {
      if (crossings++ == 0) first = k;
      last = k;
    }
  }
  heard.rms = std::sqrt(sum / static_cast<double>(heard.frames));
  if (crossings > 1) {
    heard.hz = (crossings - 1) / 2.0 * kOutputRate / static_cast<double>(last - first);
  }
  return heard;
}

// The program's sound objects on SDL's disk driver, recording into the test's own file.
class RecordedSound : public ::testing::Test {
 protected:
  void SetUp() override {
    // Suite and test: ctest runs each test in its own process, in parallel, and two suites may
    // hold tests of the same name.
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = std::string(test.test_suite_name()) + "." + test.name() + "-";
    recording_ = ::testing::TempDir() + prefix_ + "output.raw";
    std::error_code ignored;
    std::filesystem::remove(recording_, ignored);
    std::vector<std::pair<const char*, std::string>> settings = {{"SDL_AUDIODRIVER", "disk"},
                                                                 {"SDL_DISKAUDIOFILE", recording_}};
#if !defined(_WIN32)
    // A millisecond between callbacks: about ten times as fast as the sound plays, and the
    // file loses nothing to the speed. On Windows SDL reads both variables into one buffer of
    // its own, and the delay's value would become the file's name: there it plays in time.
    settings.emplace_back("SDL_DISKAUDIODELAY", "1");
#endif
    for (const auto& [name, value] : settings) {
      const char* was = std::getenv(name);
      saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
      testing_support::SetEnv(name, value);
    }
    system_.SetVolume(static_cast<float>(Volume()));
    dx_ = system_.CreateDirectX8();
    sound_ = dx_->DirectSoundCreate("");
    ASSERT_TRUE(sound_) << "SDL's disk audio driver did not open";
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    sound_->SetCooperativeLevel(system_.hWnd(), platform::DSSCL_NORMAL);
  }

  void TearDown() override {
    Close();
    for (const auto& [name, value] : saved_) {
      if (value) {
        testing_support::SetEnv(name, *value);
      } else {
        testing_support::UnsetEnv(name);
      }
    }
  }

  void ExpectChimeThenStep() {
    struct Sound {
      const char* what;
      bool step;
      int file_rate;
      int samples;
      int played_rate;
      double gain;
      Buffer* buffer;
    };
    Sound sounds[] = {
        {"the start chime", false, 22050, 4410, 22050, 1.0, nullptr},
        {"the step", true, 11025, 1885, 7540, kStepGain, nullptr},  // at 7540: a quarter second
    };
    for (Sound& s : sounds) {
      const auto wave = FloatWave(s.file_rate, Tone(s.file_rate, s.samples));
      s.buffer =
          s.step ? &StepSound(Write("step.wav", wave)) : &StartSound(Write("logoff.wav", wave));
    }
    // One after the other, each played out before the next starts.
    for (const Sound& s : sounds) {
      s.buffer->Play(0);
      const double frames = std::ceil(double{kOutputRate} * s.samples / s.played_rate);
      ASSERT_TRUE(RecordMore(static_cast<std::uintmax_t>(frames) * kFrameBytes))
          << s.what << ": the recording stopped growing";
    }
    const std::vector<float> mono = StopAndRead();

    const std::vector<Stretch> stretches = SoundsIn(mono);
    ASSERT_EQ(stretches.size(), 2u) << "the chime and the step, apart";
    const Heard heard[] = {Measure(mono, stretches[0]), Measure(mono, stretches[1])};
    for (int i = 0; i < 2; ++i) {
      const Sound& s = sounds[i];
      const double seconds = static_cast<double>(s.samples) / s.played_rate;
      EXPECT_NEAR(static_cast<double>(heard[i].frames), seconds * kOutputRate, 2)
          << s.what << " should last " << seconds << " s at " << s.played_rate << " a second";
      const double hz = kToneHz * s.played_rate / s.file_rate;  // the file's tone, resampled
      EXPECT_NEAR(heard[i].hz, hz, hz * 0.01) << s.what << "'s tone";
      const double rms = kToneAmplitude / std::sqrt(2.0) * s.gain * Volume();
      EXPECT_NEAR(heard[i].rms, rms, rms * 0.02) << s.what << "'s level";
    }
    EXPECT_NEAR(heard[1].rms / heard[0].rms, kStepGain, 0.01) << "the step against the chime";
  }

  // The user's volume the output opens at.
  virtual double Volume() const {
    return 1.0;
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return testing_support::WriteTempFile(prefix_ + name, bytes);
  }

  // As the program makes them: the start sound with no controls, the step with both, at
  // -10 dB and 7540 samples a second. The fixture holds them: each holds the device open.
  Buffer& StartSound(const std::string& path) {
    buffers_.push_back(sound_->CreateSoundBufferFromFile(path, platform::DSBUFFERDESC{}));
    return *buffers_.back();
  }
  Buffer& StepSound(const std::string& path) {
    platform::DSBUFFERDESC desc{};
    desc.lFlags = platform::DSBCAPS_CTRLVOLUME | platform::DSBCAPS_CTRLFREQUENCY;
    buffers_.push_back(sound_->CreateSoundBufferFromFile(path, desc));
    buffers_.back()->SetVolume(-1000);
    buffers_.back()->SetFrequency(7540);
    return *buffers_.back();
  }

  std::uintmax_t RecordedBytes() const {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(recording_, error);
    return error ? 0 : bytes;
  }

  // Waits until the recording has grown by the lag and `bytes` more: whatever a Play before
  // the call set going is then in it, `bytes` of output past its start.
  [[nodiscard]] bool RecordMore(std::uintmax_t bytes) const {
    const std::uintmax_t until = RecordedBytes() + kLagBytes + bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (RecordedBytes() < until) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Closes the device, which writes out the rest, and returns the left channel; the right
  // must be the same.
  std::vector<float> StopAndRead() {
    Close();
    // Else the file would still be growing as it is read.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the output is still open";
    std::ifstream file(recording_, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    std::vector<float> mono(frames.size() / 2);
    std::size_t apart = 0;
    for (std::size_t k = 0; k < mono.size(); ++k) {
      mono[k] = frames[2 * k];
      apart += frames[2 * k + 1] != frames[2 * k];
    }
    EXPECT_EQ(apart, 0u) << "frames whose channels differ";
    return mono;
  }

 private:
  void Close() {
    buffers_.clear();
    sound_.Release();
    dx_.Release();
  }

  platform::sdl::SdlSystem system_{std::make_shared<platform::soft::SoftGraphics>()};
  platform::Handle<platform::DirectX8> dx_;
  platform::Handle<platform::DirectSound8> sound_;
  std::vector<platform::Handle<Buffer>> buffers_;
  std::string prefix_, recording_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The start chime at its file's rate and full volume, then a step at 7540 samples a second
// and -10 dB, heard as the output's length, pitch and level of each.
TEST_F(RecordedSound, TheChimeAndTheStepPlayAtTheirRatesAndLevels) {
  ExpectChimeThenStep();
}

// The user's volume scales both, the step still 10 dB below the chime.
class RecordedSoundAtVolume : public RecordedSound {
 protected:
  double Volume() const override { return 0.4; }
};
TEST_F(RecordedSoundAtVolume, TheChimeAndTheStepPlayAtTheUsersVolume) {
  ExpectChimeThenStep();
}

// The program plays the step on every frame of a walk: a Play while it plays must leave it
// going from where it is. A minute of rising ramp, at the step's settings, played again well
// into it, is heard rising all through, with no fall back to its start.
TEST_F(RecordedSound, PlayWhilePlayingLeavesThePlaybackWhereItIs) {
  constexpr std::size_t kSamples = 7540 * 60;
  std::vector<float> ramp(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) {
    ramp[i] = static_cast<float>(0.1 + 0.8 * static_cast<double>(i) / kSamples);
  }
  Buffer& step = StepSound(Write("ramp.wav", FloatWave(11025, ramp)));
  step.Play(0);
  // Well into the ramp: it has played at least kLagBytes of output by then.
  ASSERT_TRUE(RecordMore(kLagBytes)) << "the recording stopped growing";
  step.Play(0);
  ASSERT_TRUE(RecordMore(kLagBytes)) << "the recording stopped growing";
  const std::vector<float> mono = StopAndRead();

  const std::vector<Stretch> stretches = SoundsIn(mono);
  ASSERT_EQ(stretches.size(), 1u) << "one playback of the ramp";
  const Stretch stretch = stretches[0];
  EXPECT_NEAR(mono[stretch.begin], 0.1 * kStepGain, 1e-4) << "the ramp starts at its start";
  std::size_t falls = 0, first_fall = 0;
  for (std::size_t k = stretch.begin + 1; k < stretch.end; ++k) {
    if (mono[k] < mono[k - 1] && falls++ == 0) first_fall = k;
  }
  EXPECT_EQ(falls, 0u) << "the ramp falls " << falls << " times, first at frame "
                       << first_fall - stretch.begin << " of its playback, from "
                       << mono[first_fall - 1] << " to " << mono[first_fall];
  EXPECT_GT(stretch.end - stretch.begin, 2 * kLagBytes / kFrameBytes)
      << "the recording covers both Plays";
}

// The audio callback's pacing against outputs of every kind, on a clock of the test's: the
// callback sleeps what the pacer says, mixes for kMixNs, and the output then takes its buffer
// in the time it takes (0: at once, as ALSA's null device does; a device that keeps its
// period waits the rest of it).
constexpr std::int64_t kMixNs = 20'000;
TEST(SoundPacer, WaitsOnlyForAnOutputThatTakesSamplesWithoutWaiting) {
  using platform::sdl::SoundPacer;
  constexpr int kFrames = 512;
  const std::int64_t period = SoundPacer(kFrames, kOutputRate).period_ns();
  struct Output {
    const char* what;
    std::int64_t (*takes)(int callback, std::int64_t period);  // ns, after the callback
    int callbacks;
    bool waited_for;  // whether the pacer ever sleeps
  };
  const Output outputs[] = {
      {"a sink that takes everything at once", [](int, std::int64_t) -> std::int64_t { return 0; },
       20000, true},
      {"a device that waits a period", [](int, std::int64_t p) { return p - kMixNs; }, 20000,
       false},
      {"a device whose clock runs 0.1% fast",
       [](int, std::int64_t p) { return p - p / 1000 - kMixNs; }, 200000, false},
      {"SDL's disk driver, a millisecond a buffer",
       [](int, std::int64_t) -> std::int64_t { return 1'000'000; }, 20000, false},
      {"a device that fills its buffer of 4 at once",
       [](int i, std::int64_t p) { return i < 4 ? 0 : p - kMixNs; }, 20000, false},
      // An hour's drift ahead, then an underrun's refill: no long sleep at that moment.
      {"a fast device that then takes 3 at once",
       [](int i, std::int64_t p) { return i % 100000 < 99997 ? p - p / 1000 - kMixNs : 0; }, 200000,
       false},
      {"a sink that stalls for 2 s once",
       [](int i, std::int64_t) -> std::int64_t { return i == 5000 ? 2'000'000'000 : 0; }, 20000,
       true},
  };
  for (const Output& output : outputs) {
    SoundPacer pacer(kFrames, kOutputRate);
    std::int64_t now = 1'000'000'000, slept = 0, most_ahead = 0, longest_sleep = 0;
    std::int64_t clock_start = now, handed = 0;
    for (int i = 0; i < output.callbacks; ++i) {
      const std::int64_t wait = pacer.Wait(now);
      ASSERT_GE(wait, 0) << output.what;
      slept += wait;
      longest_sleep = std::max(longest_sleep, wait);
      now += wait + kMixNs;
      pacer.Returned(now);
      handed += period;
      // What is ahead of the clock, counted from the last time the output fell behind.
      if (clock_start + handed < now) clock_start = now - handed;
      most_ahead = std::max(most_ahead, clock_start + handed - now);
      now += output.takes(i, period);
    }
    if (output.waited_for) {
      EXPECT_GT(slept, 0) << output.what;
      EXPECT_LE(most_ahead, SoundPacer::kLeadNs + 2 * period)
          << output.what << ": the mixing ran ahead of the output's rate";
      EXPECT_LE(longest_sleep, 2 * period) << output.what << ": a burst, then a long sleep";
    } else {
      EXPECT_EQ(slept, 0) << output.what << ": waited for an output that waits itself";
    }
  }
}

#if defined(__linux__) && !defined(WALKTHROUGH_EMULATED)
// ALSA's null device takes samples as fast as they come: the mixing keeps to the output's
// rate, so that the audio thread sleeps instead of using a core. Seen as the time that a
// third of a second of sound takes to be mixed, which a loaded machine only lengthens.
// The variable set for the scope, as it was after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    testing_support::SetEnv(name, value);
  }
  ~ScopedEnv() {
    if (was_) {
      testing_support::SetEnv(name_, *was_);
    } else {
      testing_support::UnsetEnv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(NullSoundOutput, IsFedNoFasterThanItsRate) {
  const std::string text = "pcm.!default { type null }\n";
  const ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  const ScopedEnv config(
      "ALSA_CONFIG_PATH",
      testing_support::WriteTempFile("null-output.conf",
                                     std::vector<std::uint8_t>(text.begin(), text.end())));
  platform::sdl::SdlSystem system(std::make_shared<platform::soft::SoftGraphics>());
  auto dx = system.CreateDirectX8();
  auto sound = dx->DirectSoundCreate("");
  if (!sound) GTEST_SKIP() << "no ALSA output here";
  constexpr std::int64_t kFrames = kOutputRate / 3;
  const std::int64_t from = platform::sdl::MixedFrames();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(30);
  while (platform::sdl::MixedFrames() - from < kFrames &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::int64_t mixed = platform::sdl::MixedFrames() - from;
  ASSERT_GE(mixed, kFrames) << "the null output stopped taking samples";
  // Ahead by the pacer's lead at most, and by the two buffers on either side of the count.
  const double at_rate = static_cast<double>(mixed - 2 * 512) / kOutputRate -
                         static_cast<double>(platform::sdl::SoundPacer::kLeadNs) / 1e9;
  EXPECT_GE(seconds, at_rate) << mixed << " frames mixed in " << seconds << " s";
}
#endif

}  // namespace
