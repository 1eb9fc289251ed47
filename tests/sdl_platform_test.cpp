// The SDL platform's own logic: the scan-code table, the input latch, the volume and rate
// arithmetic, the mixer, the wave files it refuses, and the signals that end the program.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>

#include "environment.h"
#include "platform/media/little_endian.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/signal_watch.h"
#include "temp_file.h"

namespace {

using namespace platform::sdl;

TEST(ScanCodes, PhysicalKeysMapToTheirSetOneCodes) {
  struct Case {
    SDL_Scancode sdl;
    std::uint8_t set1;
  };
  // Keys with an extended set 1 code carry it with the high bit set, as in DirectInput: Up is 0x48
  // + 0x80 = 0xC8 and right Ctrl is 0x1D + 0x80 = 0x9D. A key without a code gives 0.
  for (const Case c :
       {Case{SDL_SCANCODE_ESCAPE, platform::DIK_ESCAPE}, Case{SDL_SCANCODE_W, platform::DIK_W},
        Case{SDL_SCANCODE_A, platform::DIK_A}, Case{SDL_SCANCODE_S, platform::DIK_S},
        Case{SDL_SCANCODE_D, platform::DIK_D}, Case{SDL_SCANCODE_Q, 0x10},
        Case{SDL_SCANCODE_M, 0x32}, Case{SDL_SCANCODE_1, 0x02}, Case{SDL_SCANCODE_0, 0x0B},
        Case{SDL_SCANCODE_F10, 0x44}, Case{SDL_SCANCODE_F12, 0x58}, Case{SDL_SCANCODE_SPACE, 0x39},
        Case{SDL_SCANCODE_UP, 0xC8}, Case{SDL_SCANCODE_RCTRL, 0x9D},
        Case{SDL_SCANCODE_UNKNOWN, 0}}) {
    EXPECT_EQ(ToSet1(c.sdl), c.set1) << SDL_GetScancodeName(c.sdl);
  }
  // No two keys share a code.
  std::array<int, 256> owners{};
  // Starts at 1 to leave out SDL_SCANCODE_UNKNOWN, which is 0.
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
    const std::uint8_t code = ToSet1(static_cast<SDL_Scancode>(sc));
    // 0 means no code and is shared by many keys, so it is left out of the count.
    if (code != 0) {
      // The count is compared before it is raised, so the second key to claim a code fails here.
      EXPECT_EQ(owners[code]++, 0) << "code " << int(code) << " twice";
    }
  }
}

// Events are built by hand and given straight to the input state, so these tests need no window.
SDL_Event Key(Uint32 type, SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  return event;
}

TEST(InputLatch, ATapBetweenTwoReadsIsSeenAtTheNextRead) {
  InputState input;
  platform::DIKEYBOARDSTATE keys;
  // Both events arrive before the first read. The press must be latched, or a quick tap on Escape
  // would be lost between two frames.
  input.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  input.Handle(Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
  input.ReadKeyboard(keys);
  EXPECT_NE(keys[platform::DIK_ESCAPE], 0);
  // Reading uses up the latch: the key is up by now, so the second read no longer shows it.
  input.ReadKeyboard(keys);
  EXPECT_EQ(keys[platform::DIK_ESCAPE], 0);
  input.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
  input.ReadKeyboard(keys);
  input.ReadKeyboard(keys);
  EXPECT_NE(keys[platform::DIK_W], 0);  // held
}

SDL_Event Focus(SDL_WindowEventID change) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = change;
  return event;
}

SDL_Event Motion(int dx, int dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  return event;
}

TEST(InputLatch, MotionIsSinceThePreviousReadAndTheCaptureJumpIsDropped) {
  InputState input;
  // Focus comes first, because motion is ignored until the window has it.
  input.Handle(Focus(SDL_WINDOWEVENT_FOCUS_GAINED));
  input.mouse_acquired = true;
  // Drops exactly one motion event. The two that follow are summed: 3 + 3 = 6 and 2 + 2 = 4, with
  // nothing of the 400 left.
  input.discard_next_motion = true;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 400;  // the pointer jumping into capture
  motion.motion.yrel = -300;
  input.Handle(motion);
  motion.motion.xrel = 3;
  motion.motion.yrel = 2;
  input.Handle(motion);
  input.Handle(motion);
  platform::DIMOUSESTATE mouse;
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, 6);
  EXPECT_EQ(mouse.lY, 4);
  // The read before took the sum and reset it.
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, 0);
}

// Without the grab the pointer stays free: the mouse is acquired without relative mode, and its
// motion, the pointer's own, turns the view from the first.
TEST(InputLatch, WithoutTheGrabTheMouseIsReadAndThePointerLeftFree) {
  testing_support::SetEnv("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  auto state = std::make_shared<InputState>();
  state->grab = false;
  {
    SdlInput input(state);
    auto mouse = input.CreateDevice("guid_SysMouse");
    ASSERT_TRUE(mouse);
    mouse->SetCommonDataFormat(platform::DIFORMAT_MOUSE);
    EXPECT_NO_THROW(mouse->Acquire());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    state->Handle(Focus(SDL_WINDOWEVENT_FOCUS_GAINED));
    state->Handle(Motion(7, -2));
    platform::DIMOUSESTATE read;
    mouse->GetDeviceStateMouse(read);
    EXPECT_EQ(read.lX, 7);
    EXPECT_EQ(read.lY, -2);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// SDL reports relative motion to a window without the focus: it moves another program's
// pointer then and must not turn the view; a held key is let go with the focus.
TEST(InputLatch, OnlyTheFocusedWindowTurnsAndKeysDropWithTheFocus) {
  InputState input;
  input.mouse_acquired = true;
  platform::DIMOUSESTATE mouse;
  platform::DIKEYBOARDSTATE keys;

  input.Handle(Motion(5, 5));  // before the window was ever focused
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, 0);

  // The test does not set discard_next_motion here: gaining the focus with the mouse acquired must
  // itself drop the first motion.
  input.Handle(Focus(SDL_WINDOWEVENT_FOCUS_GAINED));
  input.Handle(Motion(400, 300));  // the pointer jumping back into capture
  input.Handle(Motion(2, 1));
  input.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
  input.ReadMouse(mouse);
  input.ReadKeyboard(keys);
  EXPECT_EQ(mouse.lX, 2);
  EXPECT_EQ(mouse.lY, 1);
  EXPECT_NE(keys[platform::DIK_W], 0);

  // Motion and wheel are both ignored from here on, and the held W is released without a key-up
  // event.
  input.Handle(Focus(SDL_WINDOWEVENT_FOCUS_LOST));
  input.Handle(Motion(7, 7));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  input.Handle(wheel);
  input.ReadMouse(mouse);
  input.ReadKeyboard(keys);
  EXPECT_EQ(mouse.lX, 0);
  EXPECT_EQ(mouse.lZ, 0);
  EXPECT_EQ(keys[platform::DIK_W], 0);  // its key-up went to the other window

  // Each return of the focus drops one jump again, so only the -1 of the second motion counts.
  input.Handle(Focus(SDL_WINDOWEVENT_FOCUS_GAINED));
  input.Handle(Motion(-300, 10));
  input.Handle(Motion(-1, 0));
  input.ReadMouse(mouse);
  EXPECT_EQ(mouse.lX, -1);
}

// The gain is 10 to the power of value / 2000: -1000 gives 0.3162 and -2000 gives 0.1. At -10000
// the formula would leave 0.00001, but that value stands for silence and must be exactly 0.
TEST(Volume, HundredthsOfADecibelBecomeGains) {
  EXPECT_FLOAT_EQ(GainOf(0), 1.0f);
  EXPECT_NEAR(GainOf(-1000), 0.3162f, 1e-4f);  // the step sound: -10 dB
  EXPECT_NEAR(GainOf(-2000), 0.1f, 1e-6f);
  EXPECT_EQ(GainOf(-10000), 0.0f);
}

// With rate equal to file_rate the sound plays at its natural speed. playing is set directly, so
// the mixer can be tested without an output device.
std::shared_ptr<Voice> VoiceOf(std::vector<float> samples, int rate) {
  auto voice = std::make_shared<Voice>();
  voice->samples = std::move(samples);
  voice->file_rate = voice->rate = rate;
  voice->playing = true;
  return voice;
}

TEST(Mixer, PlaysAtItsRateAndGainAndStopsAtTheEnd) {
  auto voice = VoiceOf({0.5f, 1.0f, -1.0f, 0.25f}, 8000);
  voice->gain = 0.5f;
  std::vector<float> out(2 * 6, 0.0f);
  // Six frames of two channels are asked for, but the voice has only four samples. Each is halved
  // by the gain and written to both channels, so 1.0 becomes 0.5, 0.5; the last two frames stay
  // silent.
  MixVoices({voice}, out.data(), 6, 2, 8000);
  const std::vector<float> expected = {0.25f,  0.25f,  0.5f, 0.5f, -0.5f, -0.5f,
                                       0.125f, 0.125f, 0,    0,    0,     0};
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(voice->playing);
  EXPECT_EQ(voice->position, 0);  // the next Play starts from the beginning
}

// The user's volume scales every voice on top of its own gain; full volume changes nothing.
TEST(Mixer, MasterVolumeScalesEveryVoice) {
  for (const float master : {1.0f, 0.5f, 0.0f}) {
    auto chime = VoiceOf({0.5f, -1.0f}, 8000);
    auto step = VoiceOf({1.0f, 1.0f}, 8000);
    step->gain = GainOf(-1000);
    std::vector<float> out(2, 0.0f);
    MixVoices({chime, step}, out.data(), 2, 1, 8000, master);
    EXPECT_FLOAT_EQ(out[0], master * (0.5f + GainOf(-1000))) << master;
    EXPECT_FLOAT_EQ(out[1], master * (-1.0f + GainOf(-1000))) << master;
  }
}

TEST(Mixer, HalfTheRateInterpolatesAndTwoVoicesAdd) {
  auto slow = VoiceOf({0.0f, 0.5f}, 4000);
  auto other = VoiceOf({0.25f, 0.25f, 0.25f, 0.25f}, 8000);
  std::vector<float> out(4, 0.0f);
  // The slow voice moves 4000 / 8000 = half a sample per output frame, giving 0, 0.25, 0.5 and
  // 0.25. The other adds 0.25 to each.
  MixVoices({slow, other}, out.data(), 4, 1, 8000);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);  // halfway between 0 and 0.5
  EXPECT_FLOAT_EQ(out[2], 0.75f);
  EXPECT_FLOAT_EQ(out[3], 0.5f);  // between 0.5 and silence past the end
}

TEST(Mixer, OutputStaysFiniteAndWithinFullScaleWhateverItIsFed) {
  const float inf = std::numeric_limits<float>::infinity();
  auto loud = VoiceOf({4.0f, -4.0f, std::nanf(""), inf, 0.5f}, 8000);
  auto also = VoiceOf({0.5f, 0.0f, 0.0f, 0.0f, 0.75f}, 8000);
  std::vector<float> out(5, 0.0f);
  // The sums 4.5 and 1.25 are cut to 1 and -4 to -1. NaN and infinity become 0, not full scale, so
  // a bad sample is silence instead of a loud click.
  MixVoices({loud, also}, out.data(), 5, 1, 8000);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 0.0f, 0.0f, 1.0f}));
}

// A mono 16-bit wave at 8000 Hz whose data chunk claims `claimed` bytes and holds `held`.
std::vector<std::uint8_t> Wave(std::uint32_t claimed, std::uint32_t held) {
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size counts 4 bytes for WAVE, 24 for the format chunk and 8 for the data header, plus
  // the samples. It follows held, so only the data chunk's length can be false.
  Put32(b, 36 + held);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  for (std::uint8_t v : {1, 0, 1, 0}) b.push_back(v);  // PCM, mono
  Put32(b, 8000);
  // Bytes per second: 8000 samples of 2 bytes. The next four bytes are the block size of 2 and the
  // 16 bits per sample, low byte first.
  Put32(b, 16000);
  for (std::uint8_t v : {2, 0, 16, 0}) b.push_back(v);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, claimed);
  // Each pass writes one two-byte sample, so held has to be even to come out exact.
  for (std::uint32_t i = 0; i < held; i += 2) {
    b.push_back(0);
    b.push_back(0x40);  // 0x4000: half scale
  }
  return b;
}

using testing_support::WriteTempFile;

TEST(WaveFiles, DecodeToMonoFloatsAtTheFilesRate) {
  const auto voice = LoadWave(WriteTempFile("good.wav", Wave(8, 8)));
  ASSERT_EQ(voice->samples.size(), 4u);
  EXPECT_EQ(voice->file_rate, 8000);
  // 0x4000 is 16384, and 16384 / 32768 is 0.5.
  EXPECT_NEAR(voice->samples[0], 0.5f, 1e-4f);
}

TEST(WaveFiles, RefuseWhatTheyCannotHoldAndSayWhereAndWhy) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  std::vector<std::uint8_t> no_data = Wave(8, 8);
  // 12 bytes of RIFF header and 24 of format chunk remain; the data chunk's header goes along with
  // its samples.
  no_data.resize(36);  // the format chunk only
  const Case cases[] = {
      {"claims4gib.wav", Wave(0xFFFFFFF0u, 9000), "truncated"},  // 9 KB claiming 4 GiB
      {"short.wav", Wave(100, 10), "truncated"},
      {"empty.wav", {}, "truncated"},
      {"notriff.wav", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a wave file"},
      {"nodata.wav", no_data, "no data chunk"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteTempFile(c.name, c.bytes);
    try {
      LoadWave(path);
      // Reached only when LoadWave returns, which means that a broken file was accepted. An
      // exception of another type is not caught here and fails the test as well.
      ADD_FAILURE() << "accepted " << c.name;
    } catch (const platform::FailureStatus& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Where ALSA finds no output, its library would print its configuration's failures on stderr
// before our own message; the user sees only ours.
TEST(SoundOutput, WithoutAnOutputOnlyOurOneMessageIsSaid) {
  const std::string text = "pcm.!default { type hw card nosuchcard }\n";
  // Both variables must be set before the sound is opened. The configuration names a card that
  // does not exist, so the open fails even on a machine with a working output.
  testing_support::SetEnv("ALSA_CONFIG_PATH",
                          WriteTempFile("no-card.conf", {text.begin(), text.end()}));
  testing_support::SetEnv("SDL_AUDIODRIVER", "alsa");
  testing::internal::CaptureStderr();
  const auto sound = OpenDefaultSound();
  const std::string said = testing::internal::GetCapturedStderr();
  // A missing output is an empty result and not an exception, so the caller can go on without
  // sound.
  EXPECT_FALSE(sound);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  EXPECT_EQ(said.rfind("walkthrough: no sound output: ", 0), 0u) << said;
  // A single newline shows that nothing else was printed after our message.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(SoundBuffers, ControlsNeedTheirFlagsAndRefuseOutOfRangeValues) {
  testing_support::SetEnv("SDL_AUDIODRIVER", "dummy");
  auto sound = OpenDefaultSound();
  ASSERT_TRUE(sound) << "the dummy audio driver should always open";
  const std::string path = WriteTempFile("control.wav", Wave(8, 8));
  platform::DSBUFFERDESC plain{};
  auto start = sound->CreateSoundBufferFromFile(path, plain);
  EXPECT_THROW(start->SetVolume(-1000), platform::FailureStatus);
  EXPECT_THROW(start->SetFrequency(7540), platform::FailureStatus);
  start->Play(0);
  platform::DSBUFFERDESC controlled{};
  controlled.lFlags = platform::DSBCAPS_CTRLVOLUME | platform::DSBCAPS_CTRLFREQUENCY;
  auto step = sound->CreateSoundBufferFromFile(path, controlled);
  step->SetVolume(-1000);
  step->SetFrequency(7540);
  EXPECT_THROW(step->SetVolume(1), platform::FailureStatus);
  EXPECT_THROW(step->SetFrequency(99), platform::FailureStatus);
  EXPECT_THROW(sound->CreateSoundBufferFromFile(::testing::TempDir() + "missing.wav", plain),
               platform::FailureStatus);
}

// The first ending signal is a request that the loop polls; a second ends the process at once
// with 128 + that signal, even while the main thread never looks (a box up, a stalled frame).
#if defined(_WIN32)
TEST(SecondSignal, EndsTheProcessAtOnce) {
  GTEST_SKIP() << "Windows has no POSIX signals; console events come to a handler instead";
}
#else
struct SignalPair {
  const char* name;
  int first, second;
};
void PrintTo(const SignalPair& pair, std::ostream* os) {
  *os << pair.name;
}

class SecondSignal : public ::testing::TestWithParam<SignalPair> {};

using Clock = std::chrono::steady_clock;

// Generous: a loaded machine may take seconds to run the child at all.
Clock::time_point Deadline() {
  return Clock::now() + std::chrono::seconds(20);
}

// The next byte from `fd`, or nullopt when none comes before the deadline.
std::optional<char> ReadByte(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    char byte = 0;
    if (polled <= 0 || read(fd, &byte, 1) != 1) return std::nullopt;
    return byte;
  }
}

// The child's wait status once it has ended, or nullopt when it has not by the deadline (it is
// then killed, so that no test leaves it behind).
std::optional<int> WaitForExit(pid_t child, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return status;
    if (Clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_P(SecondSignal, EndsTheProcessAtOnce) {
  const SignalPair& pair = GetParam();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A program that starts the watch, says so, then reports the first signal once the watch
    // has it and never polls again.
    close(pipe_ends[0]);
    signal_watch::Start();
    const char watching = 'w';
    if (write(pipe_ends[1], &watching, 1) != 1) _exit(3);
    while (signal_watch::Pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const char pending = static_cast<char>(signal_watch::Pending());
    if (write(pipe_ends[1], &pending, 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(pipe_ends[1]);
  EXPECT_EQ(ReadByte(pipe_ends[0], Deadline()), 'w') << "the watch did not start";
  kill(child, pair.first);
  EXPECT_EQ(ReadByte(pipe_ends[0], Deadline()), static_cast<char>(pair.first))
      << "the first signal is to be held as the pending request";
  kill(child, pair.second);
  const std::optional<int> status = WaitForExit(child, Deadline());
  close(pipe_ends[0]);
  ASSERT_TRUE(status) << "still running 20 s after the second signal";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), signal_watch::StatusFor(pair.second));
}

INSTANTIATE_TEST_SUITE_P(Table, SecondSignal,
                         ::testing::Values(SignalPair{"interrupt_twice", SIGINT, SIGINT},
                                           SignalPair{"terminate_twice", SIGTERM, SIGTERM},
                                           SignalPair{"hangup_twice", SIGHUP, SIGHUP},
                                           SignalPair{"interrupt_then_terminate", SIGINT, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
