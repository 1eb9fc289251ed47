#include "platform/media/wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/media/media_file.h"

namespace platform::media {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  RefuseMedia("sound", path, why);
}

constexpr std::uint32_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11,
                        kExtensible = 0xFFFE;
constexpr std::int64_t kMinRate = 100, kMaxRate = 200000;  // DirectSound's range of rates

// An extensible format's sub-format: the old format tag in the first two bytes of this GUID.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0, 0, 0,    0, 0x10, 0,    0x80,
                                                         0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

// Microsoft ADPCM's seven predictor pairs, which every file must start its table with.
constexpr std::array<std::int16_t, 14> kMsPresets = {256, 0,   512, -256, 0,    0,   192,
                                                     64,  240, 0,   460,  -208, 392, -232};

// Holds an offset rather than a pointer; it becomes a pointer only while the file's bytes are
// alive.
struct Chunk {
  std::size_t at = 0, size = 0;  // of the chunk's body
  bool found = false;
};

// Every chunk must lie inside the file, so that nothing is allocated for what one claims. The
// format and data chunks are looked for inside the RIFF form only (a size of 0 is a writer that
// never came back to fill it in: the whole file); the first of each counts, the format first.
void WalkChunks(const std::string& path, const std::vector<std::uint8_t>& b, Chunk& fmt,
                Chunk& data) {
  if (b.size() < 12) Refuse(path, "truncated: too short for a RIFF header");
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    Refuse(path, "not a wave file (no RIFF WAVE header)");
  }
  const std::uint64_t riff_size = LittleEndian32(b.data() + 4);
  const std::uint64_t form_end = riff_size == 0 ? UINT64_MAX : 8 + riff_size;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::size_t size = LittleEndian32(b.data() + at + 4);
    if (size > b.size() - at - 8) {
      Refuse(path, "truncated: a chunk claims " + std::to_string(size) + " bytes, the file holds " +
                       std::to_string(b.size() - at - 8));
    }
    if (at < form_end && !(fmt.found && data.found)) {
      if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && !fmt.found) {
        if (data.found) Refuse(path, "malformed: the format chunk comes after the data chunk");
        fmt = {at + 8, size, true};
      } else if (std::memcmp(b.data() + at, "data", 4) == 0 && !data.found) {
        data = {at + 8, size, true};
      }
    }
    at += 8 + size + (size & 1);
  }
  if (!fmt.found) Refuse(path, "malformed: no format chunk");
  if (fmt.size < 16) Refuse(path, "malformed: format chunk too short");
  if (!data.found) Refuse(path, "malformed: no data chunk");
}

// What the format chunk says, checked: every field the decoders rely on is in range.
struct Format {
  std::uint32_t tag = 0;  // an extensible format's sub-format
  std::uint32_t channels = 0, block_align = 0, bits = 0;
  std::uint64_t per_block = 0;                 // ADPCM: samples a channel a block
  std::uint64_t estimate = 0;                  // frames, an upper bound known from the format
  const std::uint8_t* coefficients = nullptr;  // MS ADPCM: pairs of 16-bit predictors
  std::uint32_t coefficient_count = 0;
};

std::string Unsupported(const Format& f, const std::string& why) {
  return "unsupported: " + why + " in format " + std::to_string(f.tag);
}

// The sample forms: the format's tag and bits, then the block it packs them in.
void CheckSamples(const std::string& path, const Format& f, bool extensible) {
  switch (f.tag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw: {
      const bool known = f.tag == kPcm ? f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32
                         : f.tag == kFloat ? f.bits == 32
                                           : f.bits == 8;
      if (!known) Refuse(path, Unsupported(f, std::to_string(f.bits) + "-bit samples"));
      // Frames are read one after another: a block is a frame or a whole part of one, never a
      // padded frame; 24-bit and companded samples come a frame a block.
      const std::uint32_t frame_bytes = f.channels * f.bits / 8;
      const bool whole = f.bits == 24 || f.tag == kALaw || f.tag == kMuLaw
                             ? f.block_align == frame_bytes
                             : frame_bytes % f.block_align == 0;
      if (!whole) {
        Refuse(path, Unsupported(f, "blocks of " + std::to_string(f.block_align) + " bytes for " +
                                        std::to_string(f.channels) + " channels of " +
                                        std::to_string(f.bits) + " bits"));
      }
      return;
    }
    case kMsAdpcm:
    case kImaAdpcm:
      if (f.bits != 4) Refuse(path, Unsupported(f, std::to_string(f.bits) + "-bit samples"));
      if (f.tag == kMsAdpcm && extensible) {
        Refuse(path, "unsupported: Microsoft ADPCM in the extensible format");
      }
      if (f.tag == kMsAdpcm && f.channels > 2) {
        Refuse(path, Unsupported(f, std::to_string(f.channels) + " channels"));
      }
      return;
    default:
      Refuse(path, "unsupported wave format " + std::to_string(f.tag));
  }
}

// A block holds a header a channel (7 bytes for MS, 4 for IMA) giving the first one or two
// samples, then 4 bits a sample; IMA packs each channel's in 4-byte words, 8 samples a word.
void CheckBlocks(const std::string& path, Format& f, const std::uint8_t* fmt, std::size_t fmt_size,
                 bool extensible) {
  if (fmt_size < 20) Refuse(path, "malformed: ADPCM format chunk too short");
  const bool ms = f.tag == kMsAdpcm;
  const std::uint64_t header = (ms ? 7u : 4u) * f.channels;
  const std::uint64_t in_header = ms ? 2 : 1;
  const std::uint64_t declared = LittleEndian16(fmt + 18);
  if (declared == 0) Refuse(path, "malformed: ADPCM blocks of 0 samples");
  if (f.block_align < header || declared > (f.block_align - header) * 2 / f.channels + in_header) {
    Refuse(path, "malformed: " + std::to_string(declared) +
                     " samples a block do not fit in a block of " + std::to_string(f.block_align) +
                     " bytes");
  }
  f.estimate = declared;
  f.per_block = declared;
  if (ms) {
    if (declared == 1) Refuse(path, "malformed: Microsoft ADPCM blocks of 1 sample");
    if (fmt_size < 22) Refuse(path, "malformed: Microsoft ADPCM format chunk too short");
    // The byte in a block that picks a pair reaches the first 256 only.
    f.coefficient_count = std::min<std::uint32_t>(LittleEndian16(fmt + 20), 256);
    const std::uint32_t extra = LittleEndian16(fmt + 16);
    if (fmt_size < 22 + 4 * std::size_t{f.coefficient_count} ||
        extra < 4 + 4 * f.coefficient_count) {
      Refuse(path, "malformed: Microsoft ADPCM format chunk too short for its " +
                       std::to_string(f.coefficient_count) + " predictor pairs");
    }
    f.coefficients = fmt + 22;
    for (std::size_t i = 0; i < kMsPresets.size(); ++i) {
      if (f.coefficient_count < 7 ||
          static_cast<std::int16_t>(LittleEndian16(f.coefficients + 2 * i)) != kMsPresets[i]) {
        Refuse(path, "malformed: Microsoft ADPCM predictor table without the standard seven pairs");
      }
    }
    return;
  }
  if (f.block_align % 4 != 0) {
    Refuse(path, "malformed: IMA ADPCM blocks of " + std::to_string(f.block_align) +
                     " bytes, not whole 4-byte words");
  }
  // Without the two bytes that hold it, the count a block is what fills the block.
  if (!extensible && LittleEndian16(fmt + 16) < 2) {
    f.per_block = (f.block_align - header) * 2 / f.channels + 1;
  }
  const std::uint64_t words = (f.per_block - 1 + 7) / 8;
  if (f.block_align - header < words * 4 * f.channels) {
    Refuse(path, "malformed: " + std::to_string(f.per_block) +
                     " samples a block do not fit in a block of " + std::to_string(f.block_align) +
                     " bytes");
  }
}

// The format chunk read and checked, and how many frames the data decodes to at most.
Format FormatOf(const std::string& path, const std::uint8_t* fmt, std::size_t fmt_size,
                std::size_t data_size) {
  Format f;
  f.tag = LittleEndian16(fmt);
  f.channels = LittleEndian16(fmt + 2);
  f.block_align = LittleEndian16(fmt + 12);
  f.bits = LittleEndian16(fmt + 14);
  const bool extensible = f.tag == kExtensible;
  if (extensible) {
    if (fmt_size < 40 || LittleEndian16(fmt + 16) < 22) {
      Refuse(path, "malformed: extensible format chunk too short");
    }
    if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), fmt + 26)) {
      Refuse(path, "unsupported: an extensible format of an unknown sub-format");
    }
    f.tag = LittleEndian16(fmt + 24);
  }
  if (f.channels == 0 || f.channels > 8) {
    Refuse(path, "malformed: " + std::to_string(f.channels) + " channels");
  }
  if (f.block_align == 0) Refuse(path, "malformed: a block of 0 bytes");
  CheckSamples(path, f, extensible);
  if (f.tag == kMsAdpcm || f.tag == kImaAdpcm) {
    CheckBlocks(path, f, fmt, fmt_size, extensible);
    f.estimate *= (data_size + f.block_align - 1) / f.block_align;
  } else {
    f.estimate = data_size / (f.channels * f.bits / 8);
  }
  return f;
}

// How many frames the data decodes to: whole frames, or whole blocks (a last block cut short
// is dropped).
std::uint64_t FramesOf(const Format& f, std::size_t data_size) {
  if (f.tag == kMsAdpcm || f.tag == kImaAdpcm) return data_size / f.block_align * f.per_block;
  return data_size / (f.channels * f.bits / 8);
}

// The 16-bit value of each A-law or mu-law byte (G.711).
std::array<std::int16_t, 256> CompandingTable(bool a_law) {
  std::array<std::int16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    int v;
    if (a_law) {
      const int b = byte ^ 0x55;
      const int exponent = (b >> 4) & 7;
      int mantissa = ((b & 0xF) << 4) | 8;
      if (exponent > 0) mantissa += 0x100;
      if (exponent > 1) mantissa <<= exponent - 1;
      v = b & 0x80 ? mantissa : -mantissa;
    } else {
      const int b = ~byte & 0xFF;
      const int exponent = (b >> 4) & 7;
      v = ((((b & 0xF) << 3) + 0x84) << exponent) - 0x84;
      if (b & 0x80) v = -v;
    }
    table[static_cast<std::size_t>(byte)] = static_cast<std::int16_t>(v);
  }
  return table;
}

float FromInt16(std::int32_t v) {
  return static_cast<float>(v) / 32768.0f;
}

// One sample of a PCM, float or companded frame, in -1 ... 1; a float sample that is not a
// number is silence, one past full scale is clipped.
float SampleAt(const Format& f, const std::uint8_t* p) {
  static const std::array<std::int16_t, 256> a_law = CompandingTable(true);
  static const std::array<std::int16_t, 256> mu_law = CompandingTable(false);
  switch (f.tag) {
    case kALaw:
      return FromInt16(a_law[p[0]]);
    case kMuLaw:
      return FromInt16(mu_law[p[0]]);
    case kFloat: {
      float v;
      const std::uint32_t bits = LittleEndian32(p);
      std::memcpy(&v, &bits, sizeof v);
      return std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
    }
    default:
      break;
  }
  switch (f.bits) {
    case 8:
      return (p[0] - 128) / 128.0f;
    case 16:
      return FromInt16(static_cast<std::int16_t>(LittleEndian16(p)));
    default: {  // 24 bits are the top of 32
      const std::uint32_t v =
          f.bits == 24 ? (p[0] << 8 | p[1] << 16 | std::uint32_t{p[2]} << 24) : LittleEndian32(p);
      return static_cast<float>(static_cast<std::int32_t>(v) / 2147483648.0);
    }
  }
}

void DecodeFrames(const Format& f, const std::uint8_t* data, std::vector<float>& out) {
  const std::size_t sample_bytes = f.bits / 8;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* frame = data + i * sample_bytes * f.channels;
    float sum = 0;
    for (std::uint32_t c = 0; c < f.channels; ++c) sum += SampleAt(f, frame + c * sample_bytes);
    out[i] = sum / static_cast<float>(f.channels);
  }
}

std::int32_t Clamp16(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// IMA ADPCM: each channel's block on its own, added into the frames it shares.
void DecodeIma(const Format& f, const std::uint8_t* data, std::vector<float>& out) {
  static constexpr std::int8_t kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                 -1, -1, -1, -1, 2, 4, 6, 8};
  static constexpr std::uint16_t kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  const std::size_t blocks = out.size() / f.per_block;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* block = data + b * f.block_align;
    float* frames = out.data() + b * f.per_block;
    for (std::uint32_t c = 0; c < f.channels; ++c) {
      const std::uint8_t* header = block + 4 * c;
      std::int32_t sample = static_cast<std::int16_t>(LittleEndian16(header));
      int index = header[2] < 0x80 ? header[2] : 0;  // a negative index is the first step
      frames[0] += FromInt16(sample);
      for (std::uint64_t i = 1; i < f.per_block; ++i) {
        const std::uint64_t n = i - 1;  // the channel's words interleave with the others'
        const std::uint8_t byte =
            block[4 * f.channels + 4 * ((n / 8) * f.channels + c) + (n % 8) / 2];
        const unsigned nibble = n % 2 ? byte >> 4 : byte & 0xF;
        index = std::clamp(index, 0, 88);
        const std::int32_t step = kSteps[index];
        index += kIndexStep[nibble];
        // The shifts drop low bits as the reference encoder's did; a multiply rounds otherwise.
        std::int32_t delta = step >> 3;
        if (nibble & 4) delta += step;
        if (nibble & 2) delta += step >> 1;
        if (nibble & 1) delta += step >> 2;
        sample = Clamp16(sample + (nibble & 8 ? -delta : delta));
        frames[i] += FromInt16(sample);
      }
    }
  }
  for (float& v : out) v /= static_cast<float>(f.channels);
}

// Microsoft ADPCM: the channels' nibbles alternate, high nibble first, so frames go in order.
void DecodeMs(const Format& f, const std::uint8_t* data, std::vector<float>& out) {
  static constexpr std::int32_t kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                              768, 614, 512, 409, 307, 230, 230, 230};
  const std::uint32_t ch = f.channels;
  const std::size_t blocks = out.size() / f.per_block;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* block = data + b * f.block_align;
    float* frames = out.data() + b * f.per_block;
    std::int32_t coeff1[2], coeff2[2], delta[2], newer[2], older[2];
    for (std::uint32_t c = 0; c < ch; ++c) {
      const std::uint8_t* pair = f.coefficients + 4 * block[c];  // checked before decoding
      coeff1[c] = static_cast<std::int16_t>(LittleEndian16(pair));
      coeff2[c] = static_cast<std::int16_t>(LittleEndian16(pair + 2));
      delta[c] = static_cast<std::int32_t>(LittleEndian16(block + ch + 2 * c));
      newer[c] = static_cast<std::int16_t>(LittleEndian16(block + 3 * ch + 2 * c));
      older[c] = static_cast<std::int16_t>(LittleEndian16(block + 5 * ch + 2 * c));
    }
    for (std::uint32_t c = 0; c < ch; ++c) frames[0] += FromInt16(older[c]);
    for (std::uint32_t c = 0; c < ch; ++c) frames[1] += FromInt16(newer[c]);
    std::size_t nibble_at = 0;
    for (std::uint64_t i = 2; i < f.per_block; ++i) {
      for (std::uint32_t c = 0; c < ch; ++c, ++nibble_at) {
        const std::uint8_t byte = block[7 * ch + nibble_at / 2];
        const unsigned nibble = nibble_at % 2 ? byte & 0xF : byte >> 4;
        // 64 bits: a file's own predictors may be -32768, and so may both samples.
        const std::int64_t predicted =
            (std::int64_t{newer[c]} * coeff1[c] + std::int64_t{older[c]} * coeff2[c]) / 256;
        const std::int32_t error = static_cast<std::int32_t>(nibble) - (nibble & 8 ? 16 : 0);
        const std::int32_t sample = Clamp16(predicted + std::int64_t{delta[c]} * error);
        delta[c] = std::clamp(delta[c] * kAdapt[nibble] / 256, 16, 65535);
        older[c] = newer[c];
        newer[c] = sample;
        frames[i] += FromInt16(sample);
      }
    }
  }
  for (float& v : out) v /= static_cast<float>(ch);
}

// Each block's predictor pairs, before anything is allocated for the samples.
void CheckPredictors(const std::string& path, const Format& f, const std::uint8_t* data,
                     std::size_t blocks) {
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::uint32_t c = 0; c < f.channels; ++c) {
      const std::uint32_t index = data[b * f.block_align + c];
      if (index >= f.coefficient_count) {
        Refuse(path, "malformed: block " + std::to_string(b) + " names predictor pair " +
                         std::to_string(index) + " of " + std::to_string(f.coefficient_count));
      }
    }
  }
}

}  // namespace

Sound DecodeWave(const std::string& path, std::vector<std::uint8_t> bytes) {
  Chunk fmt, data;
  WalkChunks(path, bytes, fmt, data);
  const std::uint8_t* f = bytes.data() + fmt.at;
  const std::int64_t rate = LittleEndian32(f + 4);
  if (rate < kMinRate || rate > kMaxRate) {
    Refuse(path, "sample rate " + std::to_string(rate) + " is outside 100 ... 200000");
  }
  const Format format = FormatOf(path, f, fmt.size, data.size);
  if (format.estimate == 0) Refuse(path, "has no samples (its data chunk holds no whole frame)");
  if (format.estimate > static_cast<std::uint64_t>(kMaxSoundSeconds * rate)) {
    Refuse(path, "decoded, it lasts " + std::to_string(format.estimate / rate) +
                     " s, longer than the limit of " + std::to_string(kMaxSoundSeconds) + " s");
  }
  const std::uint64_t frames = FramesOf(format, data.size);
  if (frames == 0) Refuse(path, "has no samples (its data chunk holds no whole block)");
  if (frames > format.estimate) {  // blocks filled past the count the format gives
    Refuse(path, "decodes to " + std::to_string(frames) + " frames, more than its " +
                     std::to_string(format.estimate));
  }
  const std::uint8_t* samples = bytes.data() + data.at;
  if (format.tag == kMsAdpcm)
    CheckPredictors(path, format, samples, data.size / format.block_align);

  Sound sound;
  sound.rate = static_cast<std::int32_t>(rate);
  sound.samples.resize(frames);
  switch (format.tag) {
    case kImaAdpcm:
      DecodeIma(format, samples, sound.samples);
      break;
    case kMsAdpcm:
      DecodeMs(format, samples, sound.samples);
      break;
    default:
      DecodeFrames(format, samples, sound.samples);
  }
  std::vector<std::uint8_t>().swap(bytes);  // the file's bytes are done with
  return sound;
}

Sound LoadWaveFile(const std::string& path) {
  // Reading happens inside the lambda too, so a failed allocation for the file's bytes is refused
  // in the same way as one during decoding.
  return RefuseWhenOutOfMemory("sound", path, [&] {
    return DecodeWave(path, ReadMediaFile("sound", path, kMaxWaveFileBytes));
  });
}

}  // namespace platform::media
