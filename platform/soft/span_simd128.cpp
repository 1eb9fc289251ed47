// span_simd128.cpp -- the span shader of the program's own case (bilinear, unmodulated,
// depth-tested) in WebAssembly's 128-bit SIMD: the filter's arithmetic on four pixels a
// register, the depth test and the stores on eight; each pixel's texels come by one load of its
// entry and the right neighbour's. Built for the browser only, with the same pixels as the
// scalar reference in rasterizer.cpp.
#include <wasm_simd128.h>

#include <algorithm>
#include <cstdint>

#include "platform/soft/span_shaders.h"

namespace platform::soft {
namespace {

// Four pixels' texels, a pixel a lane: the upper texel's half in the low 16 bits, the lower
// one's in the high, of red << 11 | blue and of green << 5, on the left and on the right.
struct FourCorners {
  v128_t red_blue_left, green_left, red_blue_right, green_right;
};

// One pixel's entry and its right neighbour's: (red_blue_left, green_left, red_blue_right,
// green_right), as FourCorners holds them, the paired layout's own order.
template <int kLane>
inline v128_t PixelEntries(const std::uint64_t* pairs, v128_t index) {
  return wasm_v128_load(pairs + wasm_i32x4_extract_lane(index, kLane));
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

}  // namespace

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

}  // namespace platform::soft
