// media_memory.cpp -- peak memory of loading the largest media files the program accepts, each
// through the program's own path: a bitmap into the software device's texture, a wave into
// the SDL platform's sound (on SDL's dummy audio driver).
//
//   media-memory [--dir DIR]
//
// Each case is written into DIR (a fresh temporary folder by default), loaded in a child
// process of its own so that no case's peak hides another's, and deleted. The figure is the
// child's peak resident set (getrusage's ru_maxrss); "nothing" is a child that loads nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/media/little_endian.h"
#include "platform/program_start.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/soft/capture_target.h"
#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"
#include "tools/harness.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// With 32 bits a pixel the picture data is 8192 * 8192 * 4 = 268435456 bytes, so the sizes and
// offsets built from this side still fit the header's 32-bit fields.
constexpr std::uint32_t kSide = 8192;

// A header, then `body` bytes written a row at a time so that this process stays small.
void WriteFile(const std::string& path, const Bytes& header, std::uint64_t body,
               std::uint8_t fill) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  // One buffer of 1 MiB serves the whole body. The measured children are forked from this process
  // and start with its resident pages, so building a file whole in memory here could raise their
  // figures.
  const std::vector<char> chunk(1 << 20, static_cast<char>(fill));
  for (std::uint64_t left = body; left > 0;) {
    // The last write is cut to what is left: a body of 64000000 bytes takes 61 full chunks and
    // then 36864 bytes.
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
    out.write(chunk.data(), n);
    left -= static_cast<std::uint64_t>(n);
  }
}

// The file and info headers of a Windows 3 bitmap, with a grey palette below 16 bits.
Bytes BitmapHeader(std::uint32_t bpp, std::uint32_t compression, std::uint32_t data_bytes) {
  // The palette has four bytes an entry and sits between the 54 header bytes and the pixels: 1 bit
  // gives 2 colours and offset 62, 8 bits give 256 and offset 1078, 24 and 32 bits give none and
  // offset 54.
  const std::uint32_t colours = bpp <= 8 ? 1u << bpp : 0;
  const std::uint32_t offset = 54 + 4 * colours;
  Bytes b = {'B', 'M'};
  Put32(b, offset + data_bytes);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, kSide);
  Put32(b, kSide);
  Put16(b, 1);
  Put16(b, bpp);
  Put32(b, compression);
  Put32(b, data_bytes);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    // Spreads the greys over the full range: 0 and 255 for two colours, v = i for 256. The divisor
    // is not zero, as the loop body runs only when there are at least two colours.
    const auto v = static_cast<std::uint8_t>(i * 255 / (colours - 1));
    b.insert(b.end(), {v, v, v, 0});
  }
  return b;
}

void WriteBitmap(const std::string& path, std::uint32_t bpp) {
  // Bitmap rows are padded to whole 4-byte words, so the bits are rounded up to 32 first: 1 bit a
  // pixel gives 1024 bytes a row, 24 bits give 24576.
  const std::uint64_t stride = (std::uint64_t{kSide} * bpp + 31) / 32 * 4;
  WriteFile(path, BitmapHeader(bpp, 0, static_cast<std::uint32_t>(stride * kSide)), stride * kSide,
            0x5A);
}

// About a kilobyte of RLE8 that claims 8192 x 8192: a few runs, then the end of the picture.
void WriteRle8(const std::string& path) {
  Bytes runs;
  // Each pair is a run length and a palette index; the index wraps at 256 through the cast. The
  // 480 pairs stand for 122400 pixels, a small part of the 67108864 the header claims.
  for (int i = 0; i < 480; ++i) runs.insert(runs.end(), {255, static_cast<std::uint8_t>(i)});
  runs.insert(runs.end(), {0, 1});
  Bytes file = BitmapHeader(8, 1, static_cast<std::uint32_t>(runs.size()));
  file.insert(file.end(), runs.begin(), runs.end());
  // The runs travel in the header argument, so the body is empty and the fill byte is unused.
  WriteFile(path, file, 0, 0);
}

// An IMA ADPCM wave of `blocks` blocks of `block_align` bytes at 200000 samples a second.
void WriteImaAdpcm(const std::string& path, std::uint16_t channels, std::uint32_t block_align,
                   std::uint32_t blocks) {
  const std::uint32_t data_bytes = block_align * blocks;
  // Each channel spends 4 bytes of a block on its own header, which holds one sample, and the rest
  // at two samples a byte. Mono blocks of 1024 give 1020 * 2 + 1 = 2041, and stereo blocks of 2048
  // give 2041 as well.
  const std::uint32_t per_block = (block_align - 4 * channels) * 2 / channels + 1;
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 8 + 20 for the format chunk, 8 for the
  // data chunk's header, then the data. A change to the format chunk's length must be made here
  // too.
  Put32(b, 4 + 28 + 8 + data_bytes);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 20);
  Put16(b, 0x11);
  Put16(b, channels);
  Put32(b, 200000);
  Put32(b, 200000 / per_block * block_align);
  Put16(b, block_align);
  Put16(b, 4);
  // The size of the extra format data: the two bytes of samples per block that follow.
  Put16(b, 2);
  Put16(b, per_block);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, data_bytes);
  WriteFile(path, b, data_bytes, 0);  // all-zero blocks are valid: silence
}

// 8-bit mono PCM at 200000 samples a second.
void WritePcm8(const std::string& path, std::uint32_t data_bytes) {
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, 36 + data_bytes);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, 200000);
  Put32(b, 200000);
  Put16(b, 1);
  Put16(b, 8);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, data_bytes);
  // 8-bit PCM is unsigned, so silence is its midpoint 0x80, not 0.
  WriteFile(path, b, data_bytes, 0x80);
}

enum class Load { kNothing, kTexture, kSound, kAllFive };

// The program's five files at once: three textures, then two sounds, all held to the end.
constexpr const char* kFive[] = {".bmp1", ".bmp2", ".bmp3", ".wav1", ".wav2"};
void WriteAllFive(const std::string& path) {
  for (int i = 0; i < 3; ++i) WriteBitmap(path + kFive[i], 32);
  for (int i = 3; i < 5; ++i) WriteImaAdpcm(path + kFive[i], 1, 1024, 58000);
}

// Runs in the forked child and reports a refusal by throwing, which the caller turns into the
// outcome text. In the five-file case the handles are kept in vectors, so that the peak includes
// all of them together; they are declared after the device and the sound, and so are released
// before them.
void LoadInChild(Load load, const std::string& path) {
  if (load == Load::kAllFive) {
    tools::Harness device_only(tools::Harness::DeviceOnly{8, 8});
    std::vector<platform::Handle<platform::Direct3DTexture8>> textures;
    for (int i = 0; i < 3; ++i) {
      textures.push_back(
          platform::soft::SoftD3DX8().CreateTextureFromFile(device_only.device(), path + kFive[i]));
    }
    auto sound = platform::sdl::OpenDefaultSound();
    if (!sound) throw platform::FailureStatus(platform::E_FAIL, "no dummy audio output");
    std::vector<platform::Handle<platform::DirectSoundSecondaryBuffer8>> buffers;
    for (int i = 3; i < 5; ++i)
      buffers.push_back(sound->CreateSoundBufferFromFile(path + kFive[i], {}));
  } else if (load == Load::kTexture) {
    tools::Harness device_only(tools::Harness::DeviceOnly{8, 8});
    platform::soft::SoftD3DX8().CreateTextureFromFile(device_only.device(), path);
  } else if (load == Load::kSound) {
    auto sound = platform::sdl::OpenDefaultSound();
    if (!sound) throw platform::FailureStatus(platform::E_FAIL, "no dummy audio output");
    sound->CreateSoundBufferFromFile(path, {});
  }
}

struct Case {
  const char* name;
  Load load;
  std::function<void(const std::string&)> write;
};

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "media-memory");
  std::string dir;
  const platform::CommandLine line{
      "media-memory",
      "[--dir DIR]",
      {{"dir", "DIR", "where the files are written (default: a new folder in /tmp,\nremoved after)",
        platform::Text(dir, "a folder")}},
      "",
  };
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv)) return *end;
  bool own_dir = false;
  if (dir.empty()) {
    char pattern[] = "/tmp/media-memory-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      std::perror("media-memory: mkdtemp");
      return 1;
    }
    dir = pattern;
    own_dir = true;
  }
  // Set before any fork so that each child inherits it, and replaces a value the user may have
  // set.
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  const Case cases[] = {
      {"nothing", Load::kNothing, [](const std::string&) {}},
      {"bitmap 8192x8192 1-bit", Load::kTexture, [](const std::string& p) { WriteBitmap(p, 1); }},
      {"bitmap 8192x8192 8-bit", Load::kTexture, [](const std::string& p) { WriteBitmap(p, 8); }},
      {"bitmap 8192x8192 24-bit", Load::kTexture, [](const std::string& p) { WriteBitmap(p, 24); }},
      {"bitmap 8192x8192 32-bit", Load::kTexture, [](const std::string& p) { WriteBitmap(p, 32); }},
      {"bitmap 8192x8192 RLE8 of 1 KB", Load::kTexture, WriteRle8},
      {"wave IMA ADPCM stereo 66 MB", Load::kSound,
       [](const std::string& p) { WriteImaAdpcm(p, 2, 2048, 32226); }},
      {"wave IMA ADPCM mono 66 MB (660 s)", Load::kSound,
       [](const std::string& p) { WriteImaAdpcm(p, 1, 1024, 64452); }},
      {"wave IMA ADPCM mono 59 MB (592 s)", Load::kSound,
       [](const std::string& p) { WriteImaAdpcm(p, 1, 1024, 58000); }},
      {"wave PCM 8-bit mono 64 MB (335 s)", Load::kSound,
       [](const std::string& p) { WritePcm8(p, 64000000); }},
      {"all five: 3 bitmaps 32-bit, 2 waves 592 s", Load::kAllFive, WriteAllFive},
  };

  std::printf("%-36s %12s %10s  %s\n", "case", "file bytes", "peak MB", "outcome");
  int failures = 0;
  for (const Case& c : cases) {
    // Every case reuses this name, so a file called case.media already in a given DIR is
    // overwritten and then deleted.
    const std::string path = dir + "/case.media";
    c.write(path);
    std::error_code ignored;
    std::uintmax_t file_bytes = c.load == Load::kNothing ? 0 : fs::file_size(path, ignored);
    if (c.load == Load::kAllFive) {
      file_bytes = 0;
      for (const char* suffix : kFive) file_bytes += fs::file_size(path + suffix, ignored);
    }
    int to_parent[2];
    if (::pipe(to_parent) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(to_parent[0]);
      std::string outcome = "loaded";
      try {
        LoadInChild(c.load, path);
      } catch (const std::exception& e) {
        outcome = std::string("refused: ") + e.what();
      }
      // The child leaves by _exit, which does not flush stdio; table lines still buffered at the
      // fork are therefore not printed a second time.
      [[maybe_unused]] const auto n = ::write(to_parent[1], outcome.data(), outcome.size());
      ::_exit(0);
    }
    ::close(to_parent[1]);
    std::string outcome;
    char buffer[512];
    // Reads until end of file, which comes only once both processes have closed the write end. A
    // child that dies early gives an empty text here.
    for (ssize_t n; (n = ::read(to_parent[0], buffer, sizeof buffer)) > 0;) {
      outcome.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(to_parent[0]);
    int status = 0;
    // wait4 returns the usage of this one child, while getrusage for children would give the
    // largest peak of all those waited for so far.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // A refused file still exits with 0 and is no failure; only a child that was killed or ended
    // abnormally counts. The number shown is the raw wait status, so a SIGKILL reads as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      outcome = "child died (status " + std::to_string(status) + ")";
      ++failures;
    }
    // Linux gives ru_maxrss in kilobytes, hence one division by 1024 for megabytes.
    std::printf("%-36s %12llu %10.1f  %s\n", c.name, static_cast<unsigned long long>(file_bytes),
                static_cast<double>(usage.ru_maxrss) / 1024.0, outcome.c_str());
    std::fflush(stdout);
    // Removing a name that does not exist is no error, so both forms are tried for each case, and
    // the disk holds one case's files at a time.
    fs::remove(path, ignored);
    for (const char* suffix : kFive) fs::remove(path + suffix, ignored);
  }
  if (own_dir) fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
