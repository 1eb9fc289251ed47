// rasterizer.cpp -- one triangle: homogeneous clipping, snapping to 28.4 fixed point, exact
// edge walking with the top-left rule, and spans of sixteen pixels between exact perspective
// divisions, shaded one pixel at a time (the scalar reference) or eight (AVX2).
#include "platform/soft/rasterizer.h"

#if defined(__x86_64__)
#define WALKTHROUGH_X86_64 1
#include <immintrin.h>
#else
#define WALKTHROUGH_X86_64 0
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

namespace platform::soft {
namespace {

// Sides are clipped against a band this many half-widths from the centre, so snapped
// coordinates stay small whatever the geometry; the target's edges are scissored exactly.
constexpr float kGuardBand = 8.0f;
constexpr float kMinW = 1e-6f;
constexpr int kSubpixel = 16;  // 28.4 fixed point
constexpr int kSpan = 16;      // pixels between exact perspective divisions
constexpr float kMaxTexel = 16384.0f;
// Half a texel in 16.16: the bilinear filter's positions, taken around texel centres.
constexpr float kBilinearOffset = 32768.0f;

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
  void Next() {
    q += step_q;
    r += step_r;
    if (r >= den) {
      --q;
      r -= den;
    }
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

// A texel (the low half of an entry) with each channel in a field of its own, wide enough for
// the channel times both weights (2^16 in all) and a half: blue in bits 0 ... 20 and green in
// 21 ... 42, where the expanded texel has them, and red moved to 43 ... 63.
constexpr int kGreenField = 21, kRedField = 43;
constexpr std::uint64_t kHalfInEachField =
    (std::uint64_t{1} << 15) *
    (1 + (std::uint64_t{1} << kGreenField) + (std::uint64_t{1} << kRedField));
inline std::uint64_t Spread(std::uint64_t entry) {
  return (entry & 0x07E0001Fu) | ((entry & 0xF800u) << (kRedField - 11));
}

}  // namespace

// Across both rows, then down, each blend a * 256 + (b - a) * f: the same integer as
// a * (256 - f) + b * f in wrapping arithmetic (fields may borrow on the way, the sum's fields
// never do), with one multiply.
std::uint16_t FilterBilinear(std::uint64_t left, std::uint64_t right, std::uint32_t fx,
                             std::uint32_t fy) {
  const std::uint64_t top_left = Spread(left), top_right = Spread(right);
  const std::uint64_t bottom_left = Spread(left >> 32), bottom_right = Spread(right >> 32);
  const std::uint64_t top = (top_left << kFilterBits) + (top_right - top_left) * fx;
  const std::uint64_t bottom = (bottom_left << kFilterBits) + (bottom_right - bottom_left) * fx;
  const std::uint64_t sum = (top << kFilterBits) + (bottom - top) * fy + kHalfInEachField;
  constexpr int kShift = 2 * kFilterBits;
  return static_cast<std::uint16_t>(((sum >> kShift) & 0x1Fu) |
                                    ((sum >> (kGreenField + kShift - 5)) & 0x07E0u) |
                                    ((sum >> (kRedField + kShift - 11)) & 0xF800u));
}

namespace {

// What every span shader needs, set up once a row. The perspective divisions fall every kSpan
// pixels from x_begin, and the depth steps from there, whatever part of the row is drawn.
struct Span {
  std::uint16_t* color;
  std::uint16_t* depth;
  int x_begin, x_end;  // the row
  int lo, hi;          // the part of it to draw
  int limit;           // the tile's end: pixels up to it may be read and rewritten unchanged
  std::uint32_t z;     // 16.16 depth units at the first pixel
  std::int32_t dz;     // per pixel; the row's ends are clamped, so no pixel needs clamping
  float o, uo, vo;     // 1/w, u/w, v/w (texels) at the first pixel
  float o_step, uo_step, vo_step;  // over kSpan pixels
};

// Clamps into lo ... hi, a value that is not a number going to lo: attributes of absurd
// vertices may overflow on the way, and must still convert to integers safely.
template <class T>
inline T SafeClamp(T value, T lo, T hi) {
  return value >= lo ? (value <= hi ? value : hi) : lo;
}

// Texel position in 16.16, from the perspective values at one pixel.
inline void TexelPosition(float one_over_w, float u_over_w, float v_over_w, float offset,
                          std::int32_t& s, std::int32_t& t) {
  const float w = 1.0f / SafeClamp(one_over_w, 1e-20f, 1e30f);
  s = static_cast<std::int32_t>(SafeClamp(u_over_w * w, -kMaxTexel, kMaxTexel) * 65536.0f - offset);
  t = static_cast<std::int32_t>(SafeClamp(v_over_w * w, -kMaxTexel, kMaxTexel) * 65536.0f - offset);
}

// The step a pixel between texel positions kSpan pixels apart, rounded towards zero.
inline std::int32_t TexelStep(std::int32_t from, std::int32_t to) {
  return static_cast<std::int32_t>((std::int64_t{to} - from) / kSpan);
}

// Steps the span over its whole groups of kSpan pixels left of `lo`, the perspective values by
// the same additions that drawing them makes; returns where the first group to draw starts.
template <bool kTextured>
inline int SkipGroups(Span& span) {
  int x = span.x_begin;
  while (x + kSpan <= span.lo) {
    if constexpr (kTextured) {
      span.o += span.o_step;
      span.uo += span.uo_step;
      span.vo += span.vo_step;
    }
    x += kSpan;
  }
  span.z += static_cast<std::uint32_t>(x - span.x_begin) * static_cast<std::uint32_t>(span.dz);
  return x;
}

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
        out = FilterBilinear(entry[0], entry[1], fx, fy);
      } else {
        out = Pack565(static_cast<std::uint32_t>(entry[0]));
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
// The entries at two indices with their right neighbours: (low, low + 1 | high, high + 1). The
// upper half comes by a broadcast load and a blend, which keep the shuffle units free.
__attribute__((target("avx2"))) inline __m256i EntriesOf(const std::uint64_t* pairs,
                                                         std::uint32_t low, std::uint32_t high) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + low));
  const __m256i b =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + high)));
  return _mm256_blend_epi32(_mm256_castsi128_si256(a), b, 0xF0);
}

// TexelPosition on (1/w, u/w, v/w, 0) in one register: the same operations on each value, so
// the same results, without the branches. min and max clamp as SafeClamp does, a value that is
// not a number taking the lower bound, as maxps returns its second operand then.
__attribute__((target("avx2"))) inline void VectorTexelPosition(__m128 perspective, float offset,
                                                                std::int32_t& s, std::int32_t& t) {
  const __m128 one_over_w = _mm_shuffle_ps(perspective, perspective, 0);
  const __m128 w =
      _mm_div_ps(_mm_set1_ps(1.0f),
                 _mm_min_ps(_mm_max_ps(one_over_w, _mm_set1_ps(1e-20f)), _mm_set1_ps(1e30f)));
  const __m128 texel = _mm_min_ps(_mm_max_ps(_mm_mul_ps(perspective, w), _mm_set1_ps(-kMaxTexel)),
                                  _mm_set1_ps(kMaxTexel));
  const __m128i fixed =
      _mm_cvttps_epi32(_mm_sub_ps(_mm_mul_ps(texel, _mm_set1_ps(65536.0f)), _mm_set1_ps(offset)));
  s = _mm_extract_epi32(fixed, 1);
  t = _mm_extract_epi32(fixed, 2);
}

// Eight copies of a 32-bit value, a vector constant in memory.
struct alignas(32) EightLanes {
  std::uint32_t lanes[8];
};
constexpr EightLanes EightOf(std::uint32_t value) {
  return {{value, value, value, value, value, value, value, value}};
}
__attribute__((target("avx2"))) inline __m256i Lanes(const EightLanes& eight) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(eight.lanes));
}

// The vector path's constants, read from memory by the instructions that use them: left to
// itself the compiler rebuilds each in registers every group, three instructions apiece.
struct VectorConstants {
  // Byte 1 of each lane into both of its halves, bytes 0 and 2: the 8-bit fraction of a
  // 16.16 position twice.
  EightLanes fraction_twice = {{0x80018001, 0x80058005, 0x80098009, 0x800D800D, 0x80018001,
                                0x80058005, 0x80098009, 0x800D800D}};
  EightLanes minus_plus = EightOf(0x0001FFFF);  // -1 in the low half, 1 in the high
  EightLanes whole_low = EightOf(1u << kFilterBits);
  EightLanes low_fives = EightOf(0x001F001F);
  EightLanes half = EightOf(1u << (2 * kFilterBits - 1));
  EightLanes red = EightOf(0xF800);
  EightLanes green = EightOf(0x07E0);
  EightLanes column_weight = EightOf(2u << 16);
  EightLanes row_weight = EightOf(1u << 16);
};
constexpr VectorConstants kVectorConstants;

// The four texels of eight pixels' filters: c00 and c10 on the pixel's texel row, left and
// right, c01 and c11 on the row below.
struct Corners {
  __m256i c00, c10, c01, c11;
};

// Any eight pixels: one 128-bit load a pixel takes its entry and the right neighbour's.
__attribute__((target("avx2"))) inline Corners LoadCorners(const TextureView& view, __m256i vs,
                                                           __m256i vt) {
  // sy * stride + sx in one multiply-add, sx in the low 16 bits of each lane and sy in the high.
  const __m256i sx =
      _mm256_and_si256(_mm256_srli_epi32(vs, 16), _mm256_set1_epi32((1 << view.log2_width) - 1));
  const __m256i sy_high =
      _mm256_and_si256(vt, _mm256_set1_epi32(((1 << view.log2_height) - 1) << 16));
  const __m256i index =
      _mm256_madd_epi16(_mm256_or_si256(sx, sy_high), _mm256_set1_epi32((view.stride() << 16) | 1));
  // Two indices a 64-bit extraction.
  const __m128i low_half = _mm256_castsi256_si128(index);
  const __m128i high_half = _mm256_extracti128_si256(index, 1);
  const auto i01 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(low_half));
  const auto i23 = static_cast<std::uint64_t>(_mm_extract_epi64(low_half, 1));
  const auto i45 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(high_half));
  const auto i67 = static_cast<std::uint64_t>(_mm_extract_epi64(high_half, 1));
  const std::uint32_t at[8] = {
      static_cast<std::uint32_t>(i01), static_cast<std::uint32_t>(i01 >> 32),
      static_cast<std::uint32_t>(i23), static_cast<std::uint32_t>(i23 >> 32),
      static_cast<std::uint32_t>(i45), static_cast<std::uint32_t>(i45 >> 32),
      static_cast<std::uint32_t>(i67), static_cast<std::uint32_t>(i67 >> 32)};
  // Pixels k and k + 4 share a register, so that the in-lane unpacks and shuffles below come
  // out in pixel order.
  const __m256i e0 = EntriesOf(view.pairs, at[0], at[4]), e1 = EntriesOf(view.pairs, at[1], at[5]);
  const __m256i e2 = EntriesOf(view.pairs, at[2], at[6]), e3 = EntriesOf(view.pairs, at[3], at[7]);
  const __m256 left_a = _mm256_castsi256_ps(_mm256_unpacklo_epi64(e0, e1));  // pixels 0 1 | 4 5
  const __m256 right_a = _mm256_castsi256_ps(_mm256_unpackhi_epi64(e0, e1));
  const __m256 left_b = _mm256_castsi256_ps(_mm256_unpacklo_epi64(e2, e3));  // pixels 2 3 | 6 7
  const __m256 right_b = _mm256_castsi256_ps(_mm256_unpackhi_epi64(e2, e3));
  return {_mm256_castps_si256(_mm256_shuffle_ps(left_a, left_b, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm256_castps_si256(_mm256_shuffle_ps(right_a, right_b, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm256_castps_si256(_mm256_shuffle_ps(left_a, left_b, _MM_SHUFFLE(3, 1, 3, 1))),
          _mm256_castps_si256(_mm256_shuffle_ps(right_a, right_b, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// Where a texture is drawn larger than it is, eight pixels in a row mostly take their texels
// from a few entries of one or two rows. When the texel columns, first to last pixel, are at
// most three apart and the rows at most one apart, four loads of four entries hold every
// corner: A from the first column of the upper row, A1 from the column after it, and B and B1
// the same from the row below, whose texels are A's lower ones. A pixel r columns in and dy
// rows down takes its corners c00, c10, c01, c11 from A, A1, B and B1 at 2r + dy. The rows'
// repeated entries and the repeated last row keep every load inside the texture, wrapping or
// not. The texel positions step linearly across the pixels, so the first and last pixel bound
// them all. Returns false, loading nothing, where the pixels reach further; without
// `kChecked` the caller knows that they do not.
template <bool kChecked>
__attribute__((target("avx2"))) inline bool CornersFromRows(
    const TextureView& view, __m256i vs, __m256i vt, std::int32_t s_first, std::int32_t s_last,
    std::int32_t t_first, std::int32_t t_last, const VectorConstants& constants, Corners& out) {
  const std::int32_t column = std::min(s_first, s_last) >> 16;
  const std::int32_t row = std::min(t_first, t_last) >> 16;
  if (kChecked && ((std::max(s_first, s_last) >> 16) - column > 3 ||
                   (std::max(t_first, t_last) >> 16) - row > 1)) {
    return false;
  }
  const int start = column & ((1 << view.log2_width) - 1);
  const auto* upper = reinterpret_cast<const __m256i*>(
      view.pairs + (row & ((1 << view.log2_height) - 1)) * view.stride() + start);
  const auto* lower = reinterpret_cast<const __m256i*>(
      reinterpret_cast<const std::uint64_t*>(upper) + view.stride());
  // 2r + dy, the permutes reading only its low three bits: 2 sx + sy - (2 column + row), with
  // sx and sy taken from the high halves of the positions by multiply-adds, which leave the
  // shift units to the filter.
  const __m256i at =
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_madd_epi16(vs, Lanes(constants.column_weight)),
                                        _mm256_madd_epi16(vt, Lanes(constants.row_weight))),
                       _mm256_set1_epi32(2 * column + row));
  const auto* upper_next = reinterpret_cast<const std::uint64_t*>(upper) + 1;
  const auto* lower_next = reinterpret_cast<const std::uint64_t*>(lower) + 1;
  out = {_mm256_permutevar8x32_epi32(_mm256_loadu_si256(upper), at),
         _mm256_permutevar8x32_epi32(
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper_next)), at),
         _mm256_permutevar8x32_epi32(_mm256_loadu_si256(lower), at),
         _mm256_permutevar8x32_epi32(
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower_next)), at)};
  return true;
}

// a * 256 + (b - a) * f in each 16-bit half, as FilterBilinear blends across: exact, as the
// result fits though the product may wrap.
__attribute__((target("avx2"))) inline __m256i BlendHalves(__m256i a, __m256i b, __m256i f) {
  return _mm256_add_epi16(_mm256_slli_epi16(a, kFilterBits),
                          _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f));
}

// FilterBilinear on eight pixels, a colour a 32-bit lane. Each channel of a column goes into
// one register, its upper texel in the low half of a lane and its lower one in the high half:
// blended across there, then down by one multiply-add of the halves that gives the exact sum.
__attribute__((target("avx2"))) inline __m256i FilterLanes(const Corners& c, __m256i vs, __m256i vt,
                                                           const VectorConstants& constants) {
  const __m256i fx = _mm256_shuffle_epi8(vs, Lanes(constants.fraction_twice));
  const __m256i fy = _mm256_shuffle_epi8(vt, Lanes(constants.fraction_twice));
  // (256 - fy, fy): the weights of the upper and the lower row.
  const __m256i wy = _mm256_add_epi16(_mm256_sign_epi16(fy, Lanes(constants.minus_plus)),
                                      Lanes(constants.whole_low));
  // Red << 11 | blue of both rows, and green << 5.
  const __m256i red_blue_left = _mm256_blend_epi16(c.c00, _mm256_slli_epi32(c.c01, 16), 0xAA);
  const __m256i red_blue_right = _mm256_blend_epi16(c.c10, _mm256_slli_epi32(c.c11, 16), 0xAA);
  const __m256i green_left = _mm256_blend_epi16(_mm256_srli_epi32(c.c00, 16), c.c01, 0xAA);
  const __m256i green_right = _mm256_blend_epi16(_mm256_srli_epi32(c.c10, 16), c.c11, 0xAA);
  const __m256i fives = Lanes(constants.low_fives);
  const __m256i red = _mm256_madd_epi16(
      BlendHalves(_mm256_srli_epi16(red_blue_left, 11), _mm256_srli_epi16(red_blue_right, 11), fx),
      wy);
  const __m256i green = _mm256_madd_epi16(
      BlendHalves(_mm256_srli_epi16(green_left, 5), _mm256_srli_epi16(green_right, 5), fx), wy);
  const __m256i blue = _mm256_madd_epi16(BlendHalves(_mm256_and_si256(red_blue_left, fives),
                                                     _mm256_and_si256(red_blue_right, fives), fx),
                                         wy);
  // Rounded to nearest and packed as R5G6B5, each sum's bits 16 on moved into place.
  const __m256i half = Lanes(constants.half);
  constexpr int kShift = 2 * kFilterBits;
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(red, half), kShift - 11),
                                       Lanes(constants.red)),
                      _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(green, half), kShift - 5),
                                       Lanes(constants.green))),
      _mm256_srli_epi32(_mm256_add_epi32(blue, half), kShift));
}

// How eight pixels' corners are fetched: through CornersFromRows' window where it holds them,
// else pixel by pixel, as tested; or, where the caller has chosen by the steps
// (StepsFitWindow), through the window alone or pixel by pixel alone.
enum class Fetch { kTested, kWindow, kPixels };

// Eight pixels' colours, one a 32-bit lane: the same fetch and filter as ScalarPixel. The
// texel positions are s_first + k * ds, t_first + k * dt for pixel k, in vs and vt.
template <Fetch kFetch = Fetch::kTested>
__attribute__((target("avx2"))) inline __m256i VectorColoursOfEight(
    const TextureView& view, const VectorConstants& constants, __m256i vs, __m256i vt,
    std::int32_t s_first, std::int32_t ds, std::int32_t t_first, std::int32_t dt) {
  Corners c;
  if (kFetch == Fetch::kPixels ||
      !CornersFromRows<kFetch == Fetch::kTested>(view, vs, vt, s_first, s_first + 7 * ds, t_first,
                                                 t_first + 7 * dt, constants, c)) {
    c = LoadCorners(view, vs, vt);
  }
  return FilterLanes(c, vs, vt, constants);
}

// Two sets of eight colours from VectorColoursOfEight into sixteen 16-bit lanes, in order. The
// colours are 0 ... 65535 in 32-bit lanes, which the unsigned narrowing keeps as they are.
__attribute__((target("avx2"))) inline __m256i NarrowSixteenColours(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), _MM_SHUFFLE(3, 1, 2, 0));
}

__attribute__((target("avx2"))) inline __m128i NarrowEightColours(__m256i lanes) {
  return _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// Eight 16.16 depths into their integer parts.
__attribute__((target("avx2"))) inline __m128i NarrowEightDepths(__m256i lanes) {
  lanes = _mm256_srli_epi32(lanes, 16);
  return _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// A span's texel positions group by group: each group's first pixel at (s, t), the next
// group's at (s_next, t_next), and the division for the one after that started a group ahead,
// as this group's pixels need only the positions already known.
struct GroupPositions {
  __m128 perspective, step;  // 1/w, u/w, v/w at the group after next, and over one group
  std::int32_t s, t, s_next, t_next;
  std::int32_t ds, dt;            // per pixel in this group
  std::int32_t ds_next, dt_next;  // and in the next, worked out a group ahead

  GroupPositions() = default;  // for a single group, which sets s, t, ds and dt alone
  __attribute__((target("avx2"))) GroupPositions(const Span& span, float offset)
      : perspective(_mm_setr_ps(span.o, span.uo, span.vo, 0.0f)),
        step(_mm_setr_ps(span.o_step, span.uo_step, span.vo_step, 0.0f)) {
    VectorTexelPosition(perspective, offset, s, t);
    perspective = _mm_add_ps(perspective, step);
    VectorTexelPosition(perspective, offset, s_next, t_next);
    ds_next = TexelStep(s, s_next);
    dt_next = TexelStep(t, t_next);
  }
  // Starts the division for the group after next and the steps of this group.
  __attribute__((target("avx2"))) void Begin(float offset, std::int32_t& s_after,
                                             std::int32_t& t_after) {
    perspective = _mm_add_ps(perspective, step);
    VectorTexelPosition(perspective, offset, s_after, t_after);
    ds = ds_next;
    dt = dt_next;
  }
  void End(std::int32_t s_after, std::int32_t t_after) {
    ds_next = TexelStep(s_next, s_after);
    dt_next = TexelStep(t_next, t_after);
    s = s_next;
    t = t_next;
    s_next = s_after;
    t_next = t_after;
  }
};

// Eight texel positions a step apart: first + k * step in lane k.
__attribute__((target("avx2"))) inline __m256i StepLanes(std::int32_t first, std::int32_t step) {
  return _mm256_add_epi32(
      _mm256_set1_epi32(first),
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
}

// Whether eight pixels k * ds, k * dt apart fall within CornersFromRows' window wherever they
// start: positions 7 |ds| apart, at most three texel columns, lie in at most four columns, and
// 7 |dt| of at most one row in at most two rows.
inline bool StepsFitWindow(std::int32_t ds, std::int32_t dt) {
  constexpr std::int32_t kMaxDs = 3 * 65536 / 7, kMaxDt = 65536 / 7;
  return (static_cast<std::uint32_t>(ds + kMaxDs) <= 2u * kMaxDs) &
         (static_cast<std::uint32_t>(dt + kMaxDt) <= 2u * kMaxDt);
}

// Sixteen pixels from `colour` and `depth` on, tested and written as one. Where `kMasked`,
// only the first `count` are drawn and the rest written back as they were (past a row's end,
// inside the tile); otherwise the depths kept are the minimum of old and new, which is what
// the test leaves.
template <bool kMasked, Fetch kFetch = Fetch::kTested>
__attribute__((target("avx2"))) inline void DrawSixteen(
    const TextureView& texture, const VectorConstants& constants, const GroupPositions& at,
    __m256i depth, std::uint16_t* colour_out, std::uint16_t* depth_out, int count = kSpan) {
  const std::int32_t s = at.s, t = at.t, ds = at.ds, dt = at.dt;
  const __m256i vs = StepLanes(s, ds), vt = StepLanes(t, dt);
  const __m256i colour = NarrowSixteenColours(
      VectorColoursOfEight<kFetch>(texture, constants, vs, vt, s, ds, t, dt),
      VectorColoursOfEight<kFetch>(
          texture, constants, _mm256_add_epi32(vs, _mm256_set1_epi32(8 * ds)),
          _mm256_add_epi32(vt, _mm256_set1_epi32(8 * dt)), s + 8 * ds, ds, t + 8 * dt, dt));
  auto* colour_at = reinterpret_cast<__m256i*>(colour_out);
  auto* depth_at = reinterpret_cast<__m256i*>(depth_out);
  const __m256i old_depth = _mm256_loadu_si256(depth_at);
  const __m256i nearer = _mm256_min_epu16(depth, old_depth);
  __m256i pass = _mm256_cmpeq_epi16(nearer, depth);
  if constexpr (kMasked) {
    const __m256i lane16 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    pass = _mm256_and_si256(
        pass, _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<std::int16_t>(count)), lane16));
    _mm256_storeu_si256(depth_at, _mm256_blendv_epi8(old_depth, depth, pass));
  } else {
    _mm256_storeu_si256(depth_at, nearer);
  }
  _mm256_storeu_si256(colour_at, _mm256_blendv_epi8(_mm256_loadu_si256(colour_at), colour, pass));
}

// Eight pixels from `colour_out` and `depth_out` on, at texel positions s + k * ds,
// t + k * dt; only the first `count` are drawn, the rest written back as they were.
__attribute__((target("avx2"))) inline void DrawEight(const TextureView& texture,
                                                      const VectorConstants& constants,
                                                      std::int32_t s, std::int32_t ds,
                                                      std::int32_t t, std::int32_t dt,
                                                      __m128i depth, std::uint16_t* colour_out,
                                                      std::uint16_t* depth_out, int count) {
  const __m128i colour = NarrowEightColours(
      VectorColoursOfEight(texture, constants, StepLanes(s, ds), StepLanes(t, dt), s, ds, t, dt));
  auto* colour_at = reinterpret_cast<__m128i*>(colour_out);
  auto* depth_at = reinterpret_cast<__m128i*>(depth_out);
  const __m128i old_depth = _mm_loadu_si128(depth_at);
  const __m128i in_part = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<std::int16_t>(count)),
                                          _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i pass =
      _mm_and_si128(_mm_cmpeq_epi16(_mm_min_epu16(depth, old_depth), depth), in_part);
  _mm_storeu_si128(depth_at, _mm_blendv_epi8(old_depth, depth, pass));
  _mm_storeu_si128(colour_at, _mm_blendv_epi8(_mm_loadu_si128(colour_at), colour, pass));
}

// Sixteen depths in one register from the even pixels' 16.16 depths, the odd ones a step on:
// their integer parts interleaved by one blend.
__attribute__((target("avx2"))) inline __m256i SixteenDepths(__m256i even, __m256i step) {
  return _mm256_blend_epi16(_mm256_srli_epi32(even, 16), _mm256_add_epi32(even, step), 0xAA);
}

// A group of up to sixteen pixels of which only those in lo ... hi are drawn: eight at a time
// where the part drawn starts with the eight and they lie inside the tile (those past its end
// written back as they were), else one by one, as a neighbouring tile is another thread's.
// `at` and `span` come by value: a reference would hold the caller's loop state in memory.
__attribute__((target("avx2"))) void DrawPartOfGroup(const TextureView& texture,
                                                     const VectorConstants& constants,
                                                     GroupPositions at, Span span, int x, int len) {
  for (int group = 0; group < len; group += 8) {
    const int first = x + group;
    const int lo = std::max(first, span.lo);
    const int hi = std::min({first + 8, x + len, span.hi});
    if (lo >= hi) continue;
    const std::int32_t s = at.s + group * at.ds, t = at.t + group * at.dt;
    const __m256i vz =
        StepLanes(static_cast<std::int32_t>(span.z + static_cast<std::uint32_t>(group) *
                                                         static_cast<std::uint32_t>(span.dz)),
                  span.dz);
    std::uint16_t* colour_out = span.color + first;
    std::uint16_t* depth_out = span.depth + first;
    if (lo == first && first + 8 <= span.limit) {
      DrawEight(texture, constants, s, at.ds, t, at.dt, NarrowEightDepths(vz), colour_out,
                depth_out, hi - lo);
      continue;
    }
    const __m128i colour = NarrowEightColours(VectorColoursOfEight(
        texture, constants, StepLanes(s, at.ds), StepLanes(t, at.dt), s, at.ds, t, at.dt));
    const __m128i depth = NarrowEightDepths(vz);
    alignas(16) std::uint16_t colours[8], depths[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(colours), colour);
    _mm_store_si128(reinterpret_cast<__m128i*>(depths), depth);
    for (int k = lo - first; k < hi - first; ++k) {
      if (depths[k] > depth_out[k]) continue;
      depth_out[k] = depths[k];
      colour_out[k] = colours[k];
    }
  }
}

// The program's own case (bilinear, unmodulated, depth-tested): ShadeSpan's loop, sixteen
// pixels at a time. The groups wholly in the part drawn run in a loop of their own, which
// holds little but the texture and the positions; the group where the part drawn begins and
// the one where it ends may take only some of their pixels.
__attribute__((target("avx2"), noinline)) void LongVectorSpan(const DrawState& state, Span& row) {
  // Copies the compiler can keep in registers: the vector stores may alias anything in memory.
  Span span = row;
  const TextureView texture = state.texture;
  // Its address hidden, so that the compiler cannot fold the constants back into instructions.
  const VectorConstants* constants_address = &kVectorConstants;
  asm("" : "+r"(constants_address));
  const VectorConstants& constants = *constants_address;
  int x = SkipGroups<true>(span);
  GroupPositions at(span, kBilinearOffset);
  std::int32_t s_after, t_after;
  if (x < span.lo) {
    const int len = std::min(kSpan, span.x_end - x);
    at.Begin(kBilinearOffset, s_after, t_after);
    DrawPartOfGroup(texture, constants, at, span, x, len);
    at.End(s_after, t_after);
    span.z += static_cast<std::uint32_t>(len) * static_cast<std::uint32_t>(span.dz);
    x += len;
  }
  const __m256i dz_one = _mm256_set1_epi32(span.dz);
  const __m256i dz_group = _mm256_set1_epi32(static_cast<std::int32_t>(
      static_cast<std::uint32_t>(kSpan) * static_cast<std::uint32_t>(span.dz)));
  __m256i vz_even = StepLanes(static_cast<std::int32_t>(span.z),
                              static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(span.dz)));
  const int first_whole = x;
  // The groups run in two loops by their steps: those that keep their pixels inside the window
  // (as where a texture is drawn larger than it is) fetch through it alone, the others pixel
  // by pixel alone. With one fetch in each loop the compiler keeps its values in registers, and
  // nothing waits on each half's exact reach: measured faster than one loop that tests each
  // half, though that test sends some of the others through the window too. The steps change
  // slowly along a row, so the loops seldom take turns. Their bodies are written out: a shared
  // helper taking the loop state by reference measured 1 % slower.
  while (x + kSpan <= span.hi) {
    for (; x + kSpan <= span.hi && StepsFitWindow(at.ds_next, at.dt_next); x += kSpan) {
      at.Begin(kBilinearOffset, s_after, t_after);
      DrawSixteen<false, Fetch::kWindow>(texture, constants, at, SixteenDepths(vz_even, dz_one),
                                         span.color + x, span.depth + x);
      at.End(s_after, t_after);
      vz_even = _mm256_add_epi32(vz_even, dz_group);
    }
    for (; x + kSpan <= span.hi && !StepsFitWindow(at.ds_next, at.dt_next); x += kSpan) {
      at.Begin(kBilinearOffset, s_after, t_after);
      DrawSixteen<false, Fetch::kPixels>(texture, constants, at, SixteenDepths(vz_even, dz_one),
                                         span.color + x, span.depth + x);
      at.End(s_after, t_after);
      vz_even = _mm256_add_epi32(vz_even, dz_group);
    }
  }
  if (x < span.hi) {
    // The last group: past the part drawn, as at a row's end, pixels inside the tile are
    // written back as they were. Where eight or fewer are drawn, one fetch of eight does.
    const int len = std::min(kSpan, span.x_end - x);
    at.Begin(kBilinearOffset, s_after, t_after);
    const int count = std::min(len, span.hi - x);
    if (count <= 8 && x + 8 <= span.limit) {
      DrawEight(texture, constants, at.s, at.ds, at.t, at.dt,
                _mm256_castsi256_si128(SixteenDepths(vz_even, dz_one)), span.color + x,
                span.depth + x, count);
    } else if (x + kSpan <= span.limit) {
      DrawSixteen<true>(texture, constants, at, SixteenDepths(vz_even, dz_one), span.color + x,
                        span.depth + x, count);
    } else {
      span.z += static_cast<std::uint32_t>(x - first_whole) * static_cast<std::uint32_t>(span.dz);
      DrawPartOfGroup(texture, constants, at, span, x, len);
    }
  }
}

// Most rows of a finely cut scene fit in one group, wholly drawn: their two texel positions,
// from the row's start and a group on, and one masked write of eight or sixteen pixels, with
// none of the longer rows' bookkeeping (measured: the rows of 99,384 triangles at 800 x 600
// average 5.5 pixels). The same operations on the same values as LongVectorSpan's.
__attribute__((target("avx2"))) void VectorSpan(const DrawState& state, Span& row) {
  const int count = row.x_end - row.x_begin;
  if (count > kSpan || row.lo != row.x_begin || row.hi != row.x_end ||
      row.x_begin + (count <= 8 ? 8 : kSpan) > row.limit) {
    LongVectorSpan(state, row);
    return;
  }
  const VectorConstants* constants_address = &kVectorConstants;
  asm("" : "+r"(constants_address));
  const VectorConstants& constants = *constants_address;
  const __m128 perspective = _mm_setr_ps(row.o, row.uo, row.vo, 0.0f);
  const __m128 step = _mm_setr_ps(row.o_step, row.uo_step, row.vo_step, 0.0f);
  std::int32_t s, t, s_next, t_next;
  VectorTexelPosition(perspective, kBilinearOffset, s, t);
  VectorTexelPosition(_mm_add_ps(perspective, step), kBilinearOffset, s_next, t_next);
  const std::int32_t ds = TexelStep(s, s_next), dt = TexelStep(t, t_next);
  const __m256i depths =
      SixteenDepths(StepLanes(static_cast<std::int32_t>(row.z),
                              static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(row.dz))),
                    _mm256_set1_epi32(row.dz));
  std::uint16_t* colour_out = row.color + row.x_begin;
  std::uint16_t* depth_out = row.depth + row.x_begin;
  if (count <= 8) {
    DrawEight(state.texture, constants, s, ds, t, dt, _mm256_castsi256_si128(depths), colour_out,
              depth_out, count);
    return;
  }
  GroupPositions at;
  at.s = s;
  at.t = t;
  at.ds = ds;
  at.dt = dt;
  DrawSixteen<true>(state.texture, constants, at, depths, colour_out, depth_out, count);
}
#endif

#if defined(__wasm_simd128__)
// The program's own case in WebAssembly's 128-bit SIMD: FilterLanes' arithmetic on four pixels
// a register, the depth test and the stores on eight. Each pixel's texels come by one load of
// its entry and the right neighbour's.

// Four pixels' texels, a pixel a lane: the upper texel's half in the low 16 bits, the lower
// one's in the high, of red << 11 | blue and of green << 5, on the left and on the right.
struct FourCorners {
  v128_t red_blue_left, green_left, red_blue_right, green_right;
};

// One pixel's entry and its right neighbour's, (upper left, lower left, upper right, lower
// right), with the halves regrouped into the lanes (red_blue_left, green_left, red_blue_right,
// green_right) of FourCorners.
template <int kLane>
inline v128_t PixelEntries(const std::uint64_t* pairs, v128_t index) {
  const v128_t entries = wasm_v128_load(pairs + wasm_i32x4_extract_lane(index, kLane));
  return wasm_i16x8_shuffle(entries, entries, 0, 2, 1, 3, 4, 6, 5, 7);
}

inline FourCorners LoadFourCorners(const TextureView& view, v128_t vs, v128_t vt) {
  // sy * stride + sx in one multiply-add, sx in the low 16 bits of each lane and sy in the high.
  const v128_t sx =
      wasm_v128_and(wasm_u32x4_shr(vs, 16), wasm_i32x4_splat((1 << view.log2_width) - 1));
  const v128_t sy_high = wasm_v128_and(vt, wasm_i32x4_splat(((1 << view.log2_height) - 1) << 16));
  const v128_t index =
      wasm_i32x4_dot_i16x8(wasm_v128_or(sx, sy_high), wasm_i32x4_splat((view.stride() << 16) | 1));
  const v128_t p0 = PixelEntries<0>(view.pairs, index), p1 = PixelEntries<1>(view.pairs, index);
  const v128_t p2 = PixelEntries<2>(view.pairs, index), p3 = PixelEntries<3>(view.pairs, index);
  // Transposed: lane k of each from pixel k.
  const v128_t left01 = wasm_i32x4_shuffle(p0, p1, 0, 4, 1, 5);
  const v128_t left23 = wasm_i32x4_shuffle(p2, p3, 0, 4, 1, 5);
  const v128_t right01 = wasm_i32x4_shuffle(p0, p1, 2, 6, 3, 7);
  const v128_t right23 = wasm_i32x4_shuffle(p2, p3, 2, 6, 3, 7);
  return {wasm_i64x2_shuffle(left01, left23, 0, 2), wasm_i64x2_shuffle(left01, left23, 1, 3),
          wasm_i64x2_shuffle(right01, right23, 0, 2), wasm_i64x2_shuffle(right01, right23, 1, 3)};
}

// a * 256 + (b - a) * f in each 16-bit half, as BlendHalves.
inline v128_t BlendHalves128(v128_t a, v128_t b, v128_t f) {
  return wasm_i16x8_add(wasm_i16x8_shl(a, kFilterBits), wasm_i16x8_mul(wasm_i16x8_sub(b, a), f));
}

// FilterBilinear on four pixels, a colour a 32-bit lane, as FilterLanes.
inline v128_t FilterFour(const TextureView& view, v128_t vs, v128_t vt) {
  const FourCorners c = LoadFourCorners(view, vs, vt);
  // Byte 1 of each 16.16 position, the 8-bit fraction, into both halves of its lane.
  const v128_t fx = wasm_u16x8_shr(
      wasm_i8x16_shuffle(vs, vs, 1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13), 8);
  const v128_t fy = wasm_u16x8_shr(
      wasm_i8x16_shuffle(vt, vt, 1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13), 8);
  // (256 - fy, fy): the low half's 65535 - fy + 257, in 16 bits.
  const v128_t wy =
      wasm_i16x8_add(wasm_v128_xor(fy, wasm_i32x4_splat(0xFFFF)), wasm_i32x4_splat(0x0101));
  const v128_t fives = wasm_i16x8_splat(0x1F);
  const v128_t red = wasm_i32x4_dot_i16x8(
      BlendHalves128(wasm_u16x8_shr(c.red_blue_left, 11), wasm_u16x8_shr(c.red_blue_right, 11), fx),
      wy);
  const v128_t green = wasm_i32x4_dot_i16x8(
      BlendHalves128(wasm_u16x8_shr(c.green_left, 5), wasm_u16x8_shr(c.green_right, 5), fx), wy);
  const v128_t blue =
      wasm_i32x4_dot_i16x8(BlendHalves128(wasm_v128_and(c.red_blue_left, fives),
                                          wasm_v128_and(c.red_blue_right, fives), fx),
                           wy);
  // Rounded to nearest and packed as R5G6B5, each sum's bits 16 on moved into place.
  const v128_t half = wasm_i32x4_splat(1 << (2 * kFilterBits - 1));
  constexpr int kShift = 2 * kFilterBits;
  return wasm_v128_or(
      wasm_v128_or(wasm_v128_and(wasm_u32x4_shr(wasm_i32x4_add(red, half), kShift - 11),
                                 wasm_i32x4_splat(0xF800)),
                   wasm_v128_and(wasm_u32x4_shr(wasm_i32x4_add(green, half), kShift - 5),
                                 wasm_i32x4_splat(0x07E0))),
      wasm_u32x4_shr(wasm_i32x4_add(blue, half), kShift));
}

// Eight pixels from `first` on, at texel positions vs, vt and depths vz (16.16) in the first
// four and a step of four on in the rest, of which those in lo ... hi are drawn: as one where
// the part drawn starts with the eight and they lie inside the tile (those past `hi` written
// back as they were), else one by one, as a neighbouring tile is another thread's.
inline void DrawEight128(const TextureView& texture, const Span& span, int first, int lo, int hi,
                         v128_t vs, v128_t vt, v128_t vz, v128_t s_four, v128_t t_four,
                         v128_t z_four) {
  const v128_t colour = wasm_u16x8_narrow_i32x4(
      FilterFour(texture, vs, vt),
      FilterFour(texture, wasm_i32x4_add(vs, s_four), wasm_i32x4_add(vt, t_four)));
  const v128_t depth = wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(vz, 16),
                                               wasm_u32x4_shr(wasm_i32x4_add(vz, z_four), 16));
  std::uint16_t* colour_out = span.color + first;
  std::uint16_t* depth_out = span.depth + first;
  if (lo == first && first + 8 <= span.limit) {
    const v128_t old_depth = wasm_v128_load(depth_out);
    v128_t pass = wasm_u16x8_le(depth, old_depth);
    if (hi - lo < 8) {
      pass = wasm_v128_and(pass, wasm_i16x8_gt(wasm_i16x8_splat(static_cast<std::int16_t>(hi - lo)),
                                               wasm_i16x8_make(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    wasm_v128_store(depth_out, wasm_v128_bitselect(depth, old_depth, pass));
    wasm_v128_store(colour_out, wasm_v128_bitselect(colour, wasm_v128_load(colour_out), pass));
    return;
  }
  alignas(16) std::uint16_t colours[8], depths[8];
  wasm_v128_store(colours, colour);
  wasm_v128_store(depths, depth);
  for (int k = lo - first; k < hi - first; ++k) {
    if (depths[k] > depth_out[k]) continue;
    depth_out[k] = depths[k];
    colour_out[k] = colours[k];
  }
}

// ShadeSpan's loop for the bilinear, unmodulated, depth-tested case, eight pixels at a time.
void Simd128Span(const DrawState& state, Span& row) {
  // Copies the compiler can keep in locals: the stores may alias anything in memory.
  Span span = row;
  const TextureView texture = state.texture;
  int x = SkipGroups<true>(span);
  std::int32_t s, t;
  TexelPosition(span.o, span.uo, span.vo, kBilinearOffset, s, t);
  const v128_t lanes = wasm_i32x4_make(0, 1, 2, 3);
  const v128_t z_four =
      wasm_i32x4_splat(static_cast<std::int32_t>(4u * static_cast<std::uint32_t>(span.dz)));
  const v128_t z_steps = wasm_i32x4_mul(lanes, wasm_i32x4_splat(span.dz));
  while (x < span.hi) {
    const int len = std::min(kSpan, span.x_end - x);
    span.o += span.o_step;
    span.uo += span.uo_step;
    span.vo += span.vo_step;
    std::int32_t s_next, t_next;
    TexelPosition(span.o, span.uo, span.vo, kBilinearOffset, s_next, t_next);
    const std::int32_t ds = TexelStep(s, s_next), dt = TexelStep(t, t_next);
    const v128_t s_four = wasm_i32x4_splat(4 * ds), t_four = wasm_i32x4_splat(4 * dt);
    v128_t vs = wasm_i32x4_add(wasm_i32x4_splat(s), wasm_i32x4_mul(lanes, wasm_i32x4_splat(ds)));
    v128_t vt = wasm_i32x4_add(wasm_i32x4_splat(t), wasm_i32x4_mul(lanes, wasm_i32x4_splat(dt)));
    v128_t vz = wasm_i32x4_add(wasm_i32x4_splat(static_cast<std::int32_t>(span.z)), z_steps);
    for (int k = 0; k < len; k += 8) {
      const int first = x + k;
      const int lo = std::max(first, span.lo), hi = std::min({first + 8, x + len, span.hi});
      if (lo < hi) DrawEight128(texture, span, first, lo, hi, vs, vt, vz, s_four, t_four, z_four);
      vs = wasm_i32x4_add(vs, wasm_i32x4_add(s_four, s_four));
      vt = wasm_i32x4_add(vt, wasm_i32x4_add(t_four, t_four));
      vz = wasm_i32x4_add(vz, wasm_i32x4_add(z_four, z_four));
    }
    span.z += static_cast<std::uint32_t>(len) * static_cast<std::uint32_t>(span.dz);
    x += len;
    s = s_next;
    t = t_next;
  }
}
#endif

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
  auto plane = [&](double a0, double a1, double a2) {
    const double da1 = a1 - a0, da2 = a2 - a0;
    SetUpTriangle::PlaneEq p;
    p.dx = (da1 * dy2 - da2 * dy1) / det;
    p.dy = (da2 * dx1 - da1 * dx2) / det;
    p.a0 = a0 - p.dx * x0 - p.dy * y0;
    return p;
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
  out.z = plane(v0.z, v1.z, v2.z);
  out.oow = plane(v0.oow, v1.oow, v2.oow);
  out.uow = plane(v0.uow, v1.uow, v2.uow);
  out.vow = plane(v0.vow, v1.vow, v2.vow);
  return true;
}

}  // namespace

std::int32_t SnapToSubpixels(float pixels, int extent) {
  const float reach = (kGuardBand + 1.0f) * 0.5f * static_cast<float>(extent);
  return static_cast<std::int32_t>(std::lrint(SafeClamp(pixels, -reach, reach) * kSubpixel));
}

namespace {

// Where a vertex inside the clip planes falls on the target.
PreparedVertex ToScreen(const RenderTarget& target, const DrawState& state, const ClipVertex& v) {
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
  for (std::size_t i = 0; i < count; ++i) {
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
      out[x] = row[sx] | (std::uint64_t{below[sx]} << 32);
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
  const unsigned outside_a = prepared[0]->outside_planes, outside_b = prepared[1]->outside_planes,
                 outside_c = prepared[2]->outside_planes;
  const unsigned outside_any = outside_a | outside_b | outside_c;
  if (outside_any == 0) {  // wholly inside: nothing to clip
    if (prepared[0]->outside_target & prepared[1]->outside_target & prepared[2]->outside_target) {
      return 0;
    }
    return SetUpScreenTriangle(target, state, *prepared[0], *prepared[1], *prepared[2], out[0]);
  }
  if (outside_any & PreparedVertex::kNotFinite) return 0;
  // The planes are taken in order: when the first that cuts has every corner outside, the
  // clipping below would leave nothing.
  if (outside_a & outside_b & outside_c & outside_any & (0u - outside_any)) return 0;
  // Nor does a triangle with every corner beyond one side of the guard band, whichever planes
  // cut first: what clipping might leave of it lies there too, far off the target, give or take
  // rounding, and covers no pixel.
  constexpr unsigned kGuardBandPlanes = 0x78;
  if (outside_a & outside_b & outside_c & kGuardBandPlanes) return 0;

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

void Rasterize(const RenderTarget& target, const DrawState& state, const SetUpTriangle& triangle,
               const PixelRect& tile) {
  const int row_begin = std::max(triangle.row_begin, tile.y0);
  const int row_end = std::min(triangle.row_end, tile.y1);
  if (row_begin >= row_end || triangle.column_end <= tile.x0 || triangle.column_begin >= tile.x1) {
    return;
  }
  const SpanFn shade = PickSpan(state);
  const std::int32_t *x = triangle.x, *y = triangle.y;
  EdgeWalk long_edge(x[0], y[0], x[2], y[2], row_begin);
  EdgeWalk short_edge = row_begin < triangle.row_mid ? EdgeWalk(x[0], y[0], x[1], y[1], row_begin)
                                                     : EdgeWalk(x[1], y[1], x[2], y[2], row_begin);
  // A row is drawn once the next one's values are worked out, so that their arithmetic (the
  // planes, the depth step's division) runs beside the drawing instead of waiting for its end.
  // The two rows' records are used in turn and built in place: a copy of one would read it back
  // with wide loads from the narrow stores that built it, which must wait for them.
  Span spans[2];  // each built whole before it is used: zeroing them first costs a rep stos a
                  // triangle
  int built = 0;
  for (int py = row_begin; py < row_end; ++py, long_edge.Next(), short_edge.Next()) {
    if (py == triangle.row_mid && py > row_begin) {
      short_edge = EdgeWalk(x[1], y[1], x[2], y[2], py);
    }
    int x_begin = triangle.long_edge_left ? long_edge.pixel() : short_edge.pixel();
    int x_end = triangle.long_edge_left ? short_edge.pixel() : long_edge.pixel();
    x_begin = std::max(x_begin, 0);
    x_end = std::min(x_end, target.width);
    const int lo = std::max(x_begin, tile.x0), hi = std::min(x_end, tile.x1);
    if (lo >= hi) continue;
    if (target.coverage) {
      std::uint16_t* row = target.coverage + static_cast<std::ptrdiff_t>(py) * target.width;
      for (int px = lo; px < hi; ++px) ++row[px];
    }
    // The row's values come from its whole span, so that a tile's edge changes no pixel.
    const double xc = x_begin + 0.5, yc = py + 0.5, x_last = x_end - 0.5;
    constexpr double kDepthFixed = 65535.0 * 65536.0;
    const auto z_first =
        static_cast<std::int64_t>(SafeClamp(triangle.z.At(xc, yc), 0.0, 1.0) * kDepthFixed);
    const auto z_last =
        static_cast<std::int64_t>(SafeClamp(triangle.z.At(x_last, yc), 0.0, 1.0) * kDepthFixed);
    Span& span = spans[built & 1];
    span =
        Span{target.color + static_cast<std::ptrdiff_t>(py) * target.width,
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
