// The rasterizer alone, on small targets with a per-pixel coverage counter: which pixels a
// triangle covers (the fill rule, against a model of it), that shared edges are drawn exactly
// once however they are cut, culling, colour modulation, the depth test in every span shader,
// the near and far planes, and the vector spans against the scalar ones.
#include "platform/soft/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"
#include "raster_target.h"

namespace {

using platform::soft::ClipVertex;
using platform::soft::DrawState;
using testing_support::Lcg;
using testing_support::Target;

std::string Rows(std::initializer_list<const char*> rows) {
  std::string art;
  for (const char* row : rows) art += std::string(row) + '\n';
  return art;
}

// Triangles given in pixels on an 8 x 8 target, and the pixels each must cover. A pixel is
// covered when its centre is inside, or on a left or top edge.
struct CoverageCase {
  const char* name;
  float x0, y0, x1, y1, x2, y2;
  std::string want;
};
void PrintTo(const CoverageCase& c, std::ostream* os) {
  *os << c.name;
}

class FillRule : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(FillRule, CoversExactlyThePixelsItShould) {
  const CoverageCase& c = GetParam();
  for (bool reversed : {false, true}) {  // the winding must not matter with culling off
    Target t(8, 8);
    const ClipVertex a = t.At(c.x0, c.y0), b = t.At(c.x1, c.y1), d = t.At(c.x2, c.y2);
    reversed ? t.Draw(DrawState{}, a, d, b) : t.Draw(DrawState{}, a, b, d);
    EXPECT_EQ(t.Art(), c.want) << (reversed ? "reversed" : "as given");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FillRule,
    ::testing::Values(
        // Centres on the diagonal belong to the lower triangle, whose edge there is left.
        CoverageCase{"upper_left_half", 0, 0, 8, 0, 0, 8,
                     Rows({"1111111.", "111111..", "11111...", "1111....", "111.....", "11......",
                           "1.......", "........"})},
        CoverageCase{"lower_right_half", 8, 0, 8, 8, 0, 8,
                     Rows({".......1", "......11", ".....111", "....1111", "...11111", "..111111",
                           ".1111111", "11111111"})},
        // Edges through pixel centres: the top and left ones are kept, bottom and right not.
        CoverageCase{"square_on_centres_upper", 1.5f, 1.5f, 5.5f, 1.5f, 1.5f, 4.5f,
                     Rows({"........", ".1111...", ".111....", ".11.....", "........", "........",
                           "........", "........"})},
        CoverageCase{"square_on_centres_lower", 5.5f, 1.5f, 5.5f, 4.5f, 1.5f, 4.5f,
                     Rows({"........", "........", "....1...", "...11...", "........", "........",
                           "........", "........"})},
        // A sliver that misses every centre covers nothing; one that reaches one covers it.
        CoverageCase{"between_centres", 2.6f, 2.6f, 3.4f, 2.6f, 3.0f, 3.4f,
                     Rows({"........", "........", "........", "........", "........", "........",
                           "........", "........"})},
        CoverageCase{"one_centre", 2.25f, 2.25f, 3.25f, 2.5f, 2.5f, 3.25f,
                     Rows({"........", "........", "..1.....", "........", "........", "........",
                           "........", "........"})},
        // Past the target's sides: only the pixels inside are drawn.
        CoverageCase{"over_the_sides", -5, 1, 13, 1, 4, 10,
                     Rows({"........", "11111111", "11111111", "11111111", "11111111", "11111111",
                           "1111111.", ".11111.."})},
        // Off the target altogether.
        CoverageCase{"left_of_the_target", -9, 0, -1, 0, -5, 8,
                     Rows({"........", "........", "........", "........", "........", "........",
                           "........", "........"})},
        CoverageCase{"zero_area", 0, 0, 8, 8, 4, 4,
                     Rows({"........", "........", "........", "........", "........", "........",
                           "........", "........"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A model of the fill rule written the other way round from the rasterizer's edge walking:
// an edge function at every pixel centre, in the same 28.4 fixed point, a centre exactly on an
// edge inside only when the edge is a top or a left one.
std::vector<std::uint16_t> ModelCoverage(int width, int height, std::int64_t x[3],
                                         std::int64_t y[3]) {
  std::vector<std::uint16_t> covered(width * height, 0);
  const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return covered;
  if (area < 0) std::swap(x[1], x[2]), std::swap(y[1], y[2]);  // clockwise on the screen
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      const std::int64_t cx = px * 16 + 8, cy = py * 16 + 8;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t e = (x[j] - x[i]) * (cy - y[i]) - (y[j] - y[i]) * (cx - x[i]);
        // Clockwise with y down: a top edge runs rightwards, a left edge upwards.
        const bool top_or_left = (y[i] == y[j] && x[j] > x[i]) || y[j] < y[i];
        inside &= e > 0 || (e == 0 && top_or_left);
      }
      covered[py * width + px] = inside;
    }
  }
  return covered;
}

// Random triangles at sub-pixel positions, many with corners on pixel centres or edges along
// rows and columns of them, against the model: the same pixels, exactly.
TEST(FillRule, MatchesTheEdgeFunctionModel) {
  Lcg random{99};
  constexpr int kSide = 16;
  int drawn = 0;
  for (int n = 0; n < 20000; ++n) {
    std::int64_t x[3], y[3];  // sixteenths of a pixel
    auto coordinate = [&]() -> std::int64_t {
      const std::int64_t any = random.Below(24 * 16) - 4 * 16;
      switch (random.Below(3)) {
        case 0:
          return any / 16 * 16 + 8;  // a pixel centre
        case 1:
          return any / 16 * 16;  // a pixel corner
        default:
          return any;
      }
    };
    for (int i = 0; i < 3; ++i) x[i] = coordinate(), y[i] = coordinate();
    if (random.Below(4) == 0) y[1] = y[random.Below(2) * 2];  // a horizontal edge
    if (random.Below(4) == 0) x[1] = x[random.Below(2) * 2];  // a vertical edge
    Target t(kSide, kSide);
    auto at = [&](int i) { return t.At(x[i] / 16.0f, y[i] / 16.0f); };
    t.Draw(DrawState{}, at(0), at(1), at(2));
    const auto want = ModelCoverage(kSide, kSide, x, y);
    drawn += std::count(want.begin(), want.end(), 1) > 0;
    if (t.coverage != want) {
      Target model(kSide, kSide);
      model.coverage = want;
      FAIL() << "triangle " << n << " (sixteenths): " << x[0] << "," << y[0] << "  " << x[1] << ","
             << y[1] << "  " << x[2] << "," << y[2] << "\ndrawn:\n"
             << t.Art() << "model:\n"
             << model.Art();
    }
  }
  EXPECT_GT(drawn, 10000);
}

// A jittered mesh over the whole target: every pixel is drawn exactly once.
TEST(SharedEdges, AJitteredMeshCoversEveryPixelOnce) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Target t(61, 47);
    const auto mesh = testing_support::JitteredMesh(t, 6, seed);
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
      t.Draw(DrawState{}, mesh[i], mesh[i + 1], mesh[i + 2]);
    }
    EXPECT_EQ(t.NotOnce(), "") << "seed " << seed;
  }
}

// Triangles fanned around one inner vertex, out to a ring along the target's border.
struct FanCase {
  const char* name;
  float cx, cy;
};
void PrintTo(const FanCase& c, std::ostream* os) {
  *os << c.name;
}
class Fan : public ::testing::TestWithParam<FanCase> {};

TEST_P(Fan, AroundAVertexCoversEveryPixelOnce) {
  Target t(16, 16);
  const float ring[][2] = {{0, 0},   {5.3125f, 0}, {11, 0},     {16, 0}, {16, 4.5f}, {16, 9.0625f},
                           {16, 16}, {10.5f, 16},  {3.75f, 16}, {0, 16}, {0, 12.5f}, {0, 7.4375f}};
  const int n = static_cast<int>(std::size(ring));
  const ClipVertex centre = t.At(GetParam().cx, GetParam().cy);
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    t.Draw(DrawState{}, centre, t.At(ring[i][0], ring[i][1]), t.At(ring[j][0], ring[j][1]));
  }
  EXPECT_EQ(t.NotOnce(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, Fan,
                         ::testing::Values(FanCase{"on_a_pixel_centre", 7.5f, 8.5f},
                                           FanCase{"on_a_pixel_corner", 8, 8},
                                           FanCase{"on_a_row_of_centres", 6.3125f, 5.5f},
                                           FanCase{"on_a_column_of_centres", 9.5f, 3.875f},
                                           FanCase{"anywhere", 4.6875f, 11.1875f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two triangles sharing a diagonal that a clipping plane cuts: the cut is made at the same
// point in both, so the part left is still drawn exactly once.
struct ClipCase {
  const char* name;
  // Corners (top-left, top-right, bottom-left, bottom-right) in clip space with w = 1.
  float corners[4][3];
  int covered_columns;  // of the 16 x 16 target, from the right
};
void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.name;
}
class ClippedSharedEdge : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClippedSharedEdge, LeavesNeitherCracksNorDoubleHits) {
  const ClipCase& c = GetParam();
  for (bool other_diagonal : {false, true}) {
    Target t(16, 16);
    ClipVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {c.corners[i][0], c.corners[i][1], c.corners[i][2], 1, 0, 0};
    if (other_diagonal) {
      t.Draw(DrawState{}, v[0], v[1], v[2]);
      t.Draw(DrawState{}, v[2], v[1], v[3]);
    } else {
      t.Draw(DrawState{}, v[0], v[1], v[3]);
      t.Draw(DrawState{}, v[0], v[3], v[2]);
    }
    std::string want;
    for (int y = 0; y < 16; ++y) {
      want += std::string(16 - c.covered_columns, '.') + std::string(c.covered_columns, '1');
      want += '\n';
    }
    EXPECT_EQ(t.Art(), want) << (other_diagonal ? "other diagonal" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClippedSharedEdge,
    ::testing::Values(
        // Depth from -0.5 on the left to 0.5 on the right: the near plane z = 0 cuts at x = 0.
        ClipCase{"near_plane", {{-2, 2, -0.5f}, {2, 2, 0.5f}, {-2, -2, -0.5f}, {2, -2, 0.5f}}, 8},
        // Depth from 1.5 on the left to 0.5 on the right: the far plane z = w cuts at x = 0.
        ClipCase{"far_plane", {{-2, 2, 1.5f}, {2, 2, 0.5f}, {-2, -2, 1.5f}, {2, -2, 0.5f}}, 8},
        // Far beyond the guard band on every side: cut there, and scissored to the target.
        ClipCase{"guard_band",
                 {{-40, 30, 0.5f}, {50, 35, 0.5f}, {-45, -30, 0.5f}, {30, -50, 0.5f}},
                 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether every row and every column of the covered pixels is one unbroken run, as a convex
// shape's are: a crack along an edge inside the shape breaks one.
bool RowsAndColumnsUnbroken(const Target& t) {
  auto unbroken = [&](int count, int length, auto covered) {
    for (int i = 0; i < count; ++i) {
      int runs = 0;
      for (int k = 0; k < length; ++k) runs += covered(i, k) && (k == 0 || !covered(i, k - 1));
      if (runs > 1) return false;
    }
    return true;
  };
  return unbroken(t.height, t.width, [&](int y, int x) { return t.coverage[y * t.width + x]; }) &&
         unbroken(t.width, t.height, [&](int x, int y) { return t.coverage[y * t.width + x]; });
}

// Random parallelograms in clip space (flat, so convex on the screen) that the near plane
// cuts, split along a diagonal: no pixel is drawn twice, and none inside is left out. The
// diagonal must be cut at the same point in both triangles, whichever way round each has it.
TEST(ClippedSharedEdge, ACutQuadIsDrawnWholeAndOnce) {
  Lcg random{7};
  int cut = 0;
  for (int quad = 0; quad < 3000; ++quad) {
    ClipVertex v[4];
    for (int i = 0; i < 3; ++i) {
      const float w = 0.5f + 2 * random.Unit();
      v[i] = {(random.Unit() * 3 - 1.5f) * w,
              (random.Unit() * 3 - 1.5f) * w,
              (random.Unit() - 0.5f) * w,
              w,
              0,
              0};
    }
    v[3] = {v[1].x + v[2].x - v[0].x,
            v[1].y + v[2].y - v[0].y,
            v[1].z + v[2].z - v[0].z,
            v[1].w + v[2].w - v[0].w,
            0,
            0};
    if (v[3].w < 0.1f) continue;
    if (v[0].z >= 0 && v[1].z >= 0 && v[2].z >= 0 && v[3].z >= 0) continue;
    // Slivers thinner than a pixel may turn over when snapped, and overlap any neighbour.
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) px[i] = v[i].x / v[i].w * 16, py[i] = v[i].y / v[i].w * 16;
    const auto thin = [&](int a, int b, int c) {
      const float area =
          std::abs((px[b] - px[a]) * (py[c] - py[a]) - (px[c] - px[a]) * (py[b] - py[a]));
      const float longest = std::max({std::hypot(px[b] - px[a], py[b] - py[a]),
                                      std::hypot(px[c] - px[b], py[c] - py[b]),
                                      std::hypot(px[a] - px[c], py[a] - py[c])});
      return area < 2 * longest;  // an altitude under two pixels
    };
    if (thin(0, 1, 2) || thin(2, 1, 3)) continue;
    ++cut;
    Target t(32, 32);
    t.Draw(DrawState{}, v[0], v[1], v[2]);
    t.Draw(DrawState{}, v[2], v[1], v[3]);
    ASSERT_EQ(t.Art().find_first_of("23456789"), std::string::npos) << "quad " << quad << "\n"
                                                                    << t.Art();
    ASSERT_TRUE(RowsAndColumnsUnbroken(t)) << "quad " << quad << "\n" << t.Art();
  }
  EXPECT_GT(cut, 1000);
}

// Winding as seen on the screen, against the three cull modes.
TEST(Cull, DropsOnlyTheWindingItNames) {
  struct Case {
    int cull;
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {{1, true, true},  {1, false, true}, {2, true, false},
                        {2, false, true}, {3, true, true},  {3, false, false}};
  for (const Case& c : cases) {
    Target t(8, 8);
    DrawState state;
    state.cull = c.cull;
    // Top-left, top-right, bottom-left is clockwise on the screen.
    const ClipVertex a = t.At(0, 0), b = t.At(8, 0), d = t.At(0, 8);
    c.clockwise ? t.Draw(state, a, b, d) : t.Draw(state, a, d, b);
    EXPECT_EQ(t.coverage[0], c.drawn ? 1 : 0)
        << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
  }
}

// The ARGB texel that the textures reduce to this R5G6B5 colour.
std::uint32_t ArgbOf(std::uint16_t c565) {
  return ((c565 >> 11) << 19) | (((c565 >> 5) & 63) << 10) | ((c565 & 31) << 3);
}

// A one-texel texture of the given R5G6B5 colour.
platform::Handle<platform::soft::SoftTexture> Solid(std::uint16_t c565) {
  return platform::soft::MakeTexture(1, 1, {ArgbOf(c565)});
}

TEST(Modulation, TexelTimesColourChannelByChannel) {
  struct Case {
    std::uint16_t texel, colour, want;
  };
  const Case cases[] = {
      {0xFFFF, 0x1234, 0x1234},  // white texel: the colour itself
      {0x1234, 0xFFFF, 0x1234},  // white colour: the texel itself
      {0xFFFF, 0x0000, 0x0000},  // black colour: black
      {0xF800, 0x7BEF, 0x7800},  // full red at half red: 15
      {0x07E0, 0x7BEF, 0x03E0},  // full green at half green: 31
      {0x001F, 0xFFE0, 0x0000},  // blue where the colour has none
      {0x8410, 0x8410, 0x4208},  // half of half, each channel rounded down
  };
  for (bool bilinear : {false, true}) {
    for (const Case& c : cases) {
      Target t(8, 8);
      const auto texture = Solid(c.texel);
      DrawState state;
      state.texture = texture->view(bilinear);
      state.color = c.colour;
      t.Draw(state, t.At(0, 0), t.At(8, 0), t.At(0, 8));
      EXPECT_EQ(t.Colour(1, 1), c.want)
          << std::hex << c.texel << " x " << c.colour << (bilinear ? " bilinear" : "");
    }
  }
}

// Sets the span shaders' vector path for a scope, back on (where there is one) at the end.
struct VectorSpans {
  explicit VectorSpans(bool on) { platform::soft::SetVectorSpansEnabled(on); }
  ~VectorSpans() { platform::soft::SetVectorSpansEnabled(true); }
};

// The R5G6B5 channels, red, green and blue, and their largest values.
struct Channel {
  int shift, max;
};
constexpr Channel kChannels[] = {{11, 31}, {5, 63}, {0, 31}};
int ChannelOf(std::uint16_t c565, const Channel& channel) {
  return (c565 >> channel.shift) & channel.max;
}

// Bilinear filtering by the book, in doubles: the four texels weighted by fractions fx and fy
// (0 ... 1) of a texel across and down, channel by channel, not rounded.
double ExactBilinear(const std::uint16_t quad[4], const Channel& channel, double fx, double fy) {
  const double top = ChannelOf(quad[0], channel) * (1 - fx) + ChannelOf(quad[1], channel) * fx;
  const double bottom = ChannelOf(quad[2], channel) * (1 - fx) + ChannelOf(quad[3], channel) * fx;
  return top * (1 - fy) + bottom * fy;
}

// Texels upper left, upper right, lower left, lower right, at fractions of 256 of a texel: the
// filter's sum is exact, so it is the exact bilinear value at those fractions rounded to
// nearest (the halves up), whatever the texels.
TEST(Bilinear, IsTheExactFilterRoundedToNearest) {
  struct Quad {
    const char* name;
    std::uint16_t texels[4];
  };
  std::vector<Quad> quads = {
      {"white", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"black", {0, 0, 0, 0}},
      {"white beside black", {0xFFFF, 0, 0xFFFF, 0}},
      {"white above black", {0xFFFF, 0xFFFF, 0, 0}},
      {"one step apart across", {0x7BEF, 0x8410, 0x7BEF, 0x8410}},
      {"one step apart down", {0x7BEF, 0x7BEF, 0x8410, 0x8410}},
      {"one corner a step off", {0x4208, 0x4208, 0x4208, 0x4A49}},
      {"channels crossing", {0xF800, 0x07E0, 0x001F, 0xFFFF}},
  };
  testing_support::Lcg random{77};
  for (int n = 0; n < 40; ++n) {
    Quad quad{"random", {}};
    for (auto& texel : quad.texels) texel = static_cast<std::uint16_t>(random.Next() >> 16);
    quads.push_back(quad);
  }
  std::vector<std::uint32_t> fractions = {0, 1, 64, 127, 128, 129, 192, 255};
  for (int n = 0; n < 8; ++n) fractions.push_back(static_cast<std::uint32_t>(random.Below(256)));
  for (const Quad& quad : quads) {
    const std::uint64_t left = platform::soft::TexelPair(platform::soft::Expand565(quad.texels[0]),
                                                         platform::soft::Expand565(quad.texels[2]));
    const std::uint64_t right = platform::soft::TexelPair(
        platform::soft::Expand565(quad.texels[1]), platform::soft::Expand565(quad.texels[3]));
    for (std::uint32_t fx : fractions) {
      for (std::uint32_t fy : fractions) {
        const std::uint16_t got = platform::soft::FilterBilinear(left, right, fx, fy);
        for (const Channel& channel : kChannels) {
          const double exact = ExactBilinear(quad.texels, channel, fx / 256.0, fy / 256.0);
          ASSERT_EQ(ChannelOf(got, channel), static_cast<int>(std::floor(exact + 0.5)))
              << quad.name << " " << std::hex << quad.texels[0] << " " << quad.texels[1] << " "
              << quad.texels[2] << " " << quad.texels[3] << std::dec << " at " << fx << ", " << fy
              << ", channel at bit " << channel.shift;
        }
      }
    }
  }
}

// A texture drawn enlarged on the screen, with w = 1 so that the texture coordinates are
// affine: the filtered pixel (x, y) against the exact filter at the pixel centre's position,
// by both span shaders. `texels` is width x height R5G6B5 texels; the quad covers the
// target, texel centre (0, 0) at its upper left corner and the last texel's at its lower right.
struct Magnified {
  int width, height;
  std::vector<std::uint16_t> texels;
  int pixels_a_texel;

  Target Draw() const {
    std::vector<std::uint32_t> argb(texels.size());
    std::transform(texels.begin(), texels.end(), argb.begin(), ArgbOf);
    const auto texture = platform::soft::MakeTexture(width, height, argb);
    // A side of one texel is drawn one pixel long.
    const int w = std::max((width - 1) * pixels_a_texel, 1);
    const int h = std::max((height - 1) * pixels_a_texel, 1);
    Target t(w, h);
    DrawState state;
    state.texture = texture->view(true);
    const float u0 = 0.5f / width, u1 = (width - 0.5f) / width;
    const float v0 = 0.5f / height, v1 = (height - 0.5f) / height;
    t.Draw(state, t.At(0, 0, 0.5f, u0, v0), t.At(w, 0, 0.5f, u1, v0), t.At(0, h, 0.5f, u0, v1));
    t.Draw(state, t.At(0, h, 0.5f, u0, v1), t.At(w, 0, 0.5f, u1, v0), t.At(w, h, 0.5f, u1, v1));
    return t;
  }
  // The exact filter at pixel (x, y)'s centre, a texel position inside the texture.
  double Exact(int x, int y, const Channel& channel) const {
    const double s = (x + 0.5) / pixels_a_texel, t = (y + 0.5) / pixels_a_texel;
    const int sx = std::clamp(static_cast<int>(s), 0, std::max(width - 2, 0));
    const int sy = std::clamp(static_cast<int>(t), 0, std::max(height - 2, 0));
    const int right = std::min(sx + 1, width - 1), below = std::min(sy + 1, height - 1);
    const std::uint16_t quad[4] = {texels[sy * width + sx], texels[sy * width + right],
                                   texels[below * width + sx], texels[below * width + right]};
    return ExactBilinear(quad, channel, s - sx, t - sy);
  }
};

struct SpanShader {
  const char* name;
  bool vector;
};
constexpr SpanShader kSpanShaders[] = {{"scalar", false}, {"vector", true}};

// Enlarged textures: each pixel within a step of the exact filter, and the errors unbiased,
// their mean within a tenth of a step in each channel. Black and white corners, enlarged 64
// times, show weights coarser than 8 bits in either dimension.
TEST(Bilinear, EnlargedTexturesAreTheExactFilterUnbiased) {
  Magnified gradient{8, 8, {}, 8};  // smooth in every channel, both ways
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int r = 2 * x + y, g = 5 * x + 3 * y, b = 29 - 3 * y - x;
      gradient.texels.push_back(static_cast<std::uint16_t>(r << 11 | g << 5 | b));
    }
  }
  const struct {
    const char* name;
    Magnified texture;
  } cases[] = {
      {"gradient", gradient},
      {"black and white corners", {2, 2, {0x0000, 0xFFFF, 0xFFFF, 0x0000}, 64}},
  };
  for (const auto& c : cases) {
    for (const SpanShader& shader : kSpanShaders) {
      if (shader.vector && !platform::soft::VectorSpansAvailable()) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + shader.name);
      const VectorSpans scope(shader.vector);
      const Target t = c.texture.Draw();
      ASSERT_EQ(t.NotOnce(), "");
      for (const Channel& channel : kChannels) {
        double error_sum = 0;
        for (int y = 0; y < t.height; ++y) {
          for (int x = 0; x < t.width; ++x) {
            const double error =
                ChannelOf(t.Colour(x, y), channel) - c.texture.Exact(x, y, channel);
            ASSERT_LE(std::abs(error), 1.0)
                << "pixel " << x << ", " << y << ", channel at bit " << channel.shift;
            error_sum += error;
          }
        }
        EXPECT_LE(std::abs(error_sum / (t.width * t.height)), 0.1)
            << "mean error, channel at bit " << channel.shift;
      }
    }
  }
}

// Two texels a step apart in every channel, enlarged 64 times across or down: the colour
// turns from the one to the other half way between their centres, not at either end.
TEST(Bilinear, TwoTexelsAStepApartMeetHalfWay) {
  struct Case {
    const char* name;
    bool across;
  };
  constexpr std::uint16_t kFirst = 0x7BEF, kSecond = 0x8410;  // 15, 31, 15 and 16, 32, 16
  for (const Case& c : {Case{"across", true}, Case{"down", false}}) {
    const Magnified pair{c.across ? 2 : 1, c.across ? 1 : 2, {kFirst, kSecond}, 64};
    for (const SpanShader& shader : kSpanShaders) {
      if (shader.vector && !platform::soft::VectorSpansAvailable()) continue;
      const VectorSpans scope(shader.vector);
      const Target t = pair.Draw();
      const int length = c.across ? t.width : t.height;
      int first_of_second = length;
      for (int k = 0; k < length; ++k) {
        const std::uint16_t colour = c.across ? t.Colour(k, 0) : t.Colour(0, k);
        ASSERT_TRUE(colour == kFirst || colour == kSecond)
            << c.name << ", " << shader.name << ", pixel " << k << ": " << std::hex << colour;
        if (colour == kSecond && first_of_second == length) first_of_second = k;
        if (first_of_second < length) {
          ASSERT_EQ(colour, kSecond) << c.name << ", " << shader.name << ", pixel " << k;
        }
      }
      EXPECT_EQ(first_of_second, length / 2) << c.name << ", " << shader.name;
    }
  }
}

TEST(Modulation, AnUntexturedTriangleIsItsColour) {
  Target t(8, 8);
  DrawState state;
  state.color = 0x4A69;
  t.Draw(state, t.At(0, 0), t.At(8, 0), t.At(0, 8));
  EXPECT_EQ(t.Colour(2, 2), 0x4A69);
  EXPECT_EQ(t.Colour(7, 7), 0) << "outside the triangle";
}

// Each span shader: untextured, textured with either filter, modulated or not, and the vector
// path of the bilinear unmodulated one.
struct Shader {
  const char* name;
  bool textured, bilinear, modulated, vector;
};
void PrintTo(const Shader& c, std::ostream* os) {
  *os << c.name;
}
const Shader kShaders[] = {
    {"untextured", false, false, false, false},      {"point", true, false, false, false},
    {"point_modulated", true, false, true, false},   {"bilinear", true, true, false, false},
    {"bilinear_modulated", true, true, true, false}, {"bilinear_vector", true, true, false, true},
};

class Shaders : public ::testing::TestWithParam<Shader> {
 protected:
  void SetUp() override {
    if (GetParam().vector && !platform::soft::VectorSpansAvailable()) {
      GTEST_SKIP() << "no AVX2 on this machine";
    }
  }
  // The state that draws `colour` with this shader; white is left out of the colours, as it
  // picks the unmodulated shaders.
  DrawState StateFor(std::uint16_t colour, bool depth_test) {
    const Shader& shader = GetParam();
    DrawState state;
    state.depth_test = depth_test;
    if (!shader.textured) {
      state.color = colour;
      return state;
    }
    // Modulated: a white texel times the colour, which gives the colour itself.
    textures_.push_back(Solid(shader.modulated ? 0xFFFF : colour));
    state.texture = textures_.back()->view(shader.bilinear);
    state.color = shader.modulated ? colour : 0xFFFF;
    return state;
  }
  // 40 pixels a row, two whole spans of sixteen and a part, depth rising from left to right.
  void DrawRect(Target& t, const DrawState& state, float z_offset) {
    const float left = 0.2f + z_offset, right = 0.8f + z_offset;
    t.Draw(state, t.At(0, 0, left), t.At(40, 0, right), t.At(0, 6, left));
    t.Draw(state, t.At(0, 6, left), t.At(40, 0, right), t.At(40, 6, right));
  }
  std::vector<platform::Handle<platform::soft::SoftTexture>> textures_;
};

// Less-or-equal with write when the test is on: the same surface drawn again wins, a farther
// one loses, a nearer one wins and is written. With the test off, the later draw always wins
// and the depth is left as it was.
TEST_P(Shaders, TheDepthTestPassesEqualAndNearerOnly) {
  struct Case {
    const char* name;
    bool depth_test;
    float z_offset;  // of the second draw; 1/4096 is sixteen depth units
    bool second_wins;
  };
  const Case cases[] = {
      {"equal", true, 0, true},
      {"farther", true, 1.0f / 4096, false},
      {"nearer", true, -1.0f / 4096, true},
      {"off, farther", false, 1.0f / 4096, true},
      {"off, nearer", false, -1.0f / 4096, true},
  };
  const VectorSpans vector(GetParam().vector);
  constexpr std::uint16_t kFirst = 0x4A69, kSecond = 0xB5A6;
  for (const Case& c : cases) {
    Target first(40, 6), both(40, 6);
    for (Target* t : {&first, &both}) DrawRect(*t, StateFor(kFirst, true), 0);
    DrawRect(both, StateFor(kSecond, c.depth_test), c.z_offset);
    ASSERT_EQ(first.NotOnce(), "");
    for (int i = 0; i < 40 * 6; ++i) {
      ASSERT_EQ(both.colour[i], c.second_wins ? kSecond : kFirst) << c.name << ", pixel " << i;
      const bool rewritten = c.depth_test && c.second_wins && c.z_offset != 0;
      if (rewritten) {
        ASSERT_LT(both.depth[i], first.depth[i]) << c.name << ", pixel " << i;
      } else {
        ASSERT_EQ(both.depth[i], first.depth[i]) << c.name << ", pixel " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Shaders, ::testing::ValuesIn(kShaders),
                         [](const auto& info) { return std::string(info.param.name); });

// Overlapping perspective triangles with a texture of random texels, filtered, some drawn
// twice at the same depth with another texture: the vector path draws what the scalar
// reference draws, colour and depth. Textures shrunk to a few pixels a texel and ones drawn
// larger than they are, across the texture's wrapping edges, take different fetches.
TEST(VectorSpansAgainstScalar, DrawTheSamePixels) {
  if (!platform::soft::VectorSpansAvailable()) GTEST_SKIP() << "no AVX2 on this machine";
  struct Case {
    const char* name;
    float uv_first, uv_range;  // texture coordinates drawn, in texture sizes
  };
  for (const Case& c : {Case{"shrunk", -2, 6}, Case{"enlarged across the edges", 0.7f, 0.6f}}) {
    SCOPED_TRACE(c.name);
    Lcg random{2024};
    std::vector<platform::Handle<platform::soft::SoftTexture>> textures;
    for (int k = 0; k < 2; ++k) {
      std::vector<std::uint32_t> texels(32 * 16);
      for (auto& texel : texels) texel = random.Next();
      textures.push_back(platform::soft::MakeTexture(32, 16, texels));
    }
    std::vector<ClipVertex> triangles;
    for (int n = 0; n < 300; ++n) {
      for (int i = 0; i < 3; ++i) {
        const float w = 0.5f + 3 * random.Unit();
        triangles.push_back({(random.Unit() * 3 - 1.5f) * w, (random.Unit() * 3 - 1.5f) * w,
                             (0.05f + 0.9f * random.Unit()) * w, w,
                             c.uv_first + random.Unit() * c.uv_range,
                             c.uv_first + random.Unit() * c.uv_range});
      }
    }
    Target pictures[2] = {Target(67, 45), Target(67, 45)};
    for (bool vector : {false, true}) {
      const VectorSpans scope(vector);
      Target& t = pictures[vector];
      for (std::size_t i = 0; i < triangles.size(); i += 3) {
        DrawState state;
        state.texture = textures[0]->view(true);
        t.Draw(state, triangles[i], triangles[i + 1], triangles[i + 2]);
        if (i % 9 == 0) {
          state.texture = textures[1]->view(true);
          t.Draw(state, triangles[i], triangles[i + 1], triangles[i + 2]);
        }
      }
    }
    EXPECT_EQ(pictures[0].coverage, pictures[1].coverage);
    EXPECT_EQ(pictures[0].depth, pictures[1].depth);
    EXPECT_EQ(pictures[0].colour, pictures[1].colour);
    // Enough overdraw that the depth test both passes and fails along many spans.
    EXPECT_GT(std::count_if(pictures[0].coverage.begin(), pictures[0].coverage.end(),
                            [](std::uint16_t n) { return n >= 3; }),
              67 * 45 / 2);
  }
}

// Vertices made ready by the vector path are the scalar loop's to the bit, field by field:
// not-a-number and infinite coordinates, each clip plane's side and the point on it, depths of
// -0 and just outside 0 ... 1, snapped positions that fall on a half sixteenth (ties to even),
// the target's sides, and random ones inside and outside the guard band, in runs of eight and
// the few left over.
TEST(VectorSpansAgainstScalar, PrepareVerticesToTheSameBits) {
  if (!platform::soft::VectorSpansAvailable()) GTEST_SKIP() << "no AVX2 on this machine";
  const float nan = std::nanf(""), inf = INFINITY;
  std::vector<ClipVertex> vertices = {
      {nan, 0, 0.5f, 1, 0, 0},
      {0, 0, 0.5f, 1, 0, -inf},
      {0, inf, 0.5f, 1, 0, 0},
      {0, 0, 0.5f, nan, 0, 0},
      {0, 0, -0.0f, 1, 0.25f, 0.5f},
      {0, 0, -1e-30f, 1, 0, 0},
      {0, 0, 1, 1, 0, 0},
      {0, 0, 1.0000001f, 1, 0, 0},
      {0, 0, 0.5f, 1e-6f, 0, 0},
      {0, 0, 0, 0.999e-6f, 0, 0},
      {8, 0, 0.5f, 1, 0, 0},
      {-8, 0, 0.5f, 1, 0, 0},
      {0, 8.000001f, 0.5f, 1, 0, 0},
      {0, -8.000001f, 0.5f, 1, 0, 0},
      {-823.0f / 1024, 0, 0.5f, 1, 0, 0},  // 100.5 sixteenths across a target 64 wide
      {-821.0f / 1024, 0, 0.5f, 1, 0, 0},  // 101.5
      {-1, 1, 0.5f, 1, 0, 0},
      {1, -1, 0.5f, 1, 0, 0},
      {-1.0f / 64, 1 - 1.0f / 40, 0.5f, 1, 0, 0},
      {1e-40f, -1e-40f, 1e-40f, 1, 3e38f, -3e38f},
  };
  Lcg random{31};
  while (vertices.size() < 8 * 40 + 5) {
    const float w = random.Unit() < 0.1f ? random.Unit() * 1e-5f : 0.01f + 4 * random.Unit();
    vertices.push_back({(random.Unit() * 24 - 12) * w, (random.Unit() * 24 - 12) * w,
                        (random.Unit() * 1.4f - 0.2f) * w, random.Unit() < 0.05f ? -w : w,
                        random.Unit() * 8 - 4, random.Unit() * 8 - 4});
  }
  int inside = 0;
  for (const auto& [width, height] : {std::pair{64, 40}, std::pair{4096, 3}}) {
    Target t(width, height);
    DrawState state;
    state.texture.log2_width = 5;
    state.texture.log2_height = 3;
    std::vector<platform::soft::PreparedVertex> prepared[2];
    for (bool vector : {false, true}) {
      const VectorSpans scope(vector);
      prepared[vector].resize(vertices.size());
      platform::soft::PrepareVertices(t.view(), state, vertices.data(), vertices.size(),
                                      prepared[vector].data());
    }
    const auto bits = [](float f) {
      std::uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      return u;
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const platform::soft::PreparedVertex &a = prepared[0][i], &b = prepared[1][i];
      SCOPED_TRACE("vertex " + std::to_string(i) + " on " + std::to_string(width) + " x " +
                   std::to_string(height));
      EXPECT_EQ(a.outside_planes, b.outside_planes);
      EXPECT_EQ(a.outside_target, b.outside_target);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(bits(a.z), bits(b.z));
      EXPECT_EQ(bits(a.oow), bits(b.oow));
      EXPECT_EQ(bits(a.uow), bits(b.uow));
      EXPECT_EQ(bits(a.vow), bits(b.vow));
      inside += a.outside_planes == 0;
    }
  }
  // Both sides of the planes are well taken.
  EXPECT_GT(inside, static_cast<int>(vertices.size() / 2));
  EXPECT_LT(inside, static_cast<int>(vertices.size() * 2 - 40));
}

// The same kind of scene cut into tiles 13 pixels wide and 7 high, whose edges fall inside the
// spans of sixteen and the groups of eight: a group begun or ended by a tile's edge, drawn in
// part, takes the pixels the whole target's scalar picture has, in either span shader.
TEST(VectorSpansAgainstScalar, TilesCutAcrossSpansDrawTheSamePixels) {
  Lcg random{4711};
  std::vector<std::uint32_t> texels(32 * 16);
  for (auto& texel : texels) texel = random.Next();
  const auto texture = platform::soft::MakeTexture(32, 16, texels);
  std::vector<ClipVertex> triangles;
  for (int n = 0; n < 240; ++n) {
    for (int i = 0; i < 3; ++i) {
      const float w = 0.5f + 3 * random.Unit();
      triangles.push_back({(random.Unit() * 3 - 1.5f) * w, (random.Unit() * 3 - 1.5f) * w,
                           (0.05f + 0.9f * random.Unit()) * w, w, random.Unit() * 3 - 1,
                           random.Unit() * 3 - 1});
    }
  }
  DrawState state;
  state.texture = texture->view(true);
  Target whole(67, 45);
  {
    const VectorSpans scalar(false);
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
      whole.Draw(state, triangles[i], triangles[i + 1], triangles[i + 2]);
    }
  }
  for (const SpanShader& shader : kSpanShaders) {
    if (shader.vector && !platform::soft::VectorSpansAvailable()) continue;
    SCOPED_TRACE(shader.name);
    const VectorSpans scope(shader.vector);
    Target tiled(67, 45);
    const platform::soft::RenderTarget view = tiled.view();
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
      platform::soft::SetUpTriangle set_up[platform::soft::kMaxClippedTriangles];
      const int count = platform::soft::SetUp(view, state, triangles[i], triangles[i + 1],
                                              triangles[i + 2], set_up);
      for (int k = 0; k < count; ++k) {
        for (int y0 = 0; y0 < tiled.height; y0 += 7) {
          for (int x0 = 0; x0 < tiled.width; x0 += 13) {
            platform::soft::Rasterize(
                view, state, set_up[k],
                {x0, y0, std::min(x0 + 13, tiled.width), std::min(y0 + 7, tiled.height)});
          }
        }
      }
    }
    EXPECT_EQ(tiled.coverage, whole.coverage);
    EXPECT_EQ(tiled.depth, whole.depth);
    EXPECT_EQ(tiled.colour, whole.colour);
  }
}

// Small perspective triangles, as a finely cut scene has them, whose rows the vector path sets
// up several at a time: rows of one to a few dozen pixels, triangles of one row to forty, some
// steep in depth (a depth step wider than 32 bits across a row of two), drawn whole and cut
// into tiles 13 pixels wide and 7 high. Every shader draws the scalar picture of the whole.
TEST(VectorSpansAgainstScalar, SmallTrianglesDrawTheSamePixels) {
  struct Case {
    const char* name;
    float size;            // corners up to this many pixels from the triangle's centre
    float z_low, z_range;  // depths drawn
    int triangles;
  };
  const Case cases[] = {
      {"a pixel or two", 1.5f, 0.1f, 0.8f, 20000},
      {"a few pixels", 5, 0.1f, 0.8f, 2000},
      {"a few dozen pixels", 20, 0.1f, 0.8f, 300},
      {"steep in depth", 3, 0, 1, 4000},
  };
  Lcg random{77};
  std::vector<std::uint32_t> texels(32 * 16);
  for (auto& texel : texels) texel = random.Next();
  const auto texture = platform::soft::MakeTexture(32, 16, texels);
  DrawState state;
  state.texture = texture->view(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kWidth = 67, kHeight = 45;
    std::vector<ClipVertex> triangles;
    for (int n = 0; n < c.triangles; ++n) {
      const float cx = random.Unit() * (kWidth + 8) - 4, cy = random.Unit() * (kHeight + 8) - 4;
      for (int i = 0; i < 3; ++i) {
        const float px = cx + (random.Unit() * 2 - 1) * c.size;
        const float py = cy + (random.Unit() * 2 - 1) * c.size;
        const float w = 0.5f + 3 * random.Unit();
        triangles.push_back({(px * 2 / kWidth - 1) * w, (1 - py * 2 / kHeight) * w,
                             (c.z_low + c.z_range * random.Unit()) * w, w, random.Unit() * 4 - 2,
                             random.Unit() * 4 - 2});
      }
    }
    Target whole(kWidth, kHeight);
    {
      const VectorSpans scalar(false);
      for (std::size_t i = 0; i < triangles.size(); i += 3) {
        whole.Draw(state, triangles[i], triangles[i + 1], triangles[i + 2]);
      }
    }
    for (const SpanShader& shader : kSpanShaders) {
      if (shader.vector && !platform::soft::VectorSpansAvailable()) continue;
      const VectorSpans scope(shader.vector);
      for (const bool tiled : {false, true}) {
        SCOPED_TRACE(std::string(shader.name) + (tiled ? ", tiled" : ", whole"));
        Target t(kWidth, kHeight);
        const platform::soft::RenderTarget view = t.view();
        const int tile_width = tiled ? 13 : kWidth, tile_height = tiled ? 7 : kHeight;
        for (std::size_t i = 0; i < triangles.size(); i += 3) {
          platform::soft::SetUpTriangle set_up[platform::soft::kMaxClippedTriangles];
          const int count = platform::soft::SetUp(view, state, triangles[i], triangles[i + 1],
                                                  triangles[i + 2], set_up);
          for (int k = 0; k < count; ++k) {
            for (int y0 = 0; y0 < kHeight; y0 += tile_height) {
              for (int x0 = 0; x0 < kWidth; x0 += tile_width) {
                platform::soft::Rasterize(view, state, set_up[k],
                                          {x0, y0, std::min(x0 + tile_width, kWidth),
                                           std::min(y0 + tile_height, kHeight)});
              }
            }
          }
        }
        EXPECT_EQ(t.coverage, whole.coverage);
        EXPECT_EQ(t.depth, whole.depth);
        EXPECT_EQ(t.colour, whole.colour);
      }
    }
    // Drawn over and over: the depth test passes and fails on many rows.
    EXPECT_GT(std::count_if(whole.coverage.begin(), whole.coverage.end(),
                            [](std::uint16_t n) { return n >= 2; }),
              kWidth * kHeight / 4);
  }
}

TEST(Depth, WritesZScaledToSixteenBits) {
  struct Case {
    float z;
    std::uint16_t want;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{0.25f, 16383}, Case{0.5f, 32767}, Case{1.0f, 65535}}) {
    Target t(8, 8);
    t.Draw(DrawState{}, t.At(0, 0, c.z), t.At(8, 0, c.z), t.At(0, 8, c.z));
    EXPECT_EQ(t.Depth(1, 1), c.want) << c.z;
    EXPECT_EQ(t.Colour(1, 1), 0xFFFF) << c.z;
  }
}

TEST(Depth, WithTheTestOffDrawsOverAndLeavesTheDepthAlone) {
  Target t(8, 8);
  std::fill(t.depth.begin(), t.depth.end(), 100);
  DrawState state;
  state.depth_test = false;
  t.Draw(state, t.At(0, 0, 0.9f), t.At(8, 0, 0.9f), t.At(0, 8, 0.9f));
  EXPECT_EQ(t.Colour(1, 1), 0xFFFF);
  EXPECT_EQ(t.Depth(1, 1), 100);
}

// The near plane is z = 0 and the far plane z = w: on them a triangle is drawn (and at the
// far plane it passes a depth buffer cleared to the far value); beyond them it is not.
TEST(Planes, OnTheNearAndFarPlanesDrawnBeyondThemNot) {
  struct Case {
    float z;
    bool drawn;
  };
  for (const Case& c :
       {Case{0.0f, true}, Case{1.0f, true}, Case{-0.0001f, false}, Case{1.0001f, false}}) {
    Target t(8, 8);
    t.Draw(DrawState{}, t.At(0, 0, c.z), t.At(8, 0, c.z), t.At(0, 8, c.z));
    EXPECT_EQ(t.coverage[9], c.drawn ? 1 : 0) << c.z;
    EXPECT_EQ(t.Colour(1, 1), c.drawn ? 0xFFFF : 0) << c.z;
  }
}

// Whatever the vertices (behind the eye, enormous, degenerate, not numbers), a triangle stays
// inside its target; the sanitizers watch the reads and writes.
TEST(Robustness, AnyTriangleStaysInsideItsTarget) {
  Target t(37, 23);
  const auto texture =
      platform::soft::MakeTexture(16, 16, std::vector<std::uint32_t>(256, 0xFF8040));
  DrawState state;
  state.texture = texture->view(true);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const float extremes[] = {0.0f,  1e-30f, -1e-30f,       1e30f,   -1e30f,
                            3e38f, -3e38f, std::nanf(""), INFINITY};
  auto value = [&]() -> float {
    const std::uint32_t r = next();
    if (r % 7 == 0) return extremes[(r >> 8) % std::size(extremes)];
    return (static_cast<float>(r >> 8) / 16777216.0f - 0.5f) * ((r % 5 == 0) ? 2000.0f : 4.0f);
  };
  for (int i = 0; i < 100000; ++i) {
    ClipVertex v[3];
    for (auto& p : v) p = {value(), value(), value(), value(), value(), value()};
    state.cull = 1 + static_cast<int>(next() % 3);
    t.Draw(state, v[0], v[1], v[2]);
  }
  SUCCEED();
}

TEST(Robustness, ScreenCoordinatesAreHeldWithinTheGuardBandBeforeTheyAreSnapped) {
  constexpr std::int32_t kReach = 9 * 800 / 2 * 16;  // (band of 8 half-widths + 1) x 16
  const struct {
    float pixels;
    std::int32_t snapped;
  } kCases[] = {
      {0.0f, 0},
      {1.5f, 24},
      {-0.5f, -8},
      {3600.0f, kReach},
      {3600.1f, kReach},
      {-3600.5f, -kReach},
      {1e30f, kReach},
      {-1e30f, -kReach},
      {INFINITY, kReach},
      {-INFINITY, -kReach},
      {std::nanf(""), -kReach},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(platform::soft::SnapToSubpixels(c.pixels, 800), c.snapped) << c.pixels;
}

// Whatever rounding the clipping leaves (a corner cut at w just above zero, from a far one), the
// snapped corners stay within the guard band, a few target sizes from it, so that the integer
// set-up cannot overflow. The corners are near the eye's plane on purpose: there 1 / w is huge.
TEST(Robustness, SnappedCornersStayNearTheTargetWhateverTheClippingLeaves) {
  Target t(800, 600);
  const auto texture = platform::soft::MakeTexture(16, 16, std::vector<std::uint32_t>(256, 0));
  DrawState state;
  state.texture = texture->view(true);
  state.cull = 1;
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto uniform = [&](float low, float high) {
    return low + (high - low) * static_cast<float>(next() >> 8) / 16777216.0f;
  };
  const std::int32_t limit_x = 5 * 800 * 16, limit_y = 5 * 600 * 16;
  long checked = 0;
  for (int i = 0; i < 200000; ++i) {
    ClipVertex v[3];
    for (auto& p : v) {
      const float w = (next() % 3 == 0) ? -uniform(1e3f, 1e30f) : uniform(1e-7f, 1e3f);
      p = {uniform(-1e3f, 1e3f), uniform(-1e3f, 1e3f), uniform(0, 1) * w, w, 0, 0};
    }
    platform::soft::SetUpTriangle out[platform::soft::kMaxClippedTriangles];
    const int made = platform::soft::SetUp(t.view(), state, v[0], v[1], v[2], out);
    for (int k = 0; k < made; ++k) {
      for (int c = 0; c < 3; ++c) {
        ++checked;
        ASSERT_LE(std::abs(out[k].x[c]), limit_x) << "triangle " << i;
        ASSERT_LE(std::abs(out[k].y[c]), limit_y) << "triangle " << i;
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
