// Hostile media files against both platforms that load them: the SDL platform's sound and the
// software device's textures that the real program uses, and the headless platform of the
// capture tool. Each file is refused by both with the same message naming the file and why,
// or accepted by both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_bytes.h"
#include "environment.h"
#include "platform/headless/headless_system.h"
#include "platform/media/little_endian.h"
#include "platform/media/wave.h"
#include "platform/paths.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_graphics.h"
#include "tools/harness.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Kind { kBitmap, kSound };

// A mono wave of `format` (1 PCM, 3 float, 0x11 IMA ADPCM) whose data chunk claims `claimed`
// bytes and holds `data`.
Bytes Wave(std::uint16_t format, std::uint32_t rate, std::uint16_t bits, std::uint16_t block,
           const Bytes& data, std::uint32_t claimed) {
  const bool adpcm = format == 0x11;
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, 0);  // readers go by the chunks; nothing checks the RIFF size
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, adpcm ? 20 : 16);
  Put16(b, format);
  Put16(b, 1);
  Put32(b, rate);
  Put32(b, rate * block);
  Put16(b, block);
  Put16(b, bits);
  if (adpcm) {
    Put16(b, 2);                    // extra bytes
    Put16(b, (block - 4) * 2 + 1);  // samples a block
  }
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, claimed);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes Pcm16(std::size_t samples, std::uint32_t claimed_bytes) {
  return Wave(1, 8000, 16, 2, Bytes(samples * 2, 0x10), claimed_bytes);
}
Bytes Floats(const std::vector<float>& samples) {
  Bytes data;
  for (float f : samples) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(data, bits);
  }
  return Wave(3, 8000, 32, 4, data, static_cast<std::uint32_t>(data.size()));
}

// A 24-bit bitmap header claiming width x height, followed by `data_bytes` of pixels.
Bytes Bitmap(std::int32_t width, std::int32_t height, std::size_t data_bytes) {
  Bytes b = testing_support::Bmp24Header(width, height, data_bytes);
  b.resize(b.size() + data_bytes, 0x80);
  return b;
}

// `b` with the 16 or 32-bit field at `at` set to `v`: a header that lies.
Bytes Lying(Bytes b, std::size_t at, std::uint32_t v, int bits = 32) {
  Bytes field;
  bits == 16 ? Put16(field, v) : Put32(field, v);
  std::copy(field.begin(), field.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Hostile {
  const char* name;
  Kind kind;
  std::function<void(const std::string& path)> make;
  const char* reason;          // null: accepted
  bool root_reads_it = false;  // a permission that root is not held to
};
void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.name;
}

std::function<void(const std::string&)> File(Bytes bytes) {
  return [bytes](const std::string& path) { WriteBytes(path, bytes); };
}

// What a loader says of the file: its refusal, or "" when it accepts it.
std::string Outcome(const std::function<void()>& load) {
  try {
    load();
    return "";
  } catch (const platform::FailureStatus& refusal) {
    return refusal.what();
  }
}

platform::D3DPRESENT_PARAMETERS Params() {
  platform::D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 8;
  p.BackBufferHeight = 8;
  p.BackBufferFormat = platform::D3DFMT_R5G6B5;
  p.BackBufferCount = 1;
  p.SwapEffect = platform::D3DSWAPEFFECT_DISCARD;
  return p;
}

// The real program's loaders: SDL's sound and the software device's textures. `before_load`
// runs once the platform is up, just before the file is read.
std::string ProgramOutcome(
    Kind kind, const std::string& path, const std::function<void()>& before_load = [] {}) {
  testing_support::SetEnv("SDL_AUDIODRIVER", "dummy");
  if (kind == Kind::kSound) {
    auto sound = platform::sdl::OpenDefaultSound();
    if (!sound) return "the dummy audio driver did not open";
    before_load();
    return Outcome([&] { sound->CreateSoundBufferFromFile(path, {}); });
  }
  tools::Harness device_only(tools::Harness::DeviceOnly{8, 8});
  before_load();
  return Outcome(
      [&] { platform::soft::SoftD3DX8().CreateTextureFromFile(device_only.device(), path); });
}

// The capture tool's: the headless platform's own root objects.
std::string HeadlessOutcome(
    Kind kind, const std::string& path, const std::function<void()>& before_load = [] {}) {
  platform::soft::CaptureTarget target;
  platform::headless::HeadlessSystem system(fs::path(path).parent_path().string(), target,
                                            std::make_shared<platform::soft::SoftGraphics>());
  auto dx = system.CreateDirectX8();
  if (kind == Kind::kSound) {
    auto sound = dx->DirectSoundCreate("");
    before_load();
    return Outcome([&] { sound->CreateSoundBufferFromFile(path, {}); });
  }
  auto params = Params();
  auto device = dx->Direct3DCreate()->CreateDevice(
      0, 1, system.hWnd(), platform::D3DCREATE_SOFTWARE_VERTEXPROCESSING, params);
  before_load();
  return Outcome([&] { system.CreateD3DX8()->CreateTextureFromFile(device, path); });
}

// What is wrong with both platforms' answers to the file, or "" when nothing is.
std::string Mismatch(const Hostile& h, const std::string& path) {
  const std::string program = ProgramOutcome(h.kind, path);
  const std::string headless = HeadlessOutcome(h.kind, path);
  if (headless != program)
    return "the program says \"" + program + "\", headless \"" + headless + '"';
  if (h.reason == nullptr) return program.empty() ? "" : "refused: " + program;
  if (program.find(path) == std::string::npos || program.find(h.reason) == std::string::npos) {
    return "expected the path and \"" + std::string(h.reason) + "\" in \"" + program + '"';
  }
  return "";
}

class HostileMedia : public ::testing::TestWithParam<Hostile> {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "hostile-" + GetParam().name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_P(HostileMedia, BothPlatformsGiveTheSameAnswer) {
  const Hostile& h = GetParam();
  const std::string path = dir_ + (h.kind == Kind::kSound ? "/step.wav" : "/floor.bmp");
  h.make(path);
#if !defined(_WIN32)
  if (h.root_reads_it && geteuid() == 0) {
    // Root reads the file whatever its permissions: the loaders run as nobody instead, in a
    // child process.
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
          const std::string wrong = Mismatch(h, path);
          std::fputs(wrong.c_str(), stderr);
          std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    return;
  }
#endif
  EXPECT_EQ(Mismatch(h, path), "");
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// 60,000 samples at 100 a second are the 10 minutes a sound may last; these hold more.
const Bytes kElevenMinutesOfPcm = Wave(1, 100, 8, 1, Bytes(66000, 0x80), 66000);
const Bytes kElevenMinutesOfAdpcm = Wave(0x11, 100, 4, 256, Bytes(131 * 256, 0), 131 * 256);

INSTANTIATE_TEST_SUITE_P(
    Table, HostileMedia,
    ::testing::Values(
        Hostile{"directory_bitmap", Kind::kBitmap,
                [](const std::string& p) { fs::create_directory(p); },
                "a directory, not a regular file"},
        Hostile{"directory_sound", Kind::kSound,
                [](const std::string& p) { fs::create_directory(p); },
                "a directory, not a regular file"},
        Hostile{"missing_bitmap", Kind::kBitmap, [](const std::string&) {}, "No such file"},
        Hostile{"empty_bitmap", Kind::kBitmap, File({}), "truncated"},
        Hostile{"empty_sound", Kind::kSound, File({}), "truncated"},
        Hostile{"truncated_bitmap", Kind::kBitmap, File(Bitmap(16, 16, 16 * 48 - 1)), "truncated"},
        Hostile{"truncated_sound", Kind::kSound, File(Pcm16(10, 100)), "truncated"},
        Hostile{"bitmap_claiming_8192_squared", Kind::kBitmap, File(Bitmap(8192, 8192, 0)),
                "truncated"},
        Hostile{"sound_claiming_2_gib", Kind::kSound, File(Pcm16(4, 0x80000000u)), "truncated"},
        Hostile{"sound_with_empty_data", Kind::kSound, File(Pcm16(0, 0)), "has no samples"},
        Hostile{"sound_of_half_a_sample", Kind::kSound, File(Wave(1, 8000, 16, 2, {0x10}, 1)),
                "has no samples"},
        Hostile{"bitmap_header_claiming_124_bytes", Kind::kBitmap,
                File(Lying(Bitmap(1, 1, 4), 14, 124)), "truncated inside its header"},
        Hostile{"bitmap_pixels_past_the_end", Kind::kBitmap,
                File(Lying(Bitmap(1, 1, 4), 10, 100000)), "pixel data starts beyond the end"},
        Hostile{"sound_format_chunk_claiming_1000_bytes", Kind::kSound,
                File(Lying(Pcm16(4, 8), 16, 1000)), "truncated: a chunk claims 1000 bytes"},
        Hostile{"adpcm_block_claiming_65535_samples", Kind::kSound,
                File(Lying(Wave(0x11, 100, 4, 256, Bytes(256, 0), 256), 38, 65535, 16)),
                "65535 samples a block do not fit in a block of 256 bytes"},
        Hostile{"png_inside_a_bitmap", Kind::kBitmap,
                File(Lying(Lying(Bitmap(1, 1, 4), 28, 0, 16), 30, 5)),
                "PNG-compressed bitmaps are not supported"},
        Hostile{"bitmap_of_8193_rows_top_down", Kind::kBitmap, File(Bitmap(1, -8193, 8193 * 4)),
                "exceed the limit"},
        Hostile{"bitmap_of_8193_a_side", Kind::kBitmap, File(Bitmap(8193, 1, 8193 * 3 + 1)),
                "exceed the limit"},
        Hostile{"pcm_sound_of_11_minutes", Kind::kSound, File(kElevenMinutesOfPcm),
                "longer than the limit of 600 s"},
        Hostile{"adpcm_sound_of_11_minutes", Kind::kSound, File(kElevenMinutesOfAdpcm),
                "longer than the limit of 600 s"},
        Hostile{"sound_of_nan_and_infinity", Kind::kSound,
                File(Floats({0.5f, kNan, -kInf, kInf, -0.25f})), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// What only a POSIX system has in a file's place: FIFOs, devices, symbolic links, permissions.
#if !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    SystemFiles, HostileMedia,
    ::testing::Values(Hostile{"fifo_bitmap", Kind::kBitmap,
                              [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                              "a FIFO, not a regular file"},
                      Hostile{"fifo_sound", Kind::kSound,
                              [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                              "a FIFO, not a regular file"},
                      Hostile{"device_sound", Kind::kSound,
                              [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
                              "a device, not a regular file"},
                      Hostile{"symlink_loop_sound", Kind::kSound,
                              [](const std::string& p) { fs::create_symlink(p, p); },
                              "Too many levels of symbolic links"},
                      Hostile{"unreadable_bitmap", Kind::kBitmap,
                              [](const std::string& p) {
                                WriteBytes(p, Bitmap(1, 1, 4));
                                chmod(p.c_str(), 0);
                              },
                              "Permission denied", true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(HostileMedia, SamplesThatAreNotNumbersAreSilentAndTheMixStaysWithinFullScale) {
  const std::string path = ::testing::TempDir() + "nan.wav";
  WriteBytes(path, Floats({0.5f, kNan, -kInf, kInf, -0.25f, 3.0f}));
  const auto sound = platform::media::LoadWaveFile(path);
  EXPECT_EQ(sound.samples, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 1.0f}));

  // Two voices of it through the program's own mixer, at the output's rate and at a third.
  for (const int output_rate : {8000, 2667}) {
    auto a = platform::sdl::LoadWave(path), b = platform::sdl::LoadWave(path);
    a->playing = b->playing = true;
    std::vector<float> out(2 * 16, 0.0f);
    platform::sdl::MixVoices({a, b}, out.data(), 16, 2, output_rate);
    for (float v : out) {
      EXPECT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f) << v << " at " << output_rate;
    }
    if (output_rate == 8000) {
      EXPECT_EQ(out[2 * 5], 1.0f) << "3.0 twice, clipped";
    }
  }
}

// The program joins its folder and a file name with a backslash; only that joint becomes the
// separator, and a backslash inside a folder's name is part of the name.
TEST(MediaPaths, OnlyTheJointOfFolderAndNameBecomesASlash) {
  const struct {
    const char* path;
    const char* native;
  } kCases[] = {
      {"/opt/walk\\UVMAP.bmp", "/opt/walk/UVMAP.bmp"},
      {"dir\\with\\backslash\\step.wav", "dir\\with\\backslash/step.wav"},
      {"/home/user/walk through\\logoff.wav", "/home/user/walk through/logoff.wav"},
      {"dir\\name/step.wav", "dir\\name/step.wav"},  // already joined: the name keeps its own
      {"/opt/walk/step.wav", "/opt/walk/step.wav"},
      {"step.wav", "step.wav"},
  };
  for (const auto& c : kCases) EXPECT_EQ(platform::NativePath(c.path), c.native) << c.path;
}

// Both platforms find their files in a folder whose name holds a backslash, given the path as
// the program forms it. On Windows a backslash is a separator: no name holds one.
#if defined(_WIN32)
TEST(MediaPaths, AFolderWhoseNameHoldsABackslashIsFound) {
  GTEST_SKIP() << "a backslash separates folders on Windows; no folder's name holds one";
}
#else
TEST(MediaPaths, AFolderWhoseNameHoldsABackslashIsFound) {
  const std::string dir = ::testing::TempDir() + "media\\with\\backslash";
  fs::remove_all(dir);
  fs::create_directories(dir);
  WriteBytes(dir + "/floor.bmp", Bitmap(16, 16, 16 * 48));
  WriteBytes(dir + "/step.wav", Pcm16(4, 8));
  for (const auto& [kind, literal] :
       {std::pair{Kind::kBitmap, "\\floor.bmp"}, std::pair{Kind::kSound, "\\step.wav"}}) {
    const std::string path = dir + literal;
    EXPECT_EQ(ProgramOutcome(kind, path), "") << path;
    EXPECT_EQ(HeadlessOutcome(kind, path), "") << path;
  }
  fs::remove_all(dir);
}
#endif

// An allocation that fails while a file is decoded is refused, naming the file, by both
// platforms: the address space is limited in a child process to a little more than it holds
// when the file is opened, far less than the file needs.
#if defined(__SANITIZE_ADDRESS__)
TEST(MediaOutOfMemory, IsRefusedNamingTheFile) {
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit of it works";
}
#elif defined(_WIN32)
TEST(MediaOutOfMemory, IsRefusedNamingTheFile) {
  GTEST_SKIP() << "Windows has no limit of a process's address space to set from within";
}
#elif defined(WALKTHROUGH_EMULATED)
TEST(MediaOutOfMemory, IsRefusedNamingTheFile) {
  GTEST_SKIP() << "under qemu-user the guest's memory is the emulator's own address space: a "
                  "limit of it limits qemu";
}
#else
void LimitAddressSpaceToWhatIsHeldPlus(std::size_t bytes) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(3);
  std::fclose(statm);
  const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{held + bytes, held + bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}

TEST(MediaOutOfMemory, IsRefusedNamingTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = ::testing::TempDir() + "out-of-memory";
  fs::create_directories(dir);
  // About a kilobyte of RLE8 claiming 8192 x 8192: 256 MB of pixels.
  Bytes rle = Lying(Lying(Bitmap(8192, 8192, 0), 28, 8, 16), 30, 1);
  rle = Lying(rle, 10, 54 + 1024);
  rle.resize(54 + 1024, 0);
  rle.insert(rle.end(), {200, 7, 0, 0, 0, 1});
  const std::string bitmap = dir + "/floor.bmp";
  WriteBytes(bitmap, rle);
  // 16 MB of 8-bit samples: 64 MB of floats.
  const std::string sound = dir + "/step.wav";
  WriteBytes(sound, Wave(1, 200000, 8, 1, Bytes(16 << 20, 0x80), 16 << 20));

  const auto limit = [] { LimitAddressSpaceToWhatIsHeldPlus(std::size_t{40} << 20); };
  const struct {
    Kind kind;
    const std::string& path;
    std::string (*outcome)(Kind, const std::string&, const std::function<void()>&);
    const char* platform;
  } loads[] = {
      {Kind::kBitmap, bitmap, ProgramOutcome, "program"},
      {Kind::kBitmap, bitmap, HeadlessOutcome, "headless"},
      {Kind::kSound, sound, ProgramOutcome, "program"},
      {Kind::kSound, sound, HeadlessOutcome, "headless"},
  };
  for (const auto& load : loads) {
    const std::string kind = load.kind == Kind::kBitmap ? "bitmap " : "sound ";
    EXPECT_EXIT(
        {
          std::fputs(load.outcome(load.kind, load.path, limit).c_str(), stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "cannot load " + kind + load.path + ": out of memory while decoding it")
        << load.platform << " " << load.path;
  }
  fs::remove_all(dir);
}
#endif

}  // namespace
