/*
 * Turns the bytes of a bitmap file into opaque or alpha-carrying 32-bit pixels in two stages.
 * ReadLayout checks the headers and gathers what decoding needs into a Layout: dimensions, channel
 * masks, palette and where the pixels start. DecodeBitmap then allocates the picture and passes
 * the Layout to DecodeRows for plain rows or DecodeRle for run-length data. DecodeRows does no
 * bounds checks of its own and relies on the size check in ReadLayout, whereas DecodeRle checks
 * its input as it goes, since the length of run-length data is not known beforehand. Each refusal
 * leaves as an exception, so no partial picture is returned.
 */
#include "platform/media/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/media/media_file.h"

namespace platform::media {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  RefuseMedia("bitmap", path, why);
}

// These are compression codes as stored in the header. kBitFields brings three masks after a
// 40-byte header and kAlphaBitFields four.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5,
                        kAlphaBitFields = 6;
// A full alpha byte to be ORed onto a colour; taken alone it is opaque black, which is also the
// fill for missing palette entries and unwritten pixels.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// One channel of a bit-field pixel, scaled to 8 bits.
class Channel {
 public:
  Channel() = default;
  // `absent` is what Of returns when the mask is zero: ReadLayout passes 0 for the colours and
  // 0xFF for alpha, so a file without an alpha mask comes out opaque.
  Channel(const std::string& path, const char* name, std::uint32_t mask, std::uint8_t absent)
      : mask_(mask), absent_(absent) {
    // Has to come before the shift below: a zero mask has 32 trailing zeros, and shifting a 32-bit
    // value by 32 is undefined.
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
    const std::uint32_t field = mask >> shift_;
    // A single run of ones plus one shares no bit with itself: 0xF800 shifts down to 0x1F, and
    // 0x1F & 0x20 is 0. Mask 0x0500 shifts down to 5, and 5 & 6 is 4, so it is refused.
    if ((field & (field + 1)) != 0) {
      Refuse(path, std::string("malformed: the ") + name + " mask is not one run of bits");
    }
    // Narrow fields are scaled with rounding so that their top value reaches 255. With 5 bits, 16
    // becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255. At most 7 bits get here, hence the
    // 128 entries of scale_.
    if (bits_ < 8) {
      const std::uint32_t top = (1u << bits_) - 1;
      for (std::uint32_t v = 0; v <= top; ++v) scale_[v] = (v * 255 + top / 2) / top;
    }
  }
  std::uint32_t Of(std::uint32_t pixel) const {
    if (mask_ == 0) return absent_;
    const std::uint32_t v = (pixel & mask_) >> shift_;
    // Wide fields keep their top 8 bits: a 10-bit 1023 is shifted right by 2 to give 255.
    return bits_ >= 8 ? v >> (bits_ - 8) : scale_[v];
  }

 private:
  std::uint32_t mask_ = 0;
  std::uint8_t absent_ = 0;
  int shift_ = 0, bits_ = 0;
  std::array<std::uint8_t, 128> scale_{};
};

struct Layout {
  std::int64_t width = 0, rows = 0;
  bool top_down = false;
  std::uint32_t bpp = 0, compression = kRgb;
  std::uint32_t masks[4] = {};  // red, green, blue, alpha
  Channel red, green, blue, alpha;
  std::array<std::uint32_t, 256> palette{};
  std::size_t pixel_offset = 0;
};

Layout ReadLayout(const std::string& path, const std::vector<std::uint8_t>& b) {
  const std::size_t size = b.size();
  const std::uint8_t* d = b.data();
  // 18 bytes cover the signature, the pixel offset at 10 and the header size at 14, which are read
  // before the header's own length is known.
  if (size < 18) Refuse(path, "truncated: the file is too short to hold a bitmap header");
  if (d[0] != 'B' || d[1] != 'M') Refuse(path, "not a BMP file (no \"BM\" signature)");
  Layout l;
  l.pixel_offset = LittleEndian32(d + 10);
  const std::uint32_t header_size = LittleEndian32(d + 14);
  switch (header_size) {
    case 12:   // OS/2 1.x
    case 16:   // OS/2 2.x, short
    case 40:   // Windows 3
    case 52:   // with the colour masks
    case 56:   // and the alpha mask
    case 64:   // OS/2 2.x
    case 108:  // Windows 4
    case 124:  // Windows 5
      break;
    default:
      Refuse(path, "malformed: unknown header size " + std::to_string(header_size));
  }
  // With the size limited to the values above, the sum cannot wrap, and the field reads below stay
  // inside the file.
  if (14u + header_size > size) Refuse(path, "truncated inside its header");
  const bool os2 = header_size == 12 || header_size == 16 || header_size == 64;
  std::int64_t height;
  std::uint32_t colours_used = 0;
  std::size_t entry_bytes = 4;
  if (header_size == 12) {
    l.width = LittleEndian16(d + 18);
    height = LittleEndian16(d + 20);
    l.bpp = LittleEndian16(d + 24);
    entry_bytes = 3;
  } else {
    l.width = static_cast<std::int32_t>(LittleEndian32(d + 18));
    height = static_cast<std::int32_t>(LittleEndian32(d + 22));
    l.bpp = LittleEndian16(d + 28);
    if (header_size >= 40) {
      l.compression = LittleEndian32(d + 30);
      colours_used = LittleEndian32(d + 46);
    }
  }
  // A whole JPEG or PNG file inside, whose writers leave the depth at 0: say so before the
  // depth is checked. OS/2's 4 is 24-bit RLE, refused with the other misfits below.
  if (!os2 && l.compression == kJpeg) Refuse(path, "JPEG-compressed bitmaps are not supported");
  if (!os2 && l.compression == kPng) Refuse(path, "PNG-compressed bitmaps are not supported");
  // A negative height means the rows are stored top first. The 64-bit type lets even the lowest
  // 32-bit value be negated without overflow.
  l.top_down = height < 0;
  l.rows = height < 0 ? -height : height;
  if (l.width <= 0 || l.rows == 0) Refuse(path, "malformed: width or height is zero or negative");
  // Checked before DecodeBitmap allocates, so a header cannot ask for more than 8192 * 8192
  // pixels.
  if (l.width > kMaxBitmapSide || l.rows > kMaxBitmapSide) {
    Refuse(path, "dimensions " + std::to_string(l.width) + " x " + std::to_string(l.rows) +
                     " exceed the limit of 8192 x 8192");
  }
  switch (l.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Refuse(path, "malformed: " + std::to_string(l.bpp) + " bits per pixel");
  }
  const std::uint32_t c = l.compression;
  const bool fields = !os2 && (c == kBitFields || c == kAlphaBitFields);
  const bool fits = c == kRgb || (c == kRle8 && l.bpp == 8) || (c == kRle4 && l.bpp == 4) ||
                    (fields && (l.bpp == 16 || l.bpp == 32));
  if (!fits) {
    // OS/2's 3 and 4 are Huffman and 24-bit RLE.
    Refuse(path, "unsupported compression " + std::to_string(c) + " at " + std::to_string(l.bpp) +
                     " bits per pixel");
  }
  // DecodeRle places its rows from the bottom up without looking at top_down, so the combination
  // must not get past here.
  if (c != kRgb && !fields && l.top_down) {
    Refuse(path, "malformed: a compressed bitmap cannot be top-down");
  }

  std::size_t palette_at = 14 + header_size;
  if (fields) {
    const std::size_t count = c == kAlphaBitFields ? 4 : 3;
    if (header_size == 40) {  // the masks follow the header
      if (palette_at + 4 * count > size) Refuse(path, "truncated inside its colour masks");
      palette_at += 4 * count;
    }
    // Longer headers hold the masks themselves, at the same file offset 54 where they follow a
    // 40-byte header, so one loop reads both. The 52-byte header has room for three; alpha then
    // stays 0.
    const std::size_t in_header = header_size >= 56 ? 4 : 3;
    for (std::size_t i = 0; i < (header_size == 40 ? count : in_header); ++i) {
      l.masks[i] = LittleEndian32(d + 54 + 4 * i);
    }
  } else if (l.bpp == 16) {
    // Without masks of its own, a 16-bit pixel is 5-5-5 with the top bit ignored.
    l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
  }

  l.red = Channel(path, "red", l.masks[0], 0);
  l.green = Channel(path, "green", l.masks[1], 0);
  l.blue = Channel(path, "blue", l.masks[2], 0);
  l.alpha = Channel(path, "alpha", l.masks[3], 0xFF);

  // Both offset checks must precede the palette and size arithmetic below, whose unsigned
  // subtractions would otherwise wrap.
  if (l.pixel_offset > size) {
    Refuse(path, "truncated: pixel data starts beyond the end of the file");
  }
  if (l.pixel_offset < palette_at) Refuse(path, "malformed: pixel data starts inside the header");
  l.palette.fill(kOpaque);  // an index past the palette's end is black
  if (l.bpp <= 8) {
    // A count of 0 means the full palette for the depth. For an 8-bit file with a 40-byte header
    // and pixels at 118, the limit below gives (118 - 54) / 4 = 16 entries, and the other 240 stay
    // black.
    std::size_t entries = colours_used == 0 ? std::size_t{1} << l.bpp : colours_used;
    entries = std::min(entries, std::size_t{1} << l.bpp);
    // The palette ends where the pixels start: some writers give a short one only that way.
    entries = std::min(entries, (l.pixel_offset - palette_at) / entry_bytes);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = d + palette_at + i * entry_bytes;
      l.palette[i] = kOpaque | std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
    }
  }
  if (c == kRgb || fields) {
    // Rows are padded to 4 bytes, but the last may lack its padding. At 5 pixels of 24 bits the
    // stride is 16 and a row's content 15, so 3 rows need 2 * 16 + 15 = 47 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(l.width) * l.bpp + 31) / 32 * 4;
    const std::uint64_t last_row = (static_cast<std::uint64_t>(l.width) * l.bpp + 7) / 8;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(l.rows - 1) + last_row;
    if (l.pixel_offset + needed > size) {
      Refuse(path, "truncated: " + std::to_string(l.width) + " x " + std::to_string(l.rows) +
                       " pixels need " + std::to_string(needed) +
                       " bytes of data, the file holds " + std::to_string(size - l.pixel_offset));
    }
  }
  return l;
}

// Must use the same stride as ReadLayout's size check, since that check is what keeps these reads
// inside the file.
void DecodeRows(const Layout& l, const std::uint8_t* data, std::uint32_t* out) {
  const std::size_t width = static_cast<std::size_t>(l.width);
  const std::size_t stride = (width * l.bpp + 31) / 32 * 4;
  for (std::int64_t r = 0; r < l.rows; ++r) {
    const std::uint8_t* src = data + static_cast<std::size_t>(r) * stride;
    const std::int64_t y = l.top_down ? r : l.rows - 1 - r;
    std::uint32_t* dst = out + static_cast<std::size_t>(y) * width;
    switch (l.bpp) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const unsigned per_byte = 8 / l.bpp, top = (1u << l.bpp) - 1;
        for (std::size_t x = 0; x < width; ++x) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4 and x = 1
          // gives shift 0.
          const unsigned shift = 8 - l.bpp * (1 + x % per_byte);
          dst[x] = l.palette[(src[x / per_byte] >> shift) & top];
        }
        break;
      }
      case 24:
        for (std::size_t x = 0; x < width; ++x, src += 3) {
          dst[x] = kOpaque | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
        }
        break;
      case 32:
        if (l.compression == kRgb) {  // the fourth byte is unused
          for (std::size_t x = 0; x < width; ++x, src += 4) {
            dst[x] = kOpaque | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
          }
          break;
        }
        [[fallthrough]];
      // Serves 32-bit pixels with masks and all 16-bit ones, including those given the default
      // masks. Under these, 0x7C00 becomes 0xFFFF0000.
      case 16: {
        const bool wide = l.bpp == 32;
        for (std::size_t x = 0; x < width; ++x, src += l.bpp / 8) {
          const std::uint32_t p = wide ? LittleEndian32(src) : LittleEndian16(src);
          dst[x] = l.alpha.Of(p) << 24 | l.red.Of(p) << 16 | l.green.Of(p) << 8 | l.blue.Of(p);
        }
        break;
      }
    }
  }
}

// Run-length data, bottom-up. Pixels that a delta or an early end skips stay black; a run
// past the end of a row is cut there.
void DecodeRle(const Layout& l, const std::uint8_t* p, const std::uint8_t* end,
               std::uint32_t* out) {
  const bool four = l.compression == kRle4;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Writes `count` pixels from x on, cut at the row's end; index(i) is the i-th one's colour.
  auto run = [&](unsigned count, auto index) {
    // The loop condition holds y below the row count whenever this is called, so the row lies
    // inside the picture.
    std::uint32_t* row = out + static_cast<std::size_t>(l.rows - 1 - y) * l.width;
    for (unsigned i = 0; i < count && x + i < l.width; ++i) row[x + i] = l.palette[index(i)];
    x = std::min<std::int64_t>(x + count, l.width);
  };
  // Commands come in byte pairs, so a lone last byte is ignored. Testing y here also stops a delta
  // or row end that moved past the top row before anything is written.
  while (end - p >= 2 && y < l.rows) {
    const unsigned count = p[0], value = p[1];
    p += 2;
    if (count > 0) {  // one index, or two alternating in RLE4
      // In RLE4 the high half comes first: count 3 with value 0x5A writes indices 5, 10, 5.
      run(count, [&](unsigned i) { return four ? (i % 2 ? value & 15 : value >> 4) : value; });
    } else if (value == 0) {  // end of the row
      x = 0;
      ++y;
    } else if (value == 1) {  // end of the picture
      break;
    } else if (value == 2) {  // move right and up
      if (end - p < 2) break;
      x = std::min<std::int64_t>(x + p[0], l.width);
      y += p[1];
      p += 2;
    } else {  // `value` indices as they stand, padded to an even byte count
      // Five RLE4 indices take 3 bytes and are followed by one of padding. A run whose indices are
      // cut off by the end of the data is dropped whole.
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (static_cast<std::size_t>(end - p) < bytes) break;
      run(value, [&](unsigned i) { return four ? (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]; });
      // The padding byte may be missing at the end of the data, so the step is limited to what is
      // left.
      p += std::min<std::size_t>(bytes + (bytes & 1), static_cast<std::size_t>(end - p));
    }
  }
}

}  // namespace

Image DecodeBitmap(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const Layout l = ReadLayout(path, bytes);
  Image image;
  image.width = static_cast<int>(l.width);
  image.height = static_cast<int>(l.rows);
  const std::size_t pixels = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.rows);
  // DecodeRle depends on this fill, because it writes only the pixels its commands reach.
  image.argb.assign(pixels, kOpaque);
  const std::uint8_t* data = bytes.data() + l.pixel_offset;
  if (l.compression == kRle8 || l.compression == kRle4) {
    DecodeRle(l, data, bytes.data() + bytes.size(), image.argb.data());
  } else {
    DecodeRows(l, data, image.argb.data());
  }
  return image;
}

// Reading and decoding both run inside the wrapper, so a failed allocation in either becomes a
// refusal naming the file; other refusals pass through unchanged.
Image LoadBitmapFile(const std::string& path) {
  return RefuseWhenOutOfMemory("bitmap", path, [&] {
    return DecodeBitmap(path, ReadMediaFile("bitmap", path, kMaxBitmapFileBytes));
  });
}

}  // namespace platform::media
