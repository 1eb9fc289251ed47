// span_avx2.cpp -- the span shader of the program's own case (bilinear, unmodulated,
// depth-tested) in AVX2: sixteen pixels a group, eight a register, the same pixels as the
// scalar reference in rasterizer.cpp; and the vertices' preparation eight at a time, the same
// bits as its scalar loop. Built on x86-64 only, for processors that have AVX2 (chosen at run
// time).
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/soft/span_shaders.h"

namespace platform::soft {
namespace {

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
  // Weights that move rounded channels from the high halves of their sums into place.
  EightLanes blue_green_places = EightOf((1u << 5) << 16 | 1u);
  EightLanes red_place = EightOf((1u << 11) << 16);
  EightLanes column_weight = EightOf(2u << 16);
  EightLanes row_weight = EightOf(1u << 16);
  // A pixel's place in CornersFromRows' shuffled entries by its 2r + dy (0 ... 7) in the low
  // byte of its lane, the rest of the lane 0: (r & 1) + 2 dy + 4 (r >> 1).
  EightLanes window_places = {{0x03010200, 0x07050604, 0x00000000, 0x00000000, 0x03010200,
                               0x07050604, 0x00000000, 0x00000000}};
};
constexpr VectorConstants kVectorConstants;

// The four texels of eight pixels' filters, a pixel a 32-bit lane, as the entries pair them: red
// << 11 | blue of the pixel's texel row in the low half and of the row below in the high, and
// green << 5 the same, of the left texel column and of the right.
struct Corners {
  __m256i red_blue_left, green_left, red_blue_right, green_right;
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
          _mm256_castps_si256(_mm256_shuffle_ps(left_a, left_b, _MM_SHUFFLE(3, 1, 3, 1))),
          _mm256_castps_si256(_mm256_shuffle_ps(right_a, right_b, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm256_castps_si256(_mm256_shuffle_ps(right_a, right_b, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// Four entries from `entries` on, as floats for the shuffles that take them apart.
__attribute__((target("avx2"))) inline __m256 FourEntries(const std::uint64_t* entries) {
  return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries)));
}

// Red << 11 | blue (or green << 5) of four entries of a row and the four below: the first two
// of each in the low half, the last two in the high.
__attribute__((target("avx2"))) inline __m256i RedBlueOfBoth(__m256 upper, __m256 lower) {
  return _mm256_castps_si256(_mm256_shuffle_ps(upper, lower, _MM_SHUFFLE(2, 0, 2, 0)));
}
__attribute__((target("avx2"))) inline __m256i GreenOfBoth(__m256 upper, __m256 lower) {
  return _mm256_castps_si256(_mm256_shuffle_ps(upper, lower, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Where a texture is drawn larger than it is, eight pixels in a row mostly take their texels
// from a few entries of one or two rows. When the texel columns, first to last pixel, are at
// most three apart and the rows at most one apart, four entries from the first column on and
// four from the column after it hold every corner, of one texel row where the pixels keep to
// one (as along a wall seen level: a permute of each picks a pixel's channels, red and blue at
// 2r and green at 2r + 1 for a pixel r columns in), else the same of the row below too: a
// shuffle of both rows' entries gathers a channel, two columns of the upper row and the same
// two of the lower in each half, where a pixel dy rows down finds its own at (r & 1) + 2 dy +
// 4 (r >> 1). The rows' repeated entries and the repeated last row keep every load inside the
// texture, wrapping or not. The texel positions step linearly across the pixels, so the first
// and last pixel bound them all. Returns false, loading nothing, where the pixels reach
// further; without `kChecked` the caller knows that they do not.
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
  const std::uint64_t* upper =
      view.pairs + (row & ((1 << view.log2_height) - 1)) * view.stride() + start;
  if ((std::max(t_first, t_last) >> 16) == row) {
    const __m256i at = _mm256_sub_epi32(_mm256_madd_epi16(vs, Lanes(constants.column_weight)),
                                        _mm256_set1_epi32(2 * column));
    const __m256i at_green = _mm256_add_epi32(at, _mm256_set1_epi32(1));
    const __m256i left = _mm256_castps_si256(FourEntries(upper));
    const __m256i right = _mm256_castps_si256(FourEntries(upper + 1));
    out = {_mm256_permutevar8x32_epi32(left, at), _mm256_permutevar8x32_epi32(left, at_green),
           _mm256_permutevar8x32_epi32(right, at), _mm256_permutevar8x32_epi32(right, at_green)};
    return true;
  }
  const std::uint64_t* lower = upper + view.stride();
  // 2r + dy from sx and sy, taken from the high halves of the positions by multiply-adds, which
  // leave the shift units to the filter; then its place in the shuffled entries by a table.
  const __m256i at = _mm256_shuffle_epi8(
      Lanes(constants.window_places),
      _mm256_sub_epi32(_mm256_add_epi32(_mm256_madd_epi16(vs, Lanes(constants.column_weight)),
                                        _mm256_madd_epi16(vt, Lanes(constants.row_weight))),
                       _mm256_set1_epi32(2 * column + row)));
  const __m256 upper_left = FourEntries(upper), lower_left = FourEntries(lower);
  const __m256 upper_right = FourEntries(upper + 1), lower_right = FourEntries(lower + 1);
  out = {_mm256_permutevar8x32_epi32(RedBlueOfBoth(upper_left, lower_left), at),
         _mm256_permutevar8x32_epi32(GreenOfBoth(upper_left, lower_left), at),
         _mm256_permutevar8x32_epi32(RedBlueOfBoth(upper_right, lower_right), at),
         _mm256_permutevar8x32_epi32(GreenOfBoth(upper_right, lower_right), at)};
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
  const __m256i fives = Lanes(constants.low_fives);
  const __m256i red = _mm256_madd_epi16(BlendHalves(_mm256_srli_epi16(c.red_blue_left, 11),
                                                    _mm256_srli_epi16(c.red_blue_right, 11), fx),
                                        wy);
  const __m256i green = _mm256_madd_epi16(
      BlendHalves(_mm256_srli_epi16(c.green_left, 5), _mm256_srli_epi16(c.green_right, 5), fx), wy);
  const __m256i blue = _mm256_madd_epi16(BlendHalves(_mm256_and_si256(c.red_blue_left, fives),
                                                     _mm256_and_si256(c.red_blue_right, fives), fx),
                                         wy);
  // Rounded to nearest and packed as R5G6B5: each channel is the high half of its sum plus a
  // half, which multiply-adds weigh into place, blue and green in one.
  static_assert(2 * kFilterBits == 16, "the sums' high halves are the rounded channels");
  const __m256i half = Lanes(constants.half);
  const __m256i blue_green = _mm256_blend_epi16(_mm256_srli_epi32(_mm256_add_epi32(blue, half), 16),
                                                _mm256_add_epi32(green, half), 0xAA);
  return _mm256_add_epi32(
      _mm256_madd_epi16(blue_green, Lanes(constants.blue_green_places)),
      _mm256_madd_epi16(_mm256_add_epi32(red, half), Lanes(constants.red_place)));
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

// A span's first two texel positions, a group apart, from its first pixel on.
struct FirstPositions {
  std::int32_t s, t, s_next, t_next;
};

// The span's first two divisions.
__attribute__((target("avx2"))) inline FirstPositions FirstPositionsOf(const Span& span) {
  const __m128 perspective = _mm_setr_ps(span.o, span.uo, span.vo, 0.0f);
  const __m128 step = _mm_setr_ps(span.o_step, span.uo_step, span.vo_step, 0.0f);
  FirstPositions first;
  VectorTexelPosition(perspective, kBilinearOffset, first.s, first.t);
  VectorTexelPosition(_mm_add_ps(perspective, step), kBilinearOffset, first.s_next, first.t_next);
  return first;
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
  // From `first`, where the caller has made the span's first two divisions, else from its own.
  __attribute__((target("avx2"))) GroupPositions(const Span& span, const FirstPositions* first)
      : perspective(_mm_setr_ps(span.o, span.uo, span.vo, 0.0f)),
        step(_mm_setr_ps(span.o_step, span.uo_step, span.vo_step, 0.0f)) {
    const FirstPositions positions = first != nullptr ? *first : FirstPositionsOf(span);
    s = positions.s;
    t = positions.t;
    s_next = positions.s_next;
    t_next = positions.t_next;
    perspective = _mm_add_ps(perspective, step);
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
// the one where it ends may take only some of their pixels. `first`, where given, has the
// span's first two texel positions, which VectorRows divides out for four rows at once: made
// again here, they stood at the start of every span (measured 2 % of a frame at 800 x 600).
__attribute__((target("avx2"), noinline)) void LongVectorSpan(
    const DrawState& state, Span& row, const FirstPositions* first = nullptr) {
  // Copies the compiler can keep in registers: the vector stores may alias anything in memory.
  Span span = row;
  const TextureView texture = state.texture;
  // Its address hidden, so that the compiler cannot fold the constants back into instructions.
  const VectorConstants* constants_address = &kVectorConstants;
  asm("" : "+r"(constants_address));
  const VectorConstants& constants = *constants_address;
  int x = SkipGroups<true>(span);
  GroupPositions at(span, x == span.x_begin ? first : nullptr);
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

// A row that fits in one group, wholly drawn, from its first two texel positions, a group
// apart: one masked write of eight or sixteen pixels.
__attribute__((target("avx2"))) inline void DrawShortRow(
    const TextureView& texture, const VectorConstants& constants, std::uint16_t* colour_out,
    std::uint16_t* depth_out, int count, std::int32_t s, std::int32_t t, std::int32_t s_next,
    std::int32_t t_next, std::uint32_t z, std::int32_t dz) {
  const std::int32_t ds = TexelStep(s, s_next), dt = TexelStep(t, t_next);
  const __m256i depths =
      SixteenDepths(StepLanes(static_cast<std::int32_t>(z),
                              static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(dz))),
                    _mm256_set1_epi32(dz));
  if (count <= 8) {
    DrawEight(texture, constants, s, ds, t, dt, _mm256_castsi256_si128(depths), colour_out,
              depth_out, count);
    return;
  }
  GroupPositions at;
  at.s = s;
  at.t = t;
  at.ds = ds;
  at.dt = dt;
  DrawSixteen<true>(texture, constants, at, depths, colour_out, depth_out, count);
}

// Whether VectorSpan draws a row as one group: at most kSpan pixels, all of them drawn, and the
// group's write inside the tile.
inline bool IsShortRow(int x_begin, int x_end, int lo, int hi, int limit) {
  const int count = x_end - x_begin;
  return count <= kSpan && lo == x_begin && hi == x_end &&
         x_begin + (count <= 8 ? 8 : kSpan) <= limit;
}

__attribute__((target("avx2"))) inline const VectorConstants& HiddenConstants() {
  // Its address hidden, so that the compiler cannot fold the constants back into instructions.
  const VectorConstants* constants_address = &kVectorConstants;
  asm("" : "+r"(constants_address));
  return *constants_address;
}

// A plane at four points, as PlaneEq::At: the same additions in the same order.
__attribute__((target("avx2"))) inline __m256d PlaneAt(const SetUpTriangle::PlaneEq& plane,
                                                       __m256d x, __m256d y) {
  return _mm256_add_pd(
      _mm256_add_pd(_mm256_set1_pd(plane.a0), _mm256_mul_pd(_mm256_set1_pd(plane.dx), x)),
      _mm256_mul_pd(_mm256_set1_pd(plane.dy), y));
}

// The low 32 bits of four whole numbers below 2^51 in magnitude, as a cast to a 32-bit
// integer leaves them: added to 1.5 * 2^52, each is the low part of the sum's mantissa.
__attribute__((target("avx2"))) inline __m128i Low32Bits(__m256d whole) {
  const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(whole, _mm256_set1_pd(0x1.8p52)));
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// A depth plane at four points as Rasterize takes it: SafeClamp to 0 ... 1 (a value that is
// not a number goes to 0, as maxpd gives its second operand then), and the 16.16 product
// truncated, as the cast to 64 bits does.
__attribute__((target("avx2"))) inline __m256d DepthAt(const SetUpTriangle::PlaneEq& plane,
                                                       __m256d x, __m256d y) {
  constexpr double kDepthFixed = 65535.0 * 65536.0;
  const __m256d clamped =
      _mm256_min_pd(_mm256_max_pd(PlaneAt(plane, x, y), _mm256_setzero_pd()), _mm256_set1_pd(1.0));
  return _mm256_round_pd(_mm256_mul_pd(clamped, _mm256_set1_pd(kDepthFixed)),
                         _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// VectorTexelPosition's last steps on eight lanes: u/w or v/w times w, clamped, in 16.16.
__attribute__((target("avx2"))) inline __m256i FixedTexel(__m256 over_w, __m256 w) {
  const __m256 texel =
      _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(over_w, w), _mm256_set1_ps(-kMaxTexel)),
                    _mm256_set1_ps(kMaxTexel));
  return _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_mul_ps(texel, _mm256_set1_ps(65536.0f)),
                                           _mm256_set1_ps(kBilinearOffset)));
}

}  // namespace

// Most rows of a finely cut scene fit in one group, wholly drawn: their two texel positions,
// from the row's start and a group on, and one masked write of eight or sixteen pixels, with
// none of the longer rows' bookkeeping (measured: the rows of 99,384 triangles at 800 x 600
// average 5.5 pixels). The same operations on the same values as LongVectorSpan's.
__attribute__((target("avx2"))) void VectorSpan(const DrawState& state, Span& row) {
  if (!IsShortRow(row.x_begin, row.x_end, row.lo, row.hi, row.limit)) {
    LongVectorSpan(state, row);
    return;
  }
  const FirstPositions first = FirstPositionsOf(row);
  DrawShortRow(state.texture, HiddenConstants(), row.color + row.x_begin, row.depth + row.x_begin,
               row.x_end - row.x_begin, first.s, first.t, first.s_next, first.t_next, row.z,
               row.dz);
}

// Rasterize's row values and VectorSpan's first divisions, four rows a register: the planes in
// doubles, each row's depth step by an exact division (the difference of two whole depths below
// 2^33 over at most 4095: the quotient, correctly rounded, truncates as the integers do), and
// 1/w at each row's start and a group on in one division of eight lanes.
__attribute__((target("avx2"))) void VectorRows(const RenderTarget& target, const DrawState& state,
                                                const SetUpTriangle& triangle, int limit,
                                                const TriangleRows& rows) {
  const VectorConstants& constants = HiddenConstants();
  const float o_step = static_cast<float>(triangle.oow.dx * kSpan);
  const float uo_step = static_cast<float>(triangle.uow.dx * kSpan);
  const float vo_step = static_cast<float>(triangle.vow.dx * kSpan);
  for (int first = 0; first < rows.count; first += 4) {
    // Lanes past the last row repeat it, and are not drawn.
    int at[4];
    for (int k = 0; k < 4; ++k) at[k] = std::min(first + k, rows.count - 1);
    const __m128i y = _mm_setr_epi32(rows.y[at[0]], rows.y[at[1]], rows.y[at[2]], rows.y[at[3]]);
    const __m128i x_begin = _mm_setr_epi32(rows.x_begin[at[0]], rows.x_begin[at[1]],
                                           rows.x_begin[at[2]], rows.x_begin[at[3]]);
    const __m128i x_end =
        _mm_setr_epi32(rows.x_end[at[0]], rows.x_end[at[1]], rows.x_end[at[2]], rows.x_end[at[3]]);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d xc = _mm256_add_pd(_mm256_cvtepi32_pd(x_begin), half);
    const __m256d yc = _mm256_add_pd(_mm256_cvtepi32_pd(y), half);
    const __m256d x_last = _mm256_sub_pd(_mm256_cvtepi32_pd(x_end), half);
    const __m256d z_first = DepthAt(triangle.z, xc, yc), z_last = DepthAt(triangle.z, x_last, yc);
    const __m256d steps =
        _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_sub_epi32(x_end, x_begin), _mm_set1_epi32(1)));
    const __m256d one_or_more = _mm256_cmp_pd(steps, _mm256_set1_pd(1.0), _CMP_GE_OQ);
    const __m256d dz =
        _mm256_and_pd(_mm256_round_pd(_mm256_div_pd(_mm256_sub_pd(z_last, z_first),
                                                    _mm256_max_pd(steps, _mm256_set1_pd(1.0))),
                                      _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                      one_or_more);
    alignas(16) std::uint32_t z_out[4];
    alignas(16) std::int32_t dz_out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(z_out), Low32Bits(z_first));
    _mm_store_si128(reinterpret_cast<__m128i*>(dz_out), Low32Bits(dz));
    // 1/w, u/w, v/w at each row's start, and in the upper lanes a group on.
    const __m128 o = _mm256_cvtpd_ps(PlaneAt(triangle.oow, xc, yc));
    const __m128 uo = _mm256_cvtpd_ps(PlaneAt(triangle.uow, xc, yc));
    const __m128 vo = _mm256_cvtpd_ps(PlaneAt(triangle.vow, xc, yc));
    const __m256 o8 = _mm256_setr_m128(o, _mm_add_ps(o, _mm_set1_ps(o_step)));
    const __m256 uo8 = _mm256_setr_m128(uo, _mm_add_ps(uo, _mm_set1_ps(uo_step)));
    const __m256 vo8 = _mm256_setr_m128(vo, _mm_add_ps(vo, _mm_set1_ps(vo_step)));
    // VectorTexelPosition's operations, lane by lane.
    const __m256 w = _mm256_div_ps(
        _mm256_set1_ps(1.0f),
        _mm256_min_ps(_mm256_max_ps(o8, _mm256_set1_ps(1e-20f)), _mm256_set1_ps(1e30f)));
    alignas(32) std::int32_t s_out[8], t_out[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s_out), FixedTexel(uo8, w));
    _mm256_store_si256(reinterpret_cast<__m256i*>(t_out), FixedTexel(vo8, w));
    alignas(16) float o_out[4], uo_out[4], vo_out[4];
    bool stored = false;
    for (int k = 0; k < 4 && first + k < rows.count; ++k) {
      const int r = first + k;
      const std::ptrdiff_t row_start = static_cast<std::ptrdiff_t>(rows.y[r]) * target.width;
      std::uint16_t* colour = target.color + row_start;
      std::uint16_t* depth = target.depth ? target.depth + row_start : nullptr;
      if (IsShortRow(rows.x_begin[r], rows.x_end[r], rows.lo[r], rows.hi[r], limit)) {
        DrawShortRow(state.texture, constants, colour + rows.x_begin[r], depth + rows.x_begin[r],
                     rows.x_end[r] - rows.x_begin[r], s_out[k], t_out[k], s_out[k + 4],
                     t_out[k + 4], z_out[k], dz_out[k]);
        continue;
      }
      if (!stored) {
        _mm_store_ps(o_out, o);
        _mm_store_ps(uo_out, uo);
        _mm_store_ps(vo_out, vo);
        stored = true;
      }
      Span span{colour,     depth,     rows.x_begin[r], rows.x_end[r], rows.lo[r],
                rows.hi[r], limit,     z_out[k],        dz_out[k],     o_out[k],
                uo_out[k],  vo_out[k], o_step,          uo_step,       vo_step};
      const FirstPositions positions{s_out[k], t_out[k], s_out[k + 4], t_out[k + 4]};
      LongVectorSpan(state, span, &positions);
    }
  }
}

}  // namespace platform::soft

namespace platform::soft {
namespace {

// SafeClamp lane by lane: the comparisons themselves, so that a value that is not a number
// takes `lo` and -0 stays -0 (minps and maxps would make it +0 against a bound of 0).
__attribute__((target("avx2"))) inline __m256 SafeClamp8(__m256 value, __m256 lo, __m256 hi) {
  const __m256 below_hi = _mm256_blendv_ps(hi, value, _mm256_cmp_ps(value, hi, _CMP_LE_OQ));
  return _mm256_blendv_ps(lo, below_hi, _mm256_cmp_ps(value, lo, _CMP_GE_OQ));
}

// One bit of `bit` in each lane where the mask is set.
__attribute__((target("avx2"))) inline __m256i BitWhere(__m256 mask, int bit) {
  return _mm256_and_si256(_mm256_castps_si256(mask), _mm256_set1_epi32(bit));
}

// `bit` in each lane whose distance to a plane is not >= 0.
__attribute__((target("avx2"))) inline __m256i Outside8(__m256 distance, int bit) {
  return BitWhere(_mm256_cmp_ps(distance, _mm256_setzero_ps(), _CMP_NGE_UQ), bit);
}

// SnapToSubpixels for a coordinate held within its band: there the float's rounding to a
// whole number is the conversion's own, to nearest with ties to even.
__attribute__((target("avx2"))) inline __m256i Snap8(__m256 pixels, float reach) {
  return _mm256_cvtps_epi32(
      _mm256_mul_ps(SafeClamp8(pixels, _mm256_set1_ps(-reach), _mm256_set1_ps(reach)),
                    _mm256_set1_ps(static_cast<float>(kSubpixel))));
}

}  // namespace

__attribute__((target("avx2"))) std::size_t VectorPrepareVertices(const RenderTarget& target,
                                                                  const DrawState& state,
                                                                  const ClipVertex* in,
                                                                  std::size_t count,
                                                                  PreparedVertex* out) {
  static_assert(sizeof(ClipVertex) == 6 * sizeof(float));
  // SnapToSubpixels's bands; far below 2^22 / 16, where its rounding is the conversion's.
  static_assert((kGuardBand + 1.0f) * 0.5f * 4096 * kSubpixel < 0x1p22f);
  const float reach_x = (kGuardBand + 1.0f) * 0.5f * static_cast<float>(target.width);
  const float reach_y = (kGuardBand + 1.0f) * 0.5f * static_cast<float>(target.height);
  if (target.width > 4096 || target.height > 4096) return 0;
  const __m256 width = _mm256_set1_ps(static_cast<float>(target.width));
  const __m256 height = _mm256_set1_ps(static_cast<float>(target.height));
  const __m256 tex_w = _mm256_set1_ps(static_cast<float>(1 << state.texture.log2_width));
  const __m256 tex_h = _mm256_set1_ps(static_cast<float>(1 << state.texture.log2_height));
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  const __m256i exponent = _mm256_set1_epi32(0x7F800000);
  const __m256i index = _mm256_setr_epi32(0, 6, 12, 18, 24, 30, 36, 42);
  const std::size_t whole = count / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const float* first = &in[i].x;
    __m256 c[6];
    __m256i not_finite = _mm256_setzero_si256();
    for (int k = 0; k < 6; ++k) {
      c[k] = _mm256_i32gather_ps(first + k, index, 4);
      const __m256i e = _mm256_and_si256(_mm256_castps_si256(c[k]), exponent);
      not_finite = _mm256_or_si256(not_finite, _mm256_cmpeq_epi32(e, exponent));
    }
    const __m256 x = c[0], y = c[1], z = c[2], w = c[3], u = c[4], v = c[5];
    // Outside, plane by plane.
    const __m256 band = _mm256_mul_ps(_mm256_set1_ps(kGuardBand), w);
    __m256i planes = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(Outside8(z, 1), Outside8(_mm256_sub_ps(w, z), 2)),
                        _mm256_or_si256(Outside8(_mm256_sub_ps(w, _mm256_set1_ps(kMinW)), 4),
                                        Outside8(_mm256_add_ps(x, band), 8))),
        _mm256_or_si256(_mm256_or_si256(Outside8(_mm256_sub_ps(band, x), 16),
                                        Outside8(_mm256_add_ps(y, band), 32)),
                        Outside8(_mm256_sub_ps(band, y), 64)));
    planes = _mm256_blendv_epi8(planes, _mm256_set1_epi32(PreparedVertex::kNotFinite), not_finite);
    // ToScreen's operations in its order.
    const __m256 oow = _mm256_div_ps(one, w);
    const __m256 sx =
        _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(x, oow), one), half), width);
    const __m256 sy =
        _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(y, oow)), half), height);
    const __m256i fx = Snap8(sx, reach_x), fy = Snap8(sy, reach_y);
    const __m256 sz = SafeClamp8(_mm256_mul_ps(z, oow), zero, one);
    const __m256 uow = _mm256_mul_ps(_mm256_mul_ps(u, tex_w), oow);
    const __m256 vow = _mm256_mul_ps(_mm256_mul_ps(v, tex_h), oow);
    // OutsideTarget.
    const __m256i sides = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), fx), _mm256_set1_epi32(1)),
            _mm256_and_si256(
                _mm256_cmpgt_epi32(fx, _mm256_set1_epi32(kSubpixel * target.width - 1)),
                _mm256_set1_epi32(2))),
        _mm256_or_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(kSubpixel / 2 + 1), fy),
                             _mm256_set1_epi32(4)),
            _mm256_and_si256(_mm256_cmpgt_epi32(
                                 fy, _mm256_set1_epi32(kSubpixel * target.height - kSubpixel / 2)),
                             _mm256_set1_epi32(8))));
    // A vertex outside any plane is all zeros but for its planes.
    const __m256i inside = _mm256_cmpeq_epi32(planes, _mm256_setzero_si256());
    alignas(32) std::int32_t xs[8], ys[8], bits[8];
    alignas(32) float zs[8], oows[8], uows[8], vows[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), _mm256_and_si256(fx, inside));
    _mm256_store_si256(reinterpret_cast<__m256i*>(ys), _mm256_and_si256(fy, inside));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(bits),
        _mm256_or_si256(planes, _mm256_slli_epi32(_mm256_and_si256(sides, inside), 8)));
    const __m256 keep = _mm256_castsi256_ps(inside);
    _mm256_store_ps(zs, _mm256_and_ps(sz, keep));
    _mm256_store_ps(oows, _mm256_and_ps(oow, keep));
    _mm256_store_ps(uows, _mm256_and_ps(uow, keep));
    _mm256_store_ps(vows, _mm256_and_ps(vow, keep));
    for (int k = 0; k < 8; ++k) {
      PreparedVertex& p = out[i + k];
      p.x = xs[k];
      p.y = ys[k];
      p.z = zs[k];
      p.oow = oows[k];
      p.uow = uows[k];
      p.vow = vows[k];
      p.outside_planes = static_cast<std::uint8_t>(bits[k]);
      p.outside_target = static_cast<std::uint8_t>(bits[k] >> 8);
    }
  }
  return whole;
}

}  // namespace platform::soft
