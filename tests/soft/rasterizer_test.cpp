// The rasterizer alone, on small targets with a per-pixel coverage counter: which pixels a
// triangle covers (the fill rule), that shared edges are drawn exactly once however they are
// cut, culling, colour modulation, the depth test and the near and far planes.
#include "platform/soft/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"

namespace {

using platform::soft::ClipVertex;
using platform::soft::DrawState;
using platform::soft::DrawTriangle;

// A colour and depth target with a coverage counter; pixel coordinates grow right and down.
struct Target {
  Target(int w, int h)
      : width(w), height(h), colour(w * h, 0), depth(w * h, 0xFFFF), coverage(w * h, 0) {}
  int width, height;
  std::vector<std::uint16_t> colour, depth, coverage;

  platform::soft::RenderTarget view() {
    return {colour.data(), depth.data(), width, height, coverage.data()};
  }
  // A vertex at pixel position (px, py) with w = 1; multiples of 1/16 are exact.
  ClipVertex At(float px, float py, float z = 0.5f, float u = 0, float v = 0) const {
    return {px * 2 / width - 1, 1 - py * 2 / height, z, 1, u, v};
  }
  void Draw(const DrawState& state, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    DrawTriangle(view(), state, a, b, c);
  }
  // The coverage counter as rows of digits, '.' for zero.
  std::string Art() const {
    std::string art;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int n = coverage[y * width + x];
        art += n == 0 ? '.' : static_cast<char>('0' + std::min(n, 9));
      }
      art += '\n';
    }
    return art;
  }
  // Pixels covered other than exactly once, for messages that say where.
  std::string NotOnce() const {
    std::string where;
    for (int i = 0; i < width * height; ++i) {
      if (coverage[i] != 1) {
        where += " (" + std::to_string(i % width) + "," + std::to_string(i / width) + ")x" +
                 std::to_string(coverage[i]);
      }
    }
    return where;
  }
  std::uint16_t Colour(int x, int y) const { return colour[y * width + x]; }
  std::uint16_t Depth(int x, int y) const { return depth[y * width + x]; }
};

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

// Deterministic numbers for jittered meshes.
struct Lcg {
  std::uint32_t seed;
  float Unit() {  // 0 ... 1 in steps of 1/16 of a pixel's worth when scaled by the caller
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  }
};

// A lattice of quads over a 61 x 47 target whose inner corners are jittered, each quad split
// along one diagonal or the other: every pixel is drawn exactly once.
TEST(SharedEdges, AJitteredMeshCoversEveryPixelOnce) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Target t(61, 47);
    Lcg random{seed};
    constexpr int kCells = 6;
    float x[kCells + 1][kCells + 1], y[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j) {
      for (int i = 0; i <= kCells; ++i) {
        const bool inner = i > 0 && i < kCells && j > 0 && j < kCells;
        // Whole sixteenths, so that centres, edges and corners coincide often.
        const float jx = inner ? std::round((random.Unit() - 0.5f) * 64) / 16 : 0;
        const float jy = inner ? std::round((random.Unit() - 0.5f) * 64) / 16 : 0;
        x[j][i] = 61.0f * i / kCells + jx;
        y[j][i] = 47.0f * j / kCells + jy;
      }
    }
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        const ClipVertex a = t.At(x[j][i], y[j][i]), b = t.At(x[j][i + 1], y[j][i + 1]);
        const ClipVertex c = t.At(x[j + 1][i], y[j + 1][i]);
        const ClipVertex d = t.At(x[j + 1][i + 1], y[j + 1][i + 1]);
        if (random.Unit() < 0.5f) {
          t.Draw(DrawState{}, a, b, d);
          t.Draw(DrawState{}, a, d, c);
        } else {
          t.Draw(DrawState{}, a, b, c);
          t.Draw(DrawState{}, c, b, d);
        }
      }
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

// Random parallelograms in clip space (flat, so convex on the screen) that the near plane
// cuts, split along a diagonal: no pixel is drawn twice. The diagonal must be cut at the same
// point in both triangles, whichever way round each has it.
TEST(ClippedSharedEdge, NoPixelOfACutQuadIsDrawnTwice) {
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

// A one-texel texture of the given R5G6B5 colour.
platform::Handle<platform::soft::SoftTexture> Solid(std::uint16_t c565) {
  const std::uint32_t argb = ((c565 >> 11) << 19) | (((c565 >> 5) & 63) << 10) | ((c565 & 31) << 3);
  return platform::soft::MakeTexture(1, 1, {argb});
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

TEST(Modulation, AnUntexturedTriangleIsItsColour) {
  Target t(8, 8);
  DrawState state;
  state.color = 0x4A69;
  t.Draw(state, t.At(0, 0), t.At(8, 0), t.At(0, 8));
  EXPECT_EQ(t.Colour(2, 2), 0x4A69);
  EXPECT_EQ(t.Colour(7, 7), 0) << "outside the triangle";
}

// Depth is less-or-equal with write; a second triangle at the same depth wins.
TEST(Depth, EqualPassesFartherFailsNearerPasses) {
  struct Case {
    float second_z;
    bool second_wins;
  };
  for (const Case& c : {Case{0.5f, true}, Case{0.5001f, false}, Case{0.4999f, true}}) {
    Target t(8, 8);
    DrawState first, second;
    first.color = 0x1111;
    second.color = 0x2222;
    t.Draw(first, t.At(0, 0), t.At(8, 0), t.At(0, 8));
    t.Draw(second, t.At(0, 0, c.second_z), t.At(8, 0, c.second_z), t.At(0, 8, c.second_z));
    EXPECT_EQ(t.Colour(1, 1), c.second_wins ? 0x2222 : 0x1111) << c.second_z;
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

}  // namespace
