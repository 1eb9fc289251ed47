// rasterizer.cpp -- one triangle: homogeneous clipping, snapping to 28.4 fixed point, exact
// edge walking with the top-left rule, and spans of sixteen pixels between exact perspective
// divisions, shaded one pixel at a time by the scalar reference here, or by a vector shader
// (span_avx2.cpp, span_simd128.cpp) where the processor has one.
#include "platform/soft/rasterizer.h"

#if defined(__x86_64__)
#define WALKTHROUGH_X86_64 1
#else
#define WALKTHROUGH_X86_64 0
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/soft/span_shaders.h"

namespace platform::soft {
namespace {

struct Plane {
  float x, y, z, w, bias;
};
// Distance is x*p.x + y*p.y + z*p.z + w*p.w - bias; inside when >= 0.
constexpr Plane kClipPlanes[] = {
    {0, 0, 1, 0, 0},           // near: z >= 0
    {0, 0, -1, 1, 0},          // far: z <= w
    {0, 0, 0, 1, kMinW},       // w > 0, for matrices that are not projections
    {1, 0, 0, kGuardBand, 0},  // x >= -G w
    {-1, 0, 0, kGuardBand, 0}, {0, 1, 0, kGuardBand, 0}, {0, -1, 0, kGuardBand, 0},
};

float Distance(const Plane& p, const ClipVertex& v) {
  return v.x * p.x + v.y * p.y + v.z * p.z + v.w * p.w - p.bias;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Exact integer quotients by way of a double multiplication by the divisor's reciprocal, a
// fraction of the cost of a 64-bit division where it counts (every edge of every triangle, every
// row): the operands are far below 2^53 and the quotients below 2^32, so the double quotient is
// within one of the exact one, and the remainder's sign mends it.
// ceil(num / den) with its remainder num = q * den - r, 0 <= r < den, for den > 0 and
// reciprocal = 1.0 / den.
inline std::int64_t CeilDiv(std::int64_t num, std::int64_t den, double reciprocal,
                            std::int64_t& r) {
  std::int64_t q = static_cast<std::int64_t>(static_cast<double>(num) * reciprocal);
  r = q * den - num;
  // Mostly one step short, as the truncation gives the floor where the ceiling is wanted: that
  // step taken without a branch, which would go either way at random.
  const std::int64_t short_by_one = r < 0 ? 1 : 0;
  q += short_by_one;
  r += short_by_one * den;
  while (r < 0) {
    ++q;
    r += den;
  }
  while (r >= den) {
    --q;
    r -= den;
  }
  return q;
}

// num / den rounded towards zero, as the division operator, for den > 0.
inline std::int64_t TruncDiv(std::int64_t num, std::int64_t den, double reciprocal) {
  if (num < 0) return -TruncDiv(-num, den, reciprocal);
  std::int64_t r;
  const std::int64_t q = CeilDiv(num, den, reciprocal, r);
  return r == 0 ? q : q - 1;
}

// 1.0 / n for the lengths of a row, 1 ... 4095 pixels: one load in place of a division a row.
struct Reciprocals {
  double of[4096];
  constexpr Reciprocals() : of{} {
    for (int n = 1; n < 4096; ++n) of[n] = 1.0 / n;
  }
};
constexpr Reciprocals kReciprocals;
inline double Reciprocal(int n) {
  return n < 4096 ? kReciprocals.of[n] : 1.0 / n;
}

// First pixel whose centre lies at or beyond the edge from (ax, ay) (top) to (bx, by) (bottom),
// row after row from `row`: ceil((x_edge - 8) / 16) at each row centre, computed exactly. The
// quotient is carried from row to row with its remainder, num = q * den - r, 0 <= r < den.
struct EdgeWalk {
  EdgeWalk(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, int row)
      : den(kSubpixel * (by - ay)) {
    const std::int64_t row_centre = std::int64_t{row} * kSubpixel + kSubpixel / 2;
    const std::int64_t num = (ax - kSubpixel / 2) * (by - ay) + (row_centre - ay) * (bx - ax);
    const double reciprocal = 1.0 / static_cast<double>(den);
    q = CeilDiv(num, den, reciprocal, r);
    step_q = CeilDiv(kSubpixel * (bx - ax), den, reciprocal, step_r);
  }
  int pixel() const { return static_cast<int>(q); }
  // Without a branch: it would go either way at random along most edges.
  void Next() {
    q += step_q;
    r += step_r;
    const std::int64_t over = -static_cast<std::int64_t>(r >= den);
    q += over;
    r -= den & over;
  }
  std::int64_t den, q, r, step_q, step_r;
};

std::int32_t FirstCentreAtOrAfter(std::int32_t fixed) {
  // ceil((fixed - 8) / 16) for the row index whose centre py*16+8 >= fixed.
  std::int32_t num = fixed - kSubpixel / 2;
  std::int32_t q = num / kSubpixel;
  if (num % kSubpixel != 0 && num > 0) ++q;
  return q;
}

std::uint16_t Modulate(std::uint16_t texel, std::uint16_t color) {
  const unsigned r = ((texel >> 11) * ((color >> 11) + 1u)) >> 5;
  const unsigned g = (((texel >> 5) & 63u) * (((color >> 5) & 63u) + 1u)) >> 6;
  const unsigned b = ((texel & 31u) * ((color & 31u) + 1u)) >> 5;
  return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

// An entry's channels in fields of 16 bits, each wide enough for the channel times one weight
// (2^8): blue of the upper texel in bits 0 ... 15, of the lower in 16 ... 31, red the same in
// 32 ... 63; and green, upper then lower, in a word of its own.
inline std::uint64_t RedBlueFields(std::uint64_t entry) {
  return (entry & 0x001F001Fu) | ((entry & 0xF800F800u) << 21);
}
inline std::uint64_t GreenFields(std::uint64_t entry) {
  return (entry >> 37) & 0x003F003Fu;
}

// Fields 0 and 2 of four 16-bit fields, which the rows' blends down widen to 32 bits.
constexpr std::uint64_t kEvenFields = 0x0000FFFF0000FFFFu;
constexpr std::uint64_t kHalf = std::uint64_t{1} << (2 * kFilterBits - 1);

// Across, both rows at once, then down, each blend a * 256 + (b - a) * f: the same integer as
// a * (256 - f) + b * f in wrapping arithmetic (fields may borrow on the way, the sums' fields
// never do), with one multiply a word. Inlined into the span loop, which a call measured slower.
[[gnu::always_inline]] inline std::uint16_t Bilinear(std::uint64_t left, std::uint64_t right,
                                                     std::uint32_t fx, std::uint32_t fy) {
  const std::uint64_t red_blue_left = RedBlueFields(left), green_left = GreenFields(left);
  const std::uint64_t red_blue =
      (red_blue_left << kFilterBits) + (RedBlueFields(right) - red_blue_left) * fx;
  const std::uint64_t green = (green_left << kFilterBits) + (GreenFields(right) - green_left) * fx;
  const std::uint64_t red_blue_top = red_blue & kEvenFields;
  const std::uint64_t red_blue_bottom = (red_blue >> 16) & kEvenFields;
  const std::uint64_t green_top = green & 0xFFFFu, green_bottom = green >> 16;
  const std::uint64_t red_blue_sum =
      (red_blue_top << kFilterBits) + (red_blue_bottom - red_blue_top) * fy + (kHalf | kHalf << 32);
  const std::uint64_t green_sum =
      (green_top << kFilterBits) + (green_bottom - green_top) * fy + kHalf;
  constexpr int kShift = 2 * kFilterBits;
  return static_cast<std::uint16_t>(((red_blue_sum >> kShift) & 0x1Fu) |
                                    ((green_sum >> (kShift - 5)) & 0x07E0u) |
                                    ((red_blue_sum >> (32 + kShift - 11)) & 0xF800u));
}

}  // namespace

std::uint16_t FilterBilinear(std::uint64_t left, std::uint64_t right, std::uint32_t fx,
                             std::uint32_t fy) {
  return Bilinear(left, right, fx, fy);
}

namespace {

template <bool kTextured, bool kBilinear, bool kModulate, bool kDepth>
struct ScalarPixel {
  static void Shade(const DrawState& state, const Span& span, int x, std::uint32_t z,
                    std::int32_t s, std::int32_t t) {
    const std::uint32_t zi = z >> 16;
    if (kDepth && zi > span.depth[x]) return;
    if constexpr (kDepth) span.depth[x] = static_cast<std::uint16_t>(zi);
    std::uint16_t out = state.color;
    if constexpr (kTextured) {
      const TextureView& tex = state.texture;
      const int sx = (s >> 16) & ((1 << tex.log2_width) - 1);
      const int sy = (t >> 16) & ((1 << tex.log2_height) - 1);
      const std::uint64_t* entry = tex.pairs + sy * tex.stride() + sx;
      if constexpr (kBilinear) {
        constexpr std::uint32_t kFraction = (1u << kFilterBits) - 1;
        const std::uint32_t fx = (static_cast<std::uint32_t>(s) >> (16 - kFilterBits)) & kFraction;
        const std::uint32_t fy = (static_cast<std::uint32_t>(t) >> (16 - kFilterBits)) & kFraction;
        out = Bilinear(entry[0], entry[1], fx, fy);
      } else {
        out = Pack565(UpperTexel(entry[0]));
      }
      if constexpr (kModulate) out = Modulate(out, state.color);
    }
    span.color[x] = out;
  }
};

template <bool kTextured, bool kBilinear, bool kModulate, bool kDepth>
void ShadeSpan(const DrawState& state, Span& span) {
  const float offset = kBilinear ? kBilinearOffset : 0.0f;
  int x = SkipGroups<kTextured>(span);
  std::int32_t s = 0, t = 0;
  if constexpr (kTextured) TexelPosition(span.o, span.uo, span.vo, offset, s, t);
  while (x < span.hi) {
    const int len = std::min(kSpan, span.x_end - x);
    std::int32_t ds = 0, dt = 0, s_next = 0, t_next = 0;
    if constexpr (kTextured) {
      // Perspective-correct at every kSpan-th pixel, linear between.
      span.o += span.o_step;
      span.uo += span.uo_step;
      span.vo += span.vo_step;
      TexelPosition(span.o, span.uo, span.vo, offset, s_next, t_next);
      ds = TexelStep(s, s_next);
      dt = TexelStep(t, t_next);
    }
    const int k_end = std::min(len, span.hi - x);
    for (int k = std::max(0, span.lo - x); k < k_end; ++k) {
      ScalarPixel<kTextured, kBilinear, kModulate, kDepth>::Shade(
          state, span, x + k,
          span.z + static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(span.dz), s + k * ds,
          t + k * dt);
    }
    span.z += static_cast<std::uint32_t>(len) * static_cast<std::uint32_t>(span.dz);
    x += len;
    s = s_next;
    t = t_next;
  }
}

#if WALKTHROUGH_X86_64
bool g_vector_spans = __builtin_cpu_supports("avx2");
#elif defined(__wasm_simd128__)
bool g_vector_spans = true;  // a module built with SIMD loads only where it runs
#else
bool g_vector_spans = false;
#endif

using SpanFn = void (*)(const DrawState&, Span&);

SpanFn PickSpan(const DrawState& state) {
  const bool textured = state.texture.pairs != nullptr;
  const bool modulate = state.color != 0xFFFF;
  if (!state.depth_test) {
    if (!textured) return ShadeSpan<false, false, false, false>;
    if (state.texture.bilinear) {
      return modulate ? ShadeSpan<true, true, true, false> : ShadeSpan<true, true, false, false>;
    }
    return modulate ? ShadeSpan<true, false, true, false> : ShadeSpan<true, false, false, false>;
  }
  if (!textured) return ShadeSpan<false, false, false, true>;
  if (state.texture.bilinear) {
    if (modulate) return ShadeSpan<true, true, true, true>;
#if WALKTHROUGH_X86_64
    if (g_vector_spans) return VectorSpan;
#elif defined(__wasm_simd128__)
    if (g_vector_spans) return Simd128Span;
#endif
    return ShadeSpan<true, true, false, true>;
  }
  return modulate ? ShadeSpan<true, false, true, true> : ShadeSpan<true, false, false, true>;
}

// Two doubles, as one SSE2 (or NEON, or wasm SIMD) register where the target has one.
using Double2 = double __attribute__((vector_size(16)));

bool SetUpScreenTriangle(const RenderTarget& target, const DrawState& state,
                         const PreparedVertex& v0, const PreparedVertex& v1,
                         const PreparedVertex& v2, SetUpTriangle& out) {
  const std::int64_t area2 =
      (std::int64_t{v1.x} - v0.x) * (v2.y - v0.y) - (std::int64_t{v2.x} - v0.x) * (v1.y - v0.y);
  if (area2 == 0) return false;
  // With y growing downwards a positive area is clockwise on the screen.
  if (state.cull == 2 && area2 > 0) return false;
  if (state.cull == 3 && area2 < 0) return false;

  // Attribute planes from the snapped positions, in pixels.
  const double x0 = v0.x / 16.0, y0 = v0.y / 16.0;
  const double dx1 = (v1.x - v0.x) / 16.0, dy1 = (v1.y - v0.y) / 16.0;
  const double dx2 = (v2.x - v0.x) / 16.0, dy2 = (v2.y - v0.y) / 16.0;
  const double det = dx1 * dy2 - dx2 * dy1;
  // Two planes at a time, each operation on both lanes the one the scalar arithmetic takes: the
  // divisions, most of the set-up's time one by one, go two to an instruction.
  auto planes = [&](float a0, float a1, float a2, float b0, float b1, float b2,
                    SetUpTriangle::PlaneEq& pa, SetUpTriangle::PlaneEq& pb) {
    const Double2 first = {a0, b0};
    const Double2 da1 = Double2{a1, b1} - first, da2 = Double2{a2, b2} - first;
    const Double2 dx = (da1 * dy2 - da2 * dy1) / det;
    const Double2 dy = (da2 * dx1 - da1 * dx2) / det;
    const Double2 at_origin = first - dx * x0 - dy * y0;
    pa = {at_origin[0], dx[0], dy[0]};
    pb = {at_origin[1], dx[1], dy[1]};
  };

  // Sort top to bottom, so that an edge shared by two triangles is walked the same way in both.
  const PreparedVertex* sorted[3] = {&v0, &v1, &v2};
  if (sorted[1]->y < sorted[0]->y) std::swap(sorted[0], sorted[1]);
  if (sorted[2]->y < sorted[0]->y) std::swap(sorted[0], sorted[2]);
  if (sorted[2]->y < sorted[1]->y) std::swap(sorted[1], sorted[2]);
  const PreparedVertex &s0 = *sorted[0], &s1 = *sorted[1], &s2 = *sorted[2];
  out.row_begin = std::max(FirstCentreAtOrAfter(s0.y), 0);
  out.row_mid = FirstCentreAtOrAfter(s1.y);
  out.row_end = std::min(FirstCentreAtOrAfter(s2.y), target.height);
  if (out.row_begin >= out.row_end) return false;
  // Pixel centres inside lie within the corners' columns, floor(min / 16) ... ceil(max / 16).
  const std::int32_t min_x = std::min({s0.x, s1.x, s2.x}), max_x = std::max({s0.x, s1.x, s2.x});
  out.column_begin = std::max(min_x >> 4, 0);
  out.column_end = std::min((max_x + kSubpixel - 1) >> 4, target.width);
  if (out.column_begin >= out.column_end) return false;

  for (int i = 0; i < 3; ++i) {
    out.x[i] = sorted[i]->x;
    out.y[i] = sorted[i]->y;
  }
  const std::int64_t side =
      (std::int64_t{s1.x} - s0.x) * (s2.y - s0.y) - (std::int64_t{s2.x} - s0.x) * (s1.y - s0.y);
  out.long_edge_left = side > 0;
  planes(v0.z, v1.z, v2.z, v0.oow, v1.oow, v2.oow, out.z, out.oow);
  planes(v0.uow, v1.uow, v2.uow, v0.vow, v1.vow, v2.vow, out.uow, out.vow);
  return true;
}

}  // namespace

std::int32_t SnapToSubpixels(float pixels, int extent) {
  const float reach = (kGuardBand + 1.0f) * 0.5f * static_cast<float>(extent);
  // Rounded to nearest, ties to even, as lrint in the default mode, and without its call into
  // the maths library where the target is no wider than a device's: below 2^22 in magnitude,
  // adding and taking away 1.5 * 2^23 rounds a float to a whole number exactly.
  constexpr float kRound = 0x1.8p23f, kExact = 0x1p22f;
  const float fixed = SafeClamp(pixels, -reach, reach) * kSubpixel;
  if (!(std::fabs(fixed) < kExact)) return static_cast<std::int32_t>(std::lrint(fixed));
  return static_cast<std::int32_t>((fixed + kRound) - kRound);
}

namespace {

// Where a vertex inside the clip planes falls on the target.
// Inlined into PrepareVertices: a call returns the vertex through memory, measured slower.
[[gnu::always_inline]] inline PreparedVertex ToScreen(const RenderTarget& target,
                                                      const DrawState& state, const ClipVertex& v) {
  const float oow = 1.0f / v.w;
  const float sx = (v.x * oow + 1.0f) * 0.5f * static_cast<float>(target.width);
  const float sy = (1.0f - v.y * oow) * 0.5f * static_cast<float>(target.height);
  const float tex_w = static_cast<float>(1 << state.texture.log2_width);
  const float tex_h = static_cast<float>(1 << state.texture.log2_height);
  PreparedVertex out;
  out.x = SnapToSubpixels(sx, target.width);
  out.y = SnapToSubpixels(sy, target.height);
  out.z = SafeClamp(v.z * oow, 0.0f, 1.0f);
  out.oow = oow;
  out.uow = v.u * tex_w * oow;
  out.vow = v.v * tex_h * oow;
  return out;
}

bool Finite(const ClipVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w) &&
         std::isfinite(v.u) && std::isfinite(v.v);
}

// One bit a clip plane the vertex lies outside of.
// Each plane's distance written out: for a finite vertex the terms of Distance that a zero
// coefficient drops are zeros and the others are taken in the same order, so these are the
// same sums to the bit, without the multiplications by 0 and 1.
unsigned Outside(const ClipVertex& v) {
  static_assert(std::size(kClipPlanes) == 7 && kGuardBand == 8.0f);
  const float band = kGuardBand * v.w;
  return (v.z >= 0.0f ? 0u : 1u) | (v.w - v.z >= 0.0f ? 0u : 2u) | (v.w - kMinW >= 0.0f ? 0u : 4u) |
         (v.x + band >= 0.0f ? 0u : 8u) | (band - v.x >= 0.0f ? 0u : 16u) |
         (v.y + band >= 0.0f ? 0u : 32u) | (band - v.y >= 0.0f ? 0u : 64u);
}

// Sides of the target, as PreparedVertex::outside_target has them. Beyond each, a triangle's
// bound on the rows or columns it covers is empty when all three corners are: left, x <= 0
// (no column ends past 0); right, x >= 16 width; above, y <= 8 (no row's centre at or below
// it); below, y > 16 height - 8.
std::uint8_t OutsideTarget(const RenderTarget& target, std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>((x <= 0 ? 1 : 0) | (x >= kSubpixel * target.width ? 2 : 0) |
                                   (y <= kSubpixel / 2 ? 4 : 0) |
                                   (y > kSubpixel * target.height - kSubpixel / 2 ? 8 : 0));
}

}  // namespace

void PrepareVertices(const RenderTarget& target, const DrawState& state, const ClipVertex* in,
                     std::size_t count, PreparedVertex* out) {
  std::size_t i = 0;
#if WALKTHROUGH_X86_64
  if (g_vector_spans) i = VectorPrepareVertices(target, state, in, count, out);
#endif
  for (; i < count; ++i) {
    const ClipVertex& v = in[i];
    if (!Finite(v)) {
      out[i] = PreparedVertex{};
      out[i].outside_planes = PreparedVertex::kNotFinite;
      continue;
    }
    const auto planes = static_cast<std::uint8_t>(Outside(v));
    if (planes != 0) {
      out[i] = PreparedVertex{};
      out[i].outside_planes = planes;
      continue;
    }
    out[i] = ToScreen(target, state, v);
    out[i].outside_target = OutsideTarget(target, out[i].x, out[i].y);
  }
}

void BuildTexelPairs(const std::uint32_t* texels, int log2_width, int log2_height,
                     std::uint64_t* pairs) {
  const int w = 1 << log2_width, h = 1 << log2_height;
  const int stride = w + TextureView::kRowRepeat;
  for (int y = 0; y <= h; ++y) {
    const std::uint32_t* row = texels + static_cast<std::size_t>(y & (h - 1)) * w;
    const std::uint32_t* below = texels + static_cast<std::size_t>((y + 1) & (h - 1)) * w;
    std::uint64_t* out = pairs + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < stride; ++x) {
      const int sx = x & (w - 1);
      out[x] = TexelPair(row[sx], below[sx]);
    }
  }
}

void SetVectorSpansEnabled(bool enabled) {
  g_vector_spans = enabled && VectorSpansAvailable();
}

bool VectorSpansAvailable() {
#if WALKTHROUGH_X86_64
  return __builtin_cpu_supports("avx2");
#elif defined(__wasm_simd128__)
  return true;
#else
  return false;
#endif
}

int SetUp(const RenderTarget& target, const DrawState& state, const ClipVertex& a,
          const ClipVertex& b, const ClipVertex& c, SetUpTriangle out[kMaxClippedTriangles]) {
  const ClipVertex* const corner[3] = {&a, &b, &c};
  PreparedVertex prepared[3];
  for (int i = 0; i < 3; ++i) PrepareVertices(target, state, corner[i], 1, &prepared[i]);
  const PreparedVertex* const prepared_corner[3] = {&prepared[0], &prepared[1], &prepared[2]};
  return SetUp(target, state, corner, prepared_corner, out);
}

int SetUp(const RenderTarget& target, const DrawState& state, const ClipVertex* const corner[3],
          const PreparedVertex* const prepared[3], SetUpTriangle out[kMaxClippedTriangles]) {
  if (DroppedAtOnce(*prepared[0], *prepared[1], *prepared[2])) return 0;
  if ((prepared[0]->outside_planes | prepared[1]->outside_planes | prepared[2]->outside_planes) ==
      0) {  // wholly inside: nothing to clip
    return SetUpScreenTriangle(target, state, *prepared[0], *prepared[1], *prepared[2], out[0]);
  }

  ClipVertex polygon[2][16] = {{*corner[0], *corner[1], *corner[2]}};
  int count = 3;
  int current = 0;
  for (const Plane& plane : kClipPlanes) {
    const ClipVertex* in = polygon[current];
    ClipVertex* out_polygon = polygon[current ^ 1];
    int out_count = 0;
    bool all_inside = true;
    for (int i = 0; i < count; ++i) all_inside &= Distance(plane, in[i]) >= 0.0f;
    if (all_inside) continue;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = in[i];
      const ClipVertex& q = in[(i + 1) % count];
      const float dp = Distance(plane, p), dq = Distance(plane, q);
      if (dp >= 0.0f) out_polygon[out_count++] = p;
      // Always from the inside vertex out, so that an edge two triangles share is cut at
      // the same point in both and leaves no crack.
      if (dp >= 0.0f && dq < 0.0f) out_polygon[out_count++] = Lerp(p, q, dp / (dp - dq));
      if (dp < 0.0f && dq >= 0.0f) out_polygon[out_count++] = Lerp(q, p, dq / (dq - dp));
    }
    count = out_count;
    current ^= 1;
    if (count < 3) return 0;
  }
  const ClipVertex* kept = polygon[current];
  const PreparedVertex first = ToScreen(target, state, kept[0]);
  PreparedVertex previous = ToScreen(target, state, kept[1]);
  int triangles = 0;
  for (int i = 2; i < count; ++i) {
    const PreparedVertex next = ToScreen(target, state, kept[i]);
    triangles += SetUpScreenTriangle(target, state, first, previous, next, out[triangles]);
    previous = next;
  }
  return triangles;
}

namespace {

// The test hook RenderTarget::coverage, out of the way of the edge walk's registers.
[[gnu::noinline]] void Count(const RenderTarget& target, int py, int lo, int hi) {
  std::uint16_t* row = target.coverage + static_cast<std::ptrdiff_t>(py) * target.width;
  for (int px = lo; px < hi; ++px) ++row[px];
}

// The edge walk over the rows of a triangle inside a tile, one row with pixels to draw there at
// a time. With the side the long edge takes fixed, and inlined into a loop without calls, it
// keeps its few values in registers and tests nothing it need not.
template <bool kLongEdgeLeft>
class RowWalk {
 public:
  RowWalk(const RenderTarget& target, const SetUpTriangle& triangle, const PixelRect& tile,
          int row_begin, int row_end)
      : target_(target),
        triangle_(triangle),
        tile_x0_(tile.x0),
        tile_x1_(tile.x1),
        py_(row_begin),
        row_end_(row_end),
        // Rows above row_mid take the edge 0-1, the rest 1-2.
        mid_(row_begin < triangle.row_mid && triangle.row_mid < row_end ? triangle.row_mid : -1),
        long_edge_(triangle.x[0], triangle.y[0], triangle.x[2], triangle.y[2], row_begin),
        short_edge_(ShortEdge(row_begin < triangle.row_mid ? 0 : 1, row_begin)) {}

  // The next row: py, x_begin ... x_end on the target and lo ... hi in the tile; false past the
  // last.
  [[gnu::always_inline]] bool Next(int& py, int& x_begin, int& x_end, int& lo, int& hi) {
    for (; py_ < row_end_; Step()) {
      if (py_ == mid_) short_edge_ = ShortEdge(1, py_);
      x_begin = std::max(kLongEdgeLeft ? long_edge_.pixel() : short_edge_.pixel(), 0);
      x_end = std::min(kLongEdgeLeft ? short_edge_.pixel() : long_edge_.pixel(), target_.width);
      lo = std::max(x_begin, tile_x0_);
      hi = std::min(x_end, tile_x1_);
      if (lo >= hi) continue;
      if (target_.coverage) [[unlikely]]
        Count(target_, py_, lo, hi);
      py = py_;
      Step();
      return true;
    }
    return false;
  }

 private:
  void Step() {
    ++py_;
    long_edge_.Next();
    short_edge_.Next();
  }
  // The edge from corner `from` to the next one.
  EdgeWalk ShortEdge(int from, int row) const {
    return EdgeWalk(triangle_.x[from], triangle_.y[from], triangle_.x[from + 1],
                    triangle_.y[from + 1], row);
  }

  const RenderTarget& target_;
  const SetUpTriangle& triangle_;
  const int tile_x0_, tile_x1_;
  int py_;
  const int row_end_, mid_;
  EdgeWalk long_edge_, short_edge_;
};

// draw(walk) with the walk that fits the triangle.
template <class Draw>
[[gnu::always_inline]] inline void WalkRows(const RenderTarget& target,
                                            const SetUpTriangle& triangle, const PixelRect& tile,
                                            int row_begin, int row_end, Draw&& draw) {
  if (triangle.long_edge_left) {
    RowWalk<true> walk(target, triangle, tile, row_begin, row_end);
    draw(walk);
  } else {
    RowWalk<false> walk(target, triangle, tile, row_begin, row_end);
    draw(walk);
  }
}

}  // namespace

void Rasterize(const RenderTarget& target, const DrawState& state, const SetUpTriangle& triangle,
               const PixelRect& tile) {
  const int row_begin = std::max(triangle.row_begin, tile.y0);
  const int row_end = std::min(triangle.row_end, tile.y1);
  if (row_begin >= row_end || triangle.column_end <= tile.x0 || triangle.column_begin >= tile.x1) {
    return;
  }
  const SpanFn shade = PickSpan(state);
#if WALKTHROUGH_X86_64
  if (shade == VectorSpan) {
    // The vector shader takes the rows a few at a time, and sets them up itself. A batch is
    // walked without a call, so that the walk stays in registers.
    WalkRows(target, triangle, tile, row_begin, row_end, [&](auto& walk) {
      for (;;) {
        TriangleRows rows;  // filled before it is read
        int n = 0;
        while (n < TriangleRows::kMax &&
               walk.Next(rows.y[n], rows.x_begin[n], rows.x_end[n], rows.lo[n], rows.hi[n])) {
          ++n;
        }
        if (n == 0) return;
        rows.count = n;
        VectorRows(target, state, triangle, tile.x1, rows);
        if (n < TriangleRows::kMax) return;
      }
    });
    return;
  }
#endif
  // A row is drawn once the next one's values are worked out, so that their arithmetic (the
  // planes, the depth step's division) runs beside the drawing instead of waiting for its end.
  // The two rows' records are used in turn and built in place: a copy of one would read it back
  // with wide loads from the narrow stores that built it, which must wait for them.
  Span spans[2];  // each built whole before it is used: zeroing them first costs a rep stos a
                  // triangle
  int built = 0;
  WalkRows(target, triangle, tile, row_begin, row_end, [&](auto& walk) {
    int py, x_begin, x_end, lo, hi;
    while (walk.Next(py, x_begin, x_end, lo, hi)) {
      // The row's values come from its whole span, so that a tile's edge changes no pixel.
      const double xc = x_begin + 0.5, yc = py + 0.5, x_last = x_end - 0.5;
      constexpr double kDepthFixed = 65535.0 * 65536.0;
      const auto z_first =
          static_cast<std::int64_t>(SafeClamp(triangle.z.At(xc, yc), 0.0, 1.0) * kDepthFixed);
      const auto z_last =
          static_cast<std::int64_t>(SafeClamp(triangle.z.At(x_last, yc), 0.0, 1.0) * kDepthFixed);
      Span& span = spans[built & 1];
      span = Span{
          target.color + static_cast<std::ptrdiff_t>(py) * target.width,
          target.depth ? target.depth + static_cast<std::ptrdiff_t>(py) * target.width : nullptr,
          x_begin,
          x_end,
          lo,
          hi,
          tile.x1,
          static_cast<std::uint32_t>(z_first),
          x_end - x_begin > 1
              ? static_cast<std::int32_t>(TruncDiv(z_last - z_first, x_end - x_begin - 1,
                                                   Reciprocal(x_end - x_begin - 1)))
              : 0,
          static_cast<float>(triangle.oow.At(xc, yc)),
          static_cast<float>(triangle.uow.At(xc, yc)),
          static_cast<float>(triangle.vow.At(xc, yc)),
          static_cast<float>(triangle.oow.dx * kSpan),
          static_cast<float>(triangle.uow.dx * kSpan),
          static_cast<float>(triangle.vow.dx * kSpan)};
      if (built > 0) shade(state, spans[(built - 1) & 1]);
      ++built;
    }
  });
  if (built > 0) shade(state, spans[(built - 1) & 1]);
}

void DrawTriangle(const RenderTarget& target, const DrawState& state, const ClipVertex& a,
                  const ClipVertex& b, const ClipVertex& c) {
  SetUpTriangle triangles[kMaxClippedTriangles];
  const int count = SetUp(target, state, a, b, c, triangles);
  for (int i = 0; i < count; ++i) {
    Rasterize(target, state, triangles[i], {0, 0, target.width, target.height});
  }
}

}  // namespace platform::soft
