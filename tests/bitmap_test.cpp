// Bitmap files through the media layer's decoder: every form decodes to its colours, and
// what is malformed is refused before anything is allocated for what the header claims.
#include "platform/media/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bitmap_bytes.h"
#include "platform/errors.h"
#include "platform/media/little_endian.h"
#include "temp_file.h"

namespace {

// A 24-bit bitmap; `height` negative for top-down rows. Pixel (x, y) from the top is
// coloured red = 40 x, green = 40 y, blue = 200.
std::vector<std::uint8_t> Bmp24(std::int32_t width, std::int32_t height, bool with_pixels = true) {
  // Widened to 64 bits before the sign is turned, because -2147483648 has no positive 32-bit
  // counterpart; the result, 2147483648, still fits the unsigned type.
  const auto rows = static_cast<std::uint32_t>(height < 0 ? -std::int64_t{height} : height);
  // Bitmap rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) / 4 *
  // 4 gives 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b = testing_support::Bmp24Header(width, height, stride * rows);
  // Leaves a bare header of 54 bytes, so a test can claim a huge picture without building its
  // pixels.
  if (!with_pixels) return b;
  for (std::uint32_t r = 0; r < rows; ++r) {
    // r counts rows in file order, y from the top of the picture. With height 3 the first stored
    // row is y = 2; with height -3 it is y = 0.
    const std::uint32_t y = height < 0 ? r : rows - 1 - r;
    for (std::int32_t x = 0; x < width; ++x) {
      // Pixels are stored blue, green, red. The casts keep the low byte, so the red and green
      // ramps start over after 6 (40 * 7 = 280 becomes 24).
      b.push_back(200);
      b.push_back(static_cast<std::uint8_t>(40 * y));
      b.push_back(static_cast<std::uint8_t>(40 * x));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad)
      b.push_back(0);
  }
  return b;
}

class BitmapTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return testing_support::WriteTempFile(name, bytes);
  }
};

TEST_F(BitmapTest, DecodesBottomUpAndTopDownRowsTheRightWayUp) {
  // Both files hold the same picture with their rows in opposite order, so the same two corners
  // must come out either way, and the height must come out positive.
  for (std::int32_t height : {3, -3}) {
    const auto image = platform::media::LoadBitmapFile(Write("rows.bmp", Bmp24(5, height)));
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    // The mask drops the top byte, leaving alpha unchecked. The last pixel, (4, 2), has red 160 =
    // 0xA0, green 80 = 0x50 and blue 200 = 0xC8.
    EXPECT_EQ(image.argb[0] & 0xFFFFFF, 0x0000C8u) << height;          // (0, 0)
    EXPECT_EQ(image.argb[2 * 5 + 4] & 0xFFFFFF, 0xA050C8u) << height;  // (4, 2)
  }
}

// A bitmap of any form, as a writer would lay it out: `stored` is the pixel data exactly as the
// file holds it (rows bottom-up unless `height` is negative, or run-length codes).
struct Form {
  // Becomes both the file name and the suffix of the test's name, so gtest needs it unique and
  // made of letters, digits and underscores.
  const char* name;
  std::uint32_t header_size;
  std::int32_t width, height;
  std::uint16_t bpp;
  std::uint32_t compression;
  std::vector<std::uint32_t> masks;    // in the header, or after a 40-byte one
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  std::vector<std::uint8_t> stored;
  std::vector<std::uint32_t> expected;  // 0xRRGGBB, rows top to bottom
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Form; without
// it a failure would print the raw bytes of the struct.
void PrintTo(const Form& f, std::ostream* os) {
  *os << f.name;
}

// Lays the file out as 14 bytes of file header, the information header, masks if they follow it,
// the palette and the stored pixels. Nothing is checked against anything else, so a Form may also
// describe a file the decoder must refuse.
std::vector<std::uint8_t> Build(const Form& f) {
  const bool core = f.header_size == 12;
  // Only a 40-byte header has its masks behind it, where they push the palette and pixels back;
  // longer headers hold them inside their own size.
  const std::uint32_t masks_after = f.header_size == 40 ? 4 * f.masks.size() : 0;
  const std::uint32_t palette_bytes = static_cast<std::uint32_t>(f.palette.size()) * (core ? 3 : 4);
  // Three masks after a 40-byte header give 14 + 40 + 12 = 66; a 12-byte header with two palette
  // entries gives 14 + 12 + 6 = 32.
  const std::uint32_t offset = 14 + f.header_size + masks_after + palette_bytes;
  std::vector<std::uint8_t> b = {'B', 'M'};
  Put32(b, offset + static_cast<std::uint32_t>(f.stored.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, f.header_size);
  // The 12-byte header has 16-bit sides and three-byte palette entries, where the others have
  // 32-bit sides and four-byte entries.
  if (core) {
    Put16(b, static_cast<std::uint32_t>(f.width));
    Put16(b, static_cast<std::uint32_t>(f.height));
  } else {
    Put32(b, static_cast<std::uint32_t>(f.width));
    Put32(b, static_cast<std::uint32_t>(f.height));
  }
  Put16(b, 1);
  Put16(b, f.bpp);
  // The 12- and 16-byte headers end with the bit depth, so their compression is never written. The
  // palette's size goes in as the count of colours used, which is how a palette shorter than the
  // depth allows is declared.
  if (f.header_size >= 40) {
    for (std::uint32_t v :
         {f.compression, 0u, 2835u, 2835u, static_cast<std::uint32_t>(f.palette.size()), 0u})
      Put32(b, v);
  }
  // At this point a header of 40 bytes or more has its first 40 written, so mask i lands at header
  // offset 40 + 4 * i: a 56-byte header has room for exactly four. The zeros that follow fill the
  // rest of a longer header, 84 bytes for one of 124.
  for (std::size_t i = 0; i < f.masks.size() && (masks_after || 40 + 4 * i < f.header_size); ++i)
    Put32(b, f.masks[i]);
  while (b.size() < 14 + f.header_size + masks_after) b.push_back(0);
  // The low byte of 0xRRGGBB goes first, giving the file's order of blue, green, red.
  for (std::uint32_t c : f.palette) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
    b.push_back(static_cast<std::uint8_t>(c >> 16));
    if (!core) b.push_back(0);
  }
  b.insert(b.end(), f.stored.begin(), f.stored.end());
  return b;
}

constexpr std::uint32_t kR = 0xFF0000, kG = 0x00FF00, kB = 0x0000FF, kW = 0xFFFFFF, kK = 0,
                        kGrey = 0x808080;

class BitmapForm : public BitmapTest, public ::testing::WithParamInterface<Form> {};

TEST_P(BitmapForm, DecodesToTheColoursItHolds) {
  const Form& f = GetParam();
  const auto image = platform::media::LoadBitmapFile(Write(std::string(f.name) + ".bmp", Build(f)));
  ASSERT_EQ(image.width, f.width);
  ASSERT_EQ(image.height, f.height < 0 ? -f.height : f.height);
  std::vector<std::uint32_t> rgb;
  // The expected colours carry no alpha, so the decoded one is dropped before comparing.
  for (std::uint32_t c : image.argb) rgb.push_back(c & 0xFFFFFF);
  EXPECT_EQ(rgb, f.expected);
}

// Values follow the order of Form's fields. Sub-byte pixels are read from the high bits down:
// 0x12, 0x30 at 4 bits are indices 1, 2, 3. Narrow fields are scaled to the full range: under mask
// 0x30, 0x10 is 1 of 3, and 255 / 3 = 0x55. In the 4-bit run-length case, the run 4, 0x12
// alternates indices 1, 2, 1, 2; then 0, 3 announces three literal indices, 3, 4 and 5, and 0, 1
// ends the picture.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, BitmapForm,
    ::testing::Values(
        Form{"palette_1bit",
             40,
             3,
             2,
             1,
             0,
             {},
             {kK, kW},
             {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0},  // the bottom row first
             {kK, kW, kK, kW, kK, kW}},
        Form{"palette_2bit",
             40,
             4,
             1,
             2,
             0,
             {},
             {kK, kR, kG, kB},
             {0b00011011, 0, 0, 0},
             {kK, kR, kG, kB}},
        Form{
            "palette_4bit", 40, 3, 1, 4, 0, {}, {kK, kR, kG, kB}, {0x12, 0x30, 0, 0}, {kR, kG, kB}},
        Form{"palette_8bit_top_down",
             40,
             2,
             -2,
             8,
             0,
             {},
             {kK, kR, kG, kB},
             {1, 2, 0, 0, 3, 0, 0, 0},
             {kR, kG, kB, kK}},
        Form{"palette_short_black_past_its_end", 40, 2, 1, 8, 0, {}, {kR}, {0, 7, 0, 0}, {kR, kK}},
        Form{"rgb_555",
             40,
             4,
             1,
             16,
             0,
             {},
             {},
             {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F},
             {kR, kG, kB, kW}},
        Form{"fields_565",
             40,
             2,
             1,
             16,
             3,
             {0xF800, 0x07E0, 0x001F},
             {},
             {0x00, 0xF8, 0x1F, 0x00},
             {kR, kB}},
        Form{"fields_231_in_16_bits",
             40,
             2,
             1,
             16,
             3,
             {0x30, 0x0E, 0x01},
             {},
             {0x3F, 0x00, 0x10, 0x00},
             {kW, 0x550000}},
        Form{"fields_11_11_10_v3_header",
             56,
             2,
             1,
             32,
             3,
             {0xFFE00000, 0x001FFC00, 0x3FF, 0},
             {},
             {0x00, 0x00, 0xE0, 0xFF, 0xFF, 0x03, 0x00, 0x00},
             {kR, kB}},
        Form{"rgb_32_ignores_the_fourth_byte",
             40,
             1,
             1,
             32,
             0,
             {},
             {},
             {0x10, 0x20, 0x30, 0x00},
             {0x302010}},
        Form{"os2_v1_header_3_byte_palette", 12, 2, 1, 8, 0, {}, {kR, kG}, {1, 0, 0, 0}, {kG, kR}},
        Form{"os2_v2_short_header", 16, 1, 1, 24, 0, {}, {}, {0x10, 0x20, 0x30, 0}, {0x302010}},
        Form{"v5_header_top_down",
             124,
             2,
             -1,
             24,
             0,
             {},
             {},
             {1, 2, 3, 4, 5, 6, 0, 0},
             {0x030201, 0x060504}},
        // Two of index 1; a delta one right and one up; one of index 2; end of row; three as
        // they stand; and no end-of-picture mark. Skipped pixels are black.
        Form{"rle8_delta_early_end",
             40,
             4,
             3,
             8,
             1,
             {},
             {kGrey, kR, kG, kB},
             {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 1, 2, 3, 0},
             {kR, kG, kB, kK, kK, kK, kK, kG, kR, kR, kK, kK}},
        Form{"rle4_runs_and_absolute",
             40,
             7,
             1,
             4,
             2,
             {},
             {kK, kR, kG, kB, kW, kGrey},
             {4, 0x12, 0, 3, 0x34, 0x50, 0, 1},
             {kR, kG, kR, kG, kB, kW, kGrey}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // A part of the expected message, not the whole of it.
  const char* reason;
};
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

// Cuts the file but not its header, which goes on claiming the full picture: 54 + 64 * 192 / 2
// keeps 6198 of 12342 bytes.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> b, std::size_t keep) {
  b.resize(keep);
  return b;
}
// Overwrites four bytes, lowest first; b must reach at least to at + 4. In a 40-byte-header file,
// 14 is the header size, 28 the bit depth and 30 the compression. Writing 7 at 28 also covers the
// low half of the compression, with the zero it already held.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

class BitmapRefusal : public BitmapTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BitmapRefusal, NamesThePathAndTheReason) {
  const std::string path = Write(std::string(GetParam().name) + ".bmp", GetParam().bytes);
  try {
    platform::media::LoadBitmapFile(path);
    // Reached only if the load returns; an exception of another type also fails the test, since
    // only FailureStatus is caught.
    FAIL() << "accepted";
  } catch (const platform::FailureStatus& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
  }
}

// The reason matters as much as the refusal. The 8192 x 8192 header must fail as "truncated", not
// "exceed", which holds the size limit at no less than that side. Height -2147483648 cannot be
// negated in 32 bits. Mask 0x5 is binary 101, two runs with a gap. The forms built with an empty
// name never use it: the file is named after the Refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, BitmapRefusal,
    ::testing::Values(
        Refusal{"empty", {}, "truncated"},
        Refusal{"not_a_bitmap",
                {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                "not a BMP"},
        Refusal{"truncated_pixels", Truncated(Bmp24(64, 64), 54 + 64 * 192 / 2), "truncated"},
        Refusal{"truncated_header", Truncated(Bmp24(4, 4), 30), "truncated"},
        // A kilobyte whose header claims a picture of gigabytes: refused before anything is
        // allocated.
        Refusal{"enormous_claim", Bmp24(100000, 100000, false), "exceed"},
        Refusal{"enormous_negative_height", Bmp24(16, -2147483647 - 1, false), "exceed"},
        Refusal{"largest_side_but_no_data", Bmp24(8192, 8192, false), "truncated"},
        Refusal{"zero_width", Bmp24(0, 4), "zero"},
        Refusal{"odd_depth", Patched(Bmp24(4, 4), 28, 7), "bits per pixel"},
        // Windows' 4 and 5 wrap a whole JPEG or PNG file, whose writers leave the depth at 0.
        Refusal{"jpeg_inside", Patched(Bmp24(4, 4), 30, 4),
                "JPEG-compressed bitmaps are not supported"},
        Refusal{"jpeg_at_no_depth",
                Build({"", 40, 4, 4, 0, 4, {}, {}, {0xFF, 0xD8, 0xFF, 0xE0}, {}}),
                "JPEG-compressed bitmaps are not supported"},
        Refusal{
            "png_at_no_depth",
            Build({"", 124, 4, 4, 0, 5, {}, {}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, {}}),
            "PNG-compressed bitmaps are not supported"},
        // In an OS/2 2.x header, 4 is 24-bit RLE and 3 Huffman: not JPEG, and refused as such.
        Refusal{"os2_rle24", Build({"", 64, 1, 1, 24, 4, {}, {}, {1, 0, 0, 0}, {}}),
                "unsupported compression 4 at 24 bits per pixel"},
        Refusal{"bad_header_size", Patched(Bmp24(4, 4), 14, 99), "header size"},
        Refusal{"mask_of_two_runs",
                Build({"", 40, 1, 1, 16, 3, {0x5, 0x2, 0x8}, {}, {0, 0, 0, 0}, {}}),
                "red mask is not one run of bits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapTest, AMissingFileNamesThePath) {
  const std::string path = ::testing::TempDir() + "no-such-file.bmp";
  try {
    platform::media::LoadBitmapFile(path);
    FAIL();
  } catch (const platform::FailureStatus& e) {
    // Expects the system's own error text straight after the path.
    EXPECT_NE(std::string(e.what()).find(path + ": No such file"), std::string::npos) << e.what();
  }
}

// A name the terminal would act on is shown escaped. (No Windows file name holds a control
// byte.)
#if !defined(_WIN32)
TEST_F(BitmapTest, ANameWithControlBytesIsShownEscaped) {
  // ESC ]0; up to BEL is the terminal sequence that sets a window title. The file is empty, so the
  // load fails on its length and the message has to show the name.
  const std::string path = Write("odd\x1b]0;name\x07.bmp", {});
  try {
    platform::media::LoadBitmapFile(path);
    FAIL();
  } catch (const platform::FailureStatus& e) {
    // Compares the whole message, so the temporary folder's own path must hold nothing that would
    // be escaped.
    EXPECT_EQ(std::string(e.what()), "cannot load bitmap " + ::testing::TempDir() +
                                         "odd\\x1b]0;name\\x07.bmp: truncated: the file is too "
                                         "short to hold a bitmap header");
  }
}
#endif

}  // namespace
