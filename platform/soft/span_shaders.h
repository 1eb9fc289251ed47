// span_shaders.h -- what the rasterizer's span shaders share, private to the software
// device: the row a shader draws, and the texel positions every shader takes the same way. The
// scalar reference stays in rasterizer.cpp; the vector ones have files of their own, each
// built only for the processors it runs on (span_avx2.cpp on x86-64, span_simd128.cpp in a
// browser), and all give the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/soft/rasterizer.h"

namespace platform::soft {

// Sides are clipped against a band this many half-widths from the centre, so snapped
// coordinates stay small whatever the geometry; the target's edges are scissored exactly.
constexpr float kGuardBand = 8.0f;
constexpr float kMinW = 1e-6f;
constexpr int kSubpixel = 16;  // 28.4 fixed point

constexpr int kSpan = 16;  // pixels between exact perspective divisions
constexpr float kMaxTexel = 16384.0f;
// Half a texel in 16.16: the bilinear filter's positions, taken around texel centres.
constexpr float kBilinearOffset = 32768.0f;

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

// The rows of one triangle in one tile, found by the edge walk, that a vector shader sets up
// and draws together: their values (the planes at each row's ends, the depth step, the first
// two perspective divisions) are worked out four rows to a register, the same operations on the
// same values as Rasterize and the row's span shader take one row at a time.
struct TriangleRows {
  static constexpr int kMax = 8;
  int count = 0;
  int y[kMax], x_begin[kMax], x_end[kMax], lo[kMax], hi[kMax];
};

#if defined(__x86_64__)
// The program's own case (bilinear, unmodulated, depth-tested) in AVX2, for processors that
// have it (the caller checks).
void VectorSpan(const DrawState& state, Span& row);
// The same case a triangle's rows at a time, drawing what VectorSpan draws on each; `limit` is
// the tile's right end.
void VectorRows(const RenderTarget& target, const DrawState& state, const SetUpTriangle& triangle,
                int limit, const TriangleRows& rows);
// PrepareVertices eight vertices a register, the same operations on each as the scalar loop:
// prepares the first count / 8 * 8 of them and returns how many.
std::size_t VectorPrepareVertices(const RenderTarget& target, const DrawState& state,
                                  const ClipVertex* in, std::size_t count, PreparedVertex* out);
#endif
#if defined(__wasm_simd128__)
// The same case in WebAssembly's 128-bit SIMD.
void Simd128Span(const DrawState& state, Span& row);
#endif

}  // namespace platform::soft
