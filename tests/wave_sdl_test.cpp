// The wave decoder against SDL_LoadWAV, which decoded the program's sounds before it: for
// every form, the generated media and the seed corpus, our samples are the ones SDL's 8, 16 and
// 32-bit samples made once averaged to mono floats, and a file SDL refuses is refused. Where
// SDL reads what is not there, the decoder's own answer is checked instead.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/media/little_endian.h"
#include "platform/media/wave.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::media::LittleEndian16;
namespace fs = std::filesystem;

// What SDL_LoadWAV makes of the bytes, turned into mono floats as the program did then;
// nothing when SDL refuses them or finds no sample in them.
std::optional<std::vector<float>> SdlSamples(const Bytes& bytes) {
  SDL_AudioSpec decoded_format{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (SDL_LoadWAV_RW(stream, 1, &decoded_format, &buffer, &length) == nullptr) return std::nullopt;
  const std::size_t sample_bytes = SDL_AUDIO_BITSIZE(decoded_format.format) / 8;
  const std::size_t frame_bytes = sample_bytes * decoded_format.channels;
  if (length / frame_bytes == 0) {  // the program refused a sound of no samples
    SDL_FreeWAV(buffer);
    return std::nullopt;
  }
  std::vector<float> out(length / frame_bytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    float sum = 0;
    for (int c = 0; c < decoded_format.channels; ++c) {
      const std::uint8_t* p = buffer + i * frame_bytes + c * sample_bytes;
      float v;
      switch (decoded_format.format) {
        case AUDIO_U8:
          v = (p[0] - 128) / 128.0f;
          break;
        case AUDIO_S16SYS: {
          std::int16_t s;
          std::memcpy(&s, p, 2);
          v = s / 32768.0f;
          break;
        }
        case AUDIO_S32LSB:
          v = static_cast<float>(static_cast<std::int32_t>(platform::media::LittleEndian32(p)) /
                                 2147483648.0);
          break;
        default:  // AUDIO_F32LSB
          std::memcpy(&v, p, 4);
          v = std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
      }
      sum += v;
    }
    out[i] = sum / static_cast<float>(decoded_format.channels);
  }
  SDL_FreeWAV(buffer);
  return out;
}

// Our decoder's samples, or its refusal.
struct Decoded {
  std::optional<std::vector<float>> samples;
  std::string refusal;
};
Decoded Ours(const Bytes& bytes) {
  try {
    return {platform::media::DecodeWave("case.wav", bytes).samples, ""};
  } catch (const platform::FailureStatus& e) {
    return {std::nullopt, e.what()};
  }
}

// The index and values of the first sample that differs, or "".
std::string FirstDifference(const std::vector<float>& ours, const std::vector<float>& sdl) {
  if (ours.size() != sdl.size()) {
    return std::to_string(ours.size()) + " samples, SDL " + std::to_string(sdl.size());
  }
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] != sdl[i]) {
      return "sample " + std::to_string(i) + ": " + std::to_string(ours[i]) + ", SDL " +
             std::to_string(sdl[i]);
    }
  }
  return "";
}

// ---- Files made by hand ------------------------------------------------------------------

void Append(Bytes& b, const char* four) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(four[i]));
}
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  Append(b, id);
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}
// A RIFF form of the chunks; its size field is the form's unless told.
Bytes Riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> size = {}) {
  Bytes body;
  Append(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  Append(b, "RIFF");
  Put32(b, size.value_or(static_cast<std::uint32_t>(body.size())));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

struct Fmt {
  std::uint16_t tag, channels;
  std::uint32_t rate;
  std::uint16_t block_align, bits;
  Bytes extra = {};  // what follows the common 16 bytes, cbSize first
};
Bytes FmtChunk(const Fmt& f) {
  Bytes b;
  Put16(b, f.tag);
  Put16(b, f.channels);
  Put32(b, f.rate);
  Put32(b, f.rate * f.block_align);
  Put16(b, f.block_align);
  Put16(b, f.bits);
  b.insert(b.end(), f.extra.begin(), f.extra.end());
  return Chunk("fmt ", b);
}
Bytes Wave(const Fmt& f, const Bytes& data) {
  return Riff({FmtChunk(f), Chunk("data", data)});
}

// The extensible format's tail: cbSize 22, valid bits (or samples a block), mask, GUID.
Bytes ExtensibleTail(std::uint16_t sub_tag, std::uint16_t valid, std::uint8_t guid_last = 0x71) {
  Bytes b;
  Put16(b, 22);
  Put16(b, valid);
  Put32(b, 0);
  Put16(b, sub_tag);
  b.insert(b.end(), {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, guid_last});
  return b;
}
Bytes Extensible(std::uint16_t sub_tag, std::uint16_t channels, std::uint16_t block_align,
                 std::uint16_t bits, std::uint16_t valid, const Bytes& data) {
  return Wave({0xFFFE, channels, 22050, block_align, bits, ExtensibleTail(sub_tag, valid)}, data);
}

Bytes Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(random() >> 24);
  return b;
}

// Samples over the whole range, and the values a float file may hold past it.
Bytes FloatData() {
  Bytes b;
  for (float v : {0.0f, -0.0f, 0.5f, -1.0f, 1.0f, 1.5f, -3.0f, 1e-30f, 0.123456f}) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, bits);
  }
  const Bytes noise = Noise(64, 9);
  b.insert(b.end(), noise.begin(), noise.end());
  return b;
}

// Every byte value, a few times over, for the companded forms.
Bytes AllBytes(int times) {
  Bytes b;
  for (int t = 0; t < times; ++t) {
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>((v * 37 + t) & 0xFF));
  }
  return b;
}

Bytes ImaExtra(std::uint16_t per_block) {
  Bytes b;
  Put16(b, 2);
  Put16(b, per_block);
  return b;
}
std::uint16_t ImaPerBlock(std::uint16_t block_align, std::uint16_t channels) {
  return static_cast<std::uint16_t>((block_align - 4 * channels) * 2 / channels + 1);
}
Bytes Ima(std::uint16_t channels, std::uint16_t block_align, std::size_t data_bytes,
          std::uint32_t seed) {
  return Wave({0x11, channels, 22050, block_align, 4, ImaExtra(ImaPerBlock(block_align, channels))},
              Noise(data_bytes, seed));
}

// Microsoft ADPCM's table: the seven standard pairs, then any of the file's own.
Bytes MsExtra(std::uint16_t per_block, const std::vector<std::int16_t>& own = {}) {
  std::vector<std::int16_t> pairs = {256, 0,   512, -256, 0,    0,   192,
                                     64,  240, 0,   460,  -208, 392, -232};
  pairs.insert(pairs.end(), own.begin(), own.end());
  Bytes b;
  Put16(b, static_cast<std::uint32_t>(4 + 2 * pairs.size()));
  Put16(b, per_block);
  Put16(b, static_cast<std::uint32_t>(pairs.size() / 2));
  for (std::int16_t v : pairs) Put16(b, static_cast<std::uint16_t>(v));
  return b;
}
std::uint16_t MsPerBlock(std::uint16_t block_align, std::uint16_t channels) {
  return static_cast<std::uint16_t>((block_align - 7 * channels) * 2 / channels + 2);
}
// Noise whose blocks each pick a pair below `pairs`.
Bytes MsData(std::uint16_t channels, std::uint16_t block_align, std::size_t blocks, int pairs,
             std::uint32_t seed) {
  Bytes b = Noise(block_align * blocks, seed);
  for (std::size_t i = 0; i < blocks; ++i) {
    for (std::uint16_t c = 0; c < channels; ++c) b[i * block_align + c] %= pairs;
  }
  return b;
}
Bytes Ms(std::uint16_t channels, std::uint16_t block_align, std::size_t blocks, std::uint32_t seed,
         std::size_t trailing = 0) {
  Bytes data = MsData(channels, block_align, blocks, 7, seed);
  const Bytes tail = Noise(trailing, seed + 1);
  data.insert(data.end(), tail.begin(), tail.end());
  return Wave({2, channels, 22050, block_align, 4, MsExtra(MsPerBlock(block_align, channels))},
              data);
}

Bytes Pcm(std::uint16_t channels, std::uint16_t bits, std::size_t frames, std::uint32_t seed) {
  const auto frame = static_cast<std::uint16_t>(channels * bits / 8);
  return Wave({1, channels, 22050, frame, bits}, Noise(frame * frames, seed));
}

// `b` with the byte at `at` set to `v`.
Bytes With(Bytes b, std::size_t at, std::uint8_t v) {
  b.at(at) = v;
  return b;
}

enum class Expect {
  kSame,        // both decode it, to the same samples
  kRefused,     // SDL refused it, and so do we
  kOwnRefusal,  // SDL took it; our own checks refused it before as now (`reason`)
};

struct Case {
  const char* name;
  Bytes bytes;
  Expect expect = Expect::kSame;
  const char* reason = nullptr;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> HandMadeCases() {
  const Bytes list = Chunk("LIST", Noise(13, 5));  // odd: a pad byte follows
  const Bytes pcm16 = Noise(400, 6);
  const Fmt mono16{1, 1, 22050, 2, 16};
  std::vector<Case> cases = {
      {"pcm8_mono", Pcm(1, 8, 300, 1)},
      {"pcm8_stereo", Pcm(2, 8, 300, 2)},
      {"pcm8_8_channels", Pcm(8, 8, 100, 3)},
      {"pcm16_mono", Pcm(1, 16, 300, 4)},
      {"pcm16_stereo", Pcm(2, 16, 300, 5)},
      {"pcm16_3_channels", Pcm(3, 16, 100, 6)},
      {"pcm16_8_channels", Pcm(8, 16, 100, 7)},
      {"pcm24_mono", Pcm(1, 24, 300, 8)},
      {"pcm24_stereo", Pcm(2, 24, 300, 9)},
      {"pcm24_6_channels", Pcm(6, 24, 100, 10)},
      {"pcm32_mono", Pcm(1, 32, 300, 11)},
      {"pcm32_5_channels", Pcm(5, 32, 100, 12)},
      {"pcm16_half_a_frame_left_over", Wave(mono16, Noise(301, 13))},
      {"pcm16_stereo_in_blocks_of_a_sample", Wave({1, 2, 22050, 2, 16}, pcm16)},
      {"pcm8_stereo_in_blocks_of_a_sample", Wave({1, 2, 22050, 1, 8}, pcm16)},
      {"pcm16_in_padded_blocks", Wave({1, 1, 22050, 4, 16}, pcm16), Expect::kRefused},
      {"pcm24_in_blocks_of_a_byte", Wave({1, 1, 22050, 1, 24}, pcm16), Expect::kOwnRefusal,
       "blocks of 1 bytes"},
      {"pcm12", Wave({1, 1, 22050, 2, 12}, pcm16), Expect::kRefused},
      {"pcm_of_9_channels", Pcm(9, 8, 100, 14), Expect::kOwnRefusal, "9 channels"},
      {"pcm_at_99_a_second", Wave({1, 1, 99, 2, 16}, pcm16), Expect::kOwnRefusal, "sample rate 99"},
      {"float_mono", Wave({3, 1, 22050, 4, 32}, FloatData())},
      {"float_stereo", Wave({3, 2, 22050, 8, 32}, FloatData())},
      {"float_4_channels", Wave({3, 4, 22050, 16, 32}, Noise(16 * 50, 15))},
      {"float64", Wave({3, 1, 22050, 8, 64}, FloatData()), Expect::kRefused},
      {"alaw_mono", Wave({6, 1, 8000, 1, 8}, AllBytes(3))},
      {"alaw_stereo", Wave({6, 2, 8000, 2, 8}, AllBytes(2))},
      {"mulaw_mono", Wave({7, 1, 8000, 1, 8}, AllBytes(3))},
      {"mulaw_7_channels", Wave({7, 7, 8000, 7, 8}, AllBytes(7))},
      {"mulaw_in_padded_blocks", Wave({7, 1, 8000, 2, 8}, AllBytes(1)), Expect::kRefused},
      {"alaw16", Wave({6, 1, 8000, 2, 16}, AllBytes(1)), Expect::kRefused},
      {"ima_mono", Ima(1, 256, 256 * 9, 16)},
      {"ima_mono_and_a_cut_block", Ima(1, 256, 256 * 4 + 100, 17)},
      {"ima_stereo", Ima(2, 512, 512 * 5, 18)},
      {"ima_8_channels", Ima(8, 1024, 1024 * 3, 19)},
      {"ima_mono_short_blocks", Wave({0x11, 1, 22050, 256, 4, ImaExtra(100)}, Noise(256 * 3, 20))},
      {"ima_without_its_count", Wave({0x11, 1, 22050, 256, 4, {0, 0, 0xF9, 1}}, Noise(512, 21))},
      {"ima_counting_less_than_its_blocks_hold_without_saying",
       Wave({0x11, 1, 22050, 256, 4, {0, 0, 100, 0}}, Noise(512, 21)), Expect::kOwnRefusal,
       "more than its"},
      {"ima_less_than_a_block", Ima(1, 256, 200, 22), Expect::kRefused},
      {"ima_3_bits", Wave({0x11, 1, 22050, 256, 3, ImaExtra(505)}, Noise(256, 23)),
       Expect::kRefused},
      {"ima_blocks_not_of_words", Wave({0x11, 1, 22050, 258, 4, ImaExtra(509)}, Noise(516, 24)),
       Expect::kRefused},
      {"ima_3_channels_in_a_word_each", Wave({0x11, 3, 22050, 16, 4, ImaExtra(3)}, Noise(64, 25)),
       Expect::kRefused},
      {"ms_mono", Ms(1, 256, 9, 26)},
      {"ms_stereo", Ms(2, 512, 5, 27)},
      {"ms_stereo_and_a_cut_block", Ms(2, 512, 3, 28, 300)},
      {"ms_own_predictors",
       Wave({2, 1, 22050, 128, 4, MsExtra(MsPerBlock(128, 1), {300, -100, -32768, 32767})},
            MsData(1, 128, 8, 9, 29))},
      {"ms_short_blocks", Wave({2, 2, 22050, 512, 4, MsExtra(200)}, MsData(2, 512, 4, 7, 30))},
      {"ms_3_channels", Wave({2, 3, 22050, 512, 4, MsExtra(MsPerBlock(512, 3))}, Noise(512, 31)),
       Expect::kRefused},
      {"ms_blocks_of_1_sample", Wave({2, 1, 22050, 256, 4, MsExtra(1)}, MsData(1, 256, 2, 7, 32)),
       Expect::kRefused},
      {"ms_predictor_past_the_table",
       Wave({2, 1, 22050, 256, 4, MsExtra(500)}, With(MsData(1, 256, 2, 7, 33), 256, 9)),
       Expect::kRefused},
      {"ms_wrong_standard_pair",
       Wave({2, 1, 22050, 256, 4, With(MsExtra(500), 6 + 4, 1)}, MsData(1, 256, 2, 7, 34)),
       Expect::kRefused},
      {"ms_extensible", Extensible(2, 1, 256, 4, 500, MsData(1, 256, 2, 7, 35)), Expect::kRefused},
      {"extensible_pcm16_stereo", Extensible(1, 2, 4, 16, 16, Noise(400, 36))},
      {"extensible_pcm24", Extensible(1, 1, 3, 24, 24, Noise(300, 37))},
      {"extensible_pcm32_in_24_bits", Extensible(1, 2, 8, 32, 24, Noise(400, 38))},
      {"extensible_float", Extensible(3, 1, 4, 32, 32, FloatData())},
      {"extensible_alaw", Extensible(6, 1, 1, 8, 8, AllBytes(1))},
      {"extensible_mulaw", Extensible(7, 2, 2, 8, 8, AllBytes(2))},
      {"extensible_ima_stereo",
       Extensible(0x11, 2, 512, 4, ImaPerBlock(512, 2), Noise(512 * 3, 39))},
      {"extensible_unknown_guid",
       Wave({0xFFFE, 1, 22050, 2, 16, ExtensibleTail(1, 16, 0x72)}, pcm16), Expect::kRefused},
      {"extensible_too_short", Wave({0xFFFE, 1, 22050, 2, 16, {0, 0}}, pcm16), Expect::kRefused},
      {"extensible_of_a_short_size",
       Wave({0xFFFE, 1, 22050, 2, 16, With(ExtensibleTail(1, 16), 0, 20)}, pcm16),
       Expect::kRefused},
      {"mpeg", Wave({0x55, 1, 22050, 1, 0}, pcm16), Expect::kRefused},
      {"chunks_around", Riff({list, FmtChunk(mono16), Chunk("fact", {1, 0, 0, 0}), list,
                              Chunk("data", pcm16), list})},
      {"riff_size_of_0", Riff({FmtChunk(mono16), Chunk("data", pcm16)}, 0)},
      {"riff_size_past_the_end", Riff({FmtChunk(mono16), Chunk("data", pcm16)}, 1 << 20)},
      {"riff_size_ending_inside_the_data", Riff({FmtChunk(mono16), Chunk("data", pcm16)}, 40)},
      {"riff_size_ending_before_the_data", Riff({FmtChunk(mono16), Chunk("data", pcm16)}, 28),
       Expect::kRefused},
      {"riff_size_ending_before_the_format", Riff({FmtChunk(mono16), Chunk("data", pcm16)}, 4),
       Expect::kRefused},
      {"second_data_chunk", Riff({FmtChunk(mono16), Chunk("data", pcm16), Chunk("data", {1, 2})})},
      {"second_format_chunk",
       Riff({FmtChunk(mono16), Chunk("data", pcm16), FmtChunk({1, 1, 8000, 1, 8})})},
      {"format_after_data", Riff({Chunk("data", pcm16), FmtChunk(mono16)}), Expect::kRefused},
      {"no_data", Riff({FmtChunk(mono16)}), Expect::kRefused},
      {"empty_data", Wave(mono16, {}), Expect::kRefused},
  };
  return cases;
}

// Decodes alike, refused alike, or refused by our own checks, which ran before SDL's.
void ExpectAsBefore(const Case& c) {
  const auto sdl = SdlSamples(c.bytes);
  const Decoded ours = Ours(c.bytes);
  switch (c.expect) {
    case Expect::kSame:
      ASSERT_TRUE(sdl.has_value()) << "SDL: " << SDL_GetError();
      ASSERT_TRUE(ours.samples.has_value()) << ours.refusal;
      EXPECT_FALSE(ours.samples->empty());
      EXPECT_EQ(FirstDifference(*ours.samples, *sdl), "");
      break;
    case Expect::kRefused:
      EXPECT_FALSE(sdl.has_value()) << "SDL decoded " << sdl->size() << " samples";
      EXPECT_FALSE(ours.samples.has_value()) << ours.samples->size() << " samples";
      break;
    case Expect::kOwnRefusal:
      EXPECT_TRUE(sdl.has_value()) << "SDL: " << SDL_GetError();
      EXPECT_NE(ours.refusal.find(c.reason), std::string::npos) << ours.refusal;
      break;
  }
}

class WaveAsSdlDecodedIt : public ::testing::TestWithParam<Case> {};

TEST_P(WaveAsSdlDecodedIt, SameSamplesOrBothRefuse) {
  ExpectAsBefore(GetParam());
}

INSTANTIATE_TEST_SUITE_P(HandMade, WaveAsSdlDecodedIt, ::testing::ValuesIn(HandMadeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The program's own sounds and the fuzzer's seeds.
TEST(WaveAsSdlDecodedIt, GeneratedMediaAndSeeds) {
  int files = 0;
  for (const char* dir : {WALKTHROUGH_MEDIA_DIR, WALKTHROUGH_WAVE_SEEDS}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".wav") continue;
      SCOPED_TRACE(entry.path().string());
      ExpectAsBefore({"file", ReadAll(entry.path())});
      ++files;
    }
  }
  EXPECT_GE(files, 14);  // two sounds and twelve seeds
}

// Where SDL is wrong, a form's own rules. SDL reads the last, short word of every channel
// after the first from where the previous channel's stopped; each channel's word starts 4
// bytes after the one before.
TEST(WaveWhereSdlIsWrong, ImaChannelsKeepTheirOwnWordsInAShortLastWord) {
  // Stereo, one block: a header a channel, then one word each of 3 samples.
  Bytes data = {0, 0, 0, 0, 0, 0, 0, 0};
  data.insert(data.end(), {0x77, 0x07, 0, 0, 0x11, 0x01, 0, 0});
  const Bytes file = Wave({0x11, 2, 22050, 16, 4, ImaExtra(4)}, data);
  const Decoded ours = Ours(file);
  ASSERT_TRUE(ours.samples.has_value()) << ours.refusal;
  // Nibble 7 adds step/8 + step + step/2 + step/4 and moves 8 steps up: 7 adds 11, 16 adds
  // 30, 34 adds 63. Nibble 1 adds step/4 (1) and stays at the first step.
  const std::vector<float> left = {0, 11, 41, 104}, right = {0, 1, 2, 3};
  std::vector<float> expected;
  for (std::size_t i = 0; i < left.size(); ++i) {
    expected.push_back((left[i] / 32768.0f + right[i] / 32768.0f) / 2.0f);
  }
  EXPECT_EQ(FirstDifference(*ours.samples, expected), "");
  const auto sdl = SdlSamples(file);
  ASSERT_TRUE(sdl.has_value());
  EXPECT_NE(FirstDifference(*sdl, expected), "") << "SDL fixed: drop this case";
}

// SDL takes a pair one past the table's end (a read past its copy of the table).
TEST(WaveWhereSdlIsWrong, MsPredictorOnePastTheTableIsRefused) {
  const Bytes file =
      Wave({2, 1, 22050, 256, 4, MsExtra(500)}, With(MsData(1, 256, 2, 7, 40), 256, 7));
  EXPECT_NE(Ours(file).refusal.find("names predictor pair 7 of 7"), std::string::npos);
}

// Why the program refused, before SDL looked, files that SDL takes; and a pair past the table.
bool OwnRefusal(const std::string& why) {
  for (const char* own :
       {"sample rate", "channels", "samples a block do not fit", "blocks of 0 samples",
        "longer than the limit", "more than its", "truncated", "format chunk too short",
        "of 24 bits in format 1", "names predictor pair"}) {
    if (why.find(own) != std::string::npos) return true;
  }
  return false;
}

// What SDL made of files a byte away from the hand-made ones, anywhere in their headers and
// first blocks: ours is the same, or refused where SDL's checks or the program's own refused.
TEST(WaveAsSdlDecodedIt, FilesOneByteAway) {
  std::mt19937 random(1234);
  int same = 0, refused = 0, skipped = 0;
  for (const Case& c : HandMadeCases()) {
    if (c.expect != Expect::kSame) continue;
    for (int i = 0; i < 150; ++i) {
      Bytes bytes = c.bytes;
      const std::size_t at = random() % std::min<std::size_t>(bytes.size(), 120);
      bytes[at] = static_cast<std::uint8_t>(random());
      const Decoded ours = Ours(bytes);
      // A chunk past the file's end was refused before SDL saw it, then as now (SDL allocates
      // what the chunk claims).
      if (ours.refusal.find("truncated: a chunk claims") != std::string::npos) continue;
      const auto sdl = SdlSamples(bytes);
      if (!sdl) {
        EXPECT_FALSE(ours.samples.has_value()) << c.name << " byte " << at;
        ++refused;
      } else if (ours.samples) {
        const std::string difference = FirstDifference(*ours.samples, *sdl);
        const std::uint16_t tag = static_cast<std::uint16_t>(LittleEndian16(bytes.data() + 20));
        const bool sdl_wrong =
            (tag == 0x11 || tag == 0xFFFE) && LittleEndian16(bytes.data() + 22) > 1;
        if (sdl_wrong && !difference.empty()) {
          ++skipped;
          continue;
        }
        EXPECT_EQ(difference, "") << c.name << " byte " << at;
        ++same;
      } else {
        EXPECT_TRUE(OwnRefusal(ours.refusal)) << c.name << " byte " << at << ": " << ours.refusal;
      }
    }
  }
  EXPECT_GT(same, 3000);
  EXPECT_GT(refused, 1000);
  EXPECT_LT(skipped, 20);
}

}  // namespace
