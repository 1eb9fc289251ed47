// Bitmap files through the texture loader: what decodes, and what is refused before SDL
// would allocate what the header claims.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/sdl/sdl_bitmap.h"
#include "temp_file.h"
#include "tools/little_endian.h"

namespace {

// A 24-bit bitmap; `height` negative for top-down rows. Pixel (x, y) from the top is
// coloured red = 40 x, green = 40 y, blue = 200.
std::vector<std::uint8_t> Bmp24(std::int32_t width, std::int32_t height, bool with_pixels = true) {
  const auto rows = static_cast<std::uint32_t>(height < 0 ? -std::int64_t{height} : height);
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b = {'B', 'M'};
  Put32(b, 54 + stride * rows);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  if (!with_pixels) return b;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint32_t y = height < 0 ? r : rows - 1 - r;
    for (std::int32_t x = 0; x < width; ++x) {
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
  for (std::int32_t height : {3, -3}) {
    const auto image = platform::sdl::LoadBitmapFile(Write("rows.bmp", Bmp24(5, height)));
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.argb[0] & 0xFFFFFF, 0x0000C8u) << height;          // (0, 0)
    EXPECT_EQ(image.argb[2 * 5 + 4] & 0xFFFFFF, 0xA050C8u) << height;  // (4, 2)
  }
}

struct Refusal {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* reason;
};
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> b, std::size_t keep) {
  b.resize(keep);
  return b;
}
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

class BitmapRefusal : public BitmapTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BitmapRefusal, NamesThePathAndTheReason) {
  const std::string path = Write(std::string(GetParam().name) + ".bmp", GetParam().bytes);
  try {
    platform::sdl::LoadBitmapFile(path);
    FAIL() << "accepted";
  } catch (const platform::FailureStatus& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
  }
}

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
        Refusal{"jpeg_inside", Patched(Bmp24(4, 4), 30, 4), "unsupported compression"},
        Refusal{"bad_header_size", Patched(Bmp24(4, 4), 14, 99), "header size"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapTest, AMissingFileNamesThePath) {
  const std::string path = ::testing::TempDir() + "no-such-file.bmp";
  try {
    platform::sdl::LoadBitmapFile(path);
    FAIL();
  } catch (const platform::FailureStatus& e) {
    EXPECT_NE(std::string(e.what()).find(path + ": No such file"), std::string::npos) << e.what();
  }
}

}  // namespace
