/*
 * Turns the bytes of a RIFF wave file into mono floats, checking layout and length before SDL
 * decodes anything. DecodeWave fixes the order: WalkChunks locates the format and data chunks,
 * FramesOf derives the greatest frame count they allow, SDL decodes, and SampleAt scales samples
 * that are then averaged across channels. Later steps lean on earlier ones: the basic format
 * fields are read unchecked because WalkChunks demanded 16 bytes, and SDL's result is held against
 * the count from FramesOf. A refusal leaves by exception, so no partial Sound is returned.
 */
#include "platform/media/wave.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/media/media_file.h"

namespace platform::media {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  RefuseMedia("sound", path, why);
}

constexpr std::uint32_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11,
                        kExtensible = 0xFFFE;
constexpr std::int64_t kMinRate = 100, kMaxRate = 200000;  // DirectSound's range of rates

// Holds an offset rather than a pointer; it becomes a pointer only while the file's bytes are
// alive.
struct Chunk {
  std::size_t at = 0, size = 0;  // of the chunk's body
  bool found = false;
};

// Every chunk must lie inside the file: SDL_LoadWAV allocates what the data chunk claims.
void WalkChunks(const std::string& path, const std::vector<std::uint8_t>& b, Chunk& fmt,
                Chunk& data) {
  if (b.size() < 12) Refuse(path, "truncated: too short for a RIFF header");
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    Refuse(path, "not a wave file (no RIFF WAVE header)");
  }
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::size_t size = LittleEndian32(b.data() + at + 4);
    // The loop condition guarantees at + 8 <= b.size(), so this subtraction cannot wrap.
    if (size > b.size() - at - 8) {
      Refuse(path, "truncated: a chunk claims " + std::to_string(size) + " bytes, the file holds " +
                       std::to_string(b.size() - at - 8));
    }
    Chunk* chunk = std::memcmp(b.data() + at, "fmt ", 4) == 0   ? &fmt
                   : std::memcmp(b.data() + at, "data", 4) == 0 ? &data
                                                                : nullptr;
    // The first chunk of a kind wins; later duplicates are bounds-checked but otherwise ignored.
    if (chunk && !chunk->found) *chunk = {at + 8, size, true};
    // Chunk bodies are padded to an even length: a 5-byte body advances 8 + 5 + 1 = 14. If the
    // last pad byte is absent, `at` ends one past the file and the loop stops.
    at += 8 + size + (size & 1);
  }
  if (!fmt.found) Refuse(path, "malformed: no format chunk");
  if (fmt.size < 16) Refuse(path, "malformed: format chunk too short");
  if (!data.found) Refuse(path, "malformed: no data chunk");
}

// How many frames the data decodes to, from the format alone.
std::uint64_t FramesOf(const std::string& path, const std::uint8_t* f, std::size_t fmt_size,
                       std::size_t data_size) {
  std::uint32_t tag = LittleEndian16(f);
  const std::uint32_t channels = LittleEndian16(f + 2);
  const std::uint32_t block_align = LittleEndian16(f + 12);
  const std::uint32_t bits = LittleEndian16(f + 14);
  // The 40-byte test keeps the read at offset 24 inside the chunk; a shorter extensible chunk
  // keeps its tag and is refused below as unsupported.
  if (tag == kExtensible && fmt_size >= 40) tag = LittleEndian16(f + 24);  // its sub-format
  if (channels == 0 || channels > 8) {
    Refuse(path, "malformed: " + std::to_string(channels) + " channels");
  }
  if (block_align == 0) Refuse(path, "malformed: a block of 0 bytes");
  switch (tag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw: {
      const bool known = tag == kPcm     ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                         : tag == kFloat ? bits == 32
                                         : bits == 8;
      if (!known) {
        Refuse(path, "unsupported: " + std::to_string(bits) + "-bit samples in format " +
                         std::to_string(tag));
      }
      // The accepted depths and the channel check make the divisor at least 1. A trailing partial
      // frame is dropped: 4002 bytes of 16-bit stereo give 4002 / 4 = 1000 frames.
      return data_size / (channels * bits / 8);
    }
    case kMsAdpcm:
    case kImaAdpcm: {
      if (fmt_size < 20) Refuse(path, "malformed: ADPCM format chunk too short");
      const std::uint64_t per_block = LittleEndian16(f + 18);
      if (per_block == 0) Refuse(path, "malformed: ADPCM blocks of 0 samples");
      // A block holds a header a channel (7 bytes for MS, 4 for IMA) giving the first one or two
      // samples, then 4 bits a sample: more than that is a lie, and one SDL would refuse.
      const std::uint64_t header = (tag == kMsAdpcm ? 7u : 4u) * channels;
      const std::uint64_t in_header = tag == kMsAdpcm ? 2 : 1;
      // The header test must come first, since the unsigned subtraction would wrap for a smaller
      // block. A 256-byte mono IMA block may claim up to (256 - 4) * 2 / 1 + 1 = 505 samples.
      if (block_align < header || per_block > (block_align - header) * 2 / channels + in_header) {
        Refuse(path, "malformed: " + std::to_string(per_block) +
                         " samples a block do not fit in a block of " +
                         std::to_string(block_align) + " bytes");
      }
      // Rounds up, so a partial last block counts as whole and the result stays an upper bound:
      // 600 bytes in 256-byte blocks count as 3 blocks.
      return (data_size + block_align - 1) / block_align * per_block;
    }
    default:
      Refuse(path, "unsupported wave format " + std::to_string(tag));
  }
}

// One channel's sample of SDL's decoded format, in -1 ... 1; a float sample that is not a
// number is silence, one past full scale is clipped.
float SampleAt(SDL_AudioFormat format, const std::uint8_t* p) {
  switch (format) {
    case AUDIO_U8:
      return (p[0] - 128) / 128.0f;
    case AUDIO_S16LSB:
      return static_cast<std::int16_t>(LittleEndian16(p)) / 32768.0f;
    case AUDIO_S32LSB:
      return static_cast<float>(static_cast<std::int32_t>(LittleEndian32(p)) / 2147483648.0);
    default: {  // AUDIO_F32LSB
      float v;
      const std::uint32_t bits = LittleEndian32(p);
      std::memcpy(&v, &bits, sizeof v);
      // The finite test has to precede the clamp: fmin and fmax ignore a NaN operand, which would
      // turn NaN into full scale 1 instead of silence.
      return std::isfinite(v) ? std::fmax(-1.0f, std::fmin(1.0f, v)) : 0.0f;
    }
  }
}

}  // namespace

Sound DecodeWave(const std::string& path, std::vector<std::uint8_t> bytes) {
  Chunk fmt, data;
  WalkChunks(path, bytes, fmt, data);
  const std::uint8_t* f = bytes.data() + fmt.at;
  // The 64-bit type keeps a large unsigned rate from turning negative, and the range check keeps
  // the division by rate below from dividing by zero.
  const std::int64_t rate = LittleEndian32(f + 4);
  if (rate < kMinRate || rate > kMaxRate) {
    Refuse(path, "sample rate " + std::to_string(rate) + " is outside 100 ... 200000");
  }
  const std::uint64_t frames = FramesOf(path, f, fmt.size, data.size);
  if (frames == 0) Refuse(path, "has no samples (its data chunk holds no whole frame)");
  if (frames > static_cast<std::uint64_t>(kMaxSoundSeconds * rate)) {
    Refuse(path, "decoded, it lasts " + std::to_string(frames / rate) +
                     " s, longer than the limit of " + std::to_string(kMaxSoundSeconds) + " s");
  }

  SDL_AudioSpec decoded_as{};
  Uint8* decoded = nullptr;
  Uint32 length = 0;
  // The stream reads `bytes` in place, so they must outlive the load, and their size must fit an
  // int; LoadWaveFile's 64 MiB cap ensures that for files.
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr || SDL_LoadWAV_RW(stream, 1, &decoded_as, &decoded, &length) == nullptr) {
    const std::string error = SDL_GetError();
    // SDL says so when its own allocation fails; that is no fault of the file.
    if (error == "Out of memory") Refuse(path, "out of memory while decoding it");
    Refuse(path, "malformed: " + error);
  }
  // Takes ownership at once, so SDL's buffer is freed even when a later refusal or the resize
  // throws.
  std::unique_ptr<Uint8, void (*)(Uint8*)> owned(decoded, [](Uint8* p) { SDL_FreeWAV(p); });
  // Swapping releases the capacity, which clear() would keep, before the floats are allocated. `f`
  // dangles from here on.
  std::vector<std::uint8_t>().swap(bytes);  // the file's bytes are done with

  // SampleAt treats whatever it does not list as 32-bit float, so other formats must stop here.
  if (decoded_as.format != AUDIO_U8 && decoded_as.format != AUDIO_S16LSB &&
      decoded_as.format != AUDIO_S32LSB && decoded_as.format != AUDIO_F32LSB) {
    Refuse(path, "unsupported: decoded to sample format " + std::to_string(decoded_as.format));
  }
  const std::size_t sample_bytes = SDL_AUDIO_BITSIZE(decoded_as.format) / 8;
  const std::size_t frame_bytes = sample_bytes * decoded_as.channels;
  Sound sound;
  sound.rate = decoded_as.freq;
  const std::size_t decoded_frames = length / frame_bytes;
  if (decoded_frames == 0) Refuse(path, "has no samples");
  // Fewer frames are accepted, because FramesOf counts a partial ADPCM block as whole.
  if (decoded_frames > frames) {  // what SDL made of the file must be what was allowed
    Refuse(path, "decoded to " + std::to_string(decoded_frames) + " frames, more than its " +
                     std::to_string(frames));
  }
  sound.samples.resize(decoded_frames);
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const std::uint8_t* frame = decoded + i * frame_bytes;
    float sum = 0;
    for (int c = 0; c < decoded_as.channels; ++c)
      sum += SampleAt(decoded_as.format, frame + c * sample_bytes);
    // The mean keeps the mix within -1 ... 1, where a sum could exceed it: 0.5 and -0.25 give
    // 0.125.
    sound.samples[i] = sum / static_cast<float>(decoded_as.channels);
  }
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
