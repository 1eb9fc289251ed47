// rasterizer.h -- clipping and scan conversion of one triangle into a 16-bit colour and depth
// target: 28.4 fixed-point vertices, the top-left fill rule, perspective-correct texturing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::soft {

// Texels are kept "expanded": an R5G6B5 colour spread over 32 bits as 00000gggggg00000
// rrrrr000000bbbbb, red and blue in the low half and green in the high one.
inline constexpr std::uint32_t kExpandedMask = 0x07E0F81F;
inline std::uint32_t Expand565(std::uint16_t c) {
  return (c | (std::uint32_t{c} << 16)) & kExpandedMask;
}
inline std::uint16_t Pack565(std::uint32_t e) {
  return static_cast<std::uint16_t>((e & 0xFFFF) | (e >> 16));
}

struct RenderTarget {
  std::uint16_t* color = nullptr;  // R5G6B5, `width` pixels a row
  std::uint16_t* depth = nullptr;  // 0 nearest ... 65535 farthest
  int width = 0;
  int height = 0;
  // Test hook: when set, every pixel a triangle covers is counted here, depth test or not.
  std::uint16_t* coverage = nullptr;
};

// Pixels x0 <= x < x1, y0 <= y < y1 of a target: the tile one thread draws.
struct PixelRect {
  int x0, y0, x1, y1;
};

// A power-of-two texture, addressed with wrapping, as entries that each pair a texel with the
// one below it (wrapping), their expanded halves side by side (TexelPair): so the four texels
// that a bilinear fetch needs are two adjacent entries, and a channel's two rows come in one
// 32-bit lane. Every row has kRowRepeat entries more than the texture is wide, repeating its
// first, and a last row repeats the first: so any run of kRowRepeat + 1 entries from a texel
// on, and the same run a row down, are read without wrapping.
struct TextureView {
  static constexpr int kRowRepeat = 4;
  const std::uint64_t* pairs = nullptr;  // null: untextured
  int log2_width = 0;
  int log2_height = 0;
  bool bilinear = false;
  int stride() const { return (1 << log2_width) + kRowRepeat; }
};

// An entry of expanded texels `upper` and `lower`: red << 11 | blue of upper in bits 0 ... 15
// and of lower in 16 ... 31, green << 5 of upper in 32 ... 47 and of lower in 48 ... 63; and
// the upper one back.
inline std::uint64_t TexelPair(std::uint32_t upper, std::uint32_t lower) {
  return (upper & 0xFFFFu) | (std::uint64_t{lower & 0xFFFFu} << 16) |
         (std::uint64_t{upper >> 16} << 32) | (std::uint64_t{lower >> 16} << 48);
}
inline std::uint32_t UpperTexel(std::uint64_t entry) {
  return static_cast<std::uint32_t>((entry & 0xFFFFu) | ((entry >> 16) & 0xFFFF0000u));
}

// Entries of the paired layout for a texture of that size.
inline std::size_t TexelPairCount(int log2_width, int log2_height) {
  return static_cast<std::size_t>((1 << log2_width) + TextureView::kRowRepeat) *
         ((std::size_t{1} << log2_height) + 1);
}

// Builds the paired layout above, TexelPairCount entries, from rows of expanded texels.
void BuildTexelPairs(const std::uint32_t* texels, int log2_width, int log2_height,
                     std::uint64_t* pairs);

// Bits of the bilinear filter's fractions of a texel, across and down.
inline constexpr int kFilterBits = 8;

// The bilinear filter of one pixel: the entry `left` (a texel and the one below it) and the
// entry to its right, weighted by fractions fx and fy (0 ... 255) of a texel across and down.
// Each channel's weighted sum is exact and rounded to nearest once.
std::uint16_t FilterBilinear(std::uint64_t left, std::uint64_t right, std::uint32_t fx,
                             std::uint32_t fy);

// Test hook: the span shader has a vector path (AVX2, chosen at run time on x86-64) beside
// its scalar reference; both must produce the same pixels. On by default where the CPU has it.
void SetVectorSpansEnabled(bool enabled);
bool VectorSpansAvailable();

struct DrawState {
  TextureView texture;
  std::uint16_t color = 0xFFFF;  // the lit vertex colour, modulating the texture
  bool depth_test = true;        // less-or-equal, with write
  int cull = 1;  // 1 none, 2 clockwise, 3 counter-clockwise (as the device's states)
};

// A vertex after the world, view and projection transforms, before the divide by w.
struct ClipVertex {
  float x, y, z, w;
  float u, v;
};

// A triangle ready for scan conversion in any tile: snapped corners sorted top to bottom,
// the rows it covers and its attribute planes in pixels.
struct SetUpTriangle {
  struct PlaneEq {
    double a0, dx, dy;  // value at the pixel origin, per-pixel slopes
    double At(double x, double y) const { return a0 + dx * x + dy * y; }
  };
  std::int32_t x[3], y[3];          // 28.4 fixed point, y[0] <= y[1] <= y[2]
  int row_begin, row_mid, row_end;  // rows above row_mid take the edge 0-1, the rest 1-2
  int column_begin, column_end;     // a bound on the columns it may cover
  bool long_edge_left;              // the edge 0-2 is the left end of each row
  PlaneEq z, oow, uow, vow;
};

// A vertex made ready once for all the triangles that share it: which clip planes it lies
// outside of, and where it falls on the target when it is inside them all.
struct PreparedVertex {
  static constexpr std::uint8_t kNotFinite = 0x80;  // above the clip planes' seven bits
  std::int32_t x = 0, y = 0;                        // 28.4 fixed point pixels
  float z = 0, oow = 0, uow = 0, vow = 0;           // depth, 1/w, u/w and v/w (texels)
  std::uint8_t outside_planes = 0;
  // Sides of the target the vertex lies beyond, one bit each, so far that a triangle with all
  // three corners beyond the same side covers no pixel centre. Set only when inside the planes.
  std::uint8_t outside_target = 0;
};

// Whether SetUp drops a triangle of these prepared corners before any clipping or set-up: a few
// bit tests, for callers to ask before they gather what SetUp needs.
inline bool DroppedAtOnce(const PreparedVertex& a, const PreparedVertex& b,
                          const PreparedVertex& c) {
  const unsigned outside_any = a.outside_planes | b.outside_planes | c.outside_planes;
  const unsigned outside_all = a.outside_planes & b.outside_planes & c.outside_planes;
  // Wholly inside the planes and beyond one side of the target.
  if (outside_any == 0) return (a.outside_target & b.outside_target & c.outside_target) != 0;
  if (outside_any & PreparedVertex::kNotFinite) return true;
  // The planes are taken in order: when the first that cuts has every corner outside, the
  // clipping would leave nothing.
  if (outside_all & outside_any & (0u - outside_any)) return true;
  // Nor does a triangle with every corner beyond one side of the guard band, whichever planes
  // cut first: what clipping might leave of it lies there too, far off the target, give or take
  // rounding, and covers no pixel.
  constexpr unsigned kGuardBandPlanes = 0x78;
  return (outside_all & kGuardBandPlanes) != 0;
}

// Prepares `count` vertices of a draw in `state` for `target`.
void PrepareVertices(const RenderTarget& target, const DrawState& state, const ClipVertex* in,
                     std::size_t count, PreparedVertex* out);

// A clipped triangle leaves a fan of at most this many.
inline constexpr int kMaxClippedTriangles = 14;

// Clips against the near and far planes and a guard band around the target, and sets up what
// is left and faces the way drawn (culled triangles and ones that cover no pixel centre are
// dropped). Returns how many triangles it wrote to `out`. Safe for any input: coordinates
// are bounded before they are snapped.
// A screen coordinate in pixels as 28.4 fixed point, held within the guard band around a
// target `extent` pixels wide (or high); NaN goes to the band's lower end. Clipping keeps
// corners inside the band, but a corner cut close to w = 0 can round to just outside it, where
// 1 / w is huge: held here, no input can overflow the integer set-up.
std::int32_t SnapToSubpixels(float pixels, int extent);

int SetUp(const RenderTarget& target, const DrawState& state, const ClipVertex& a,
          const ClipVertex& b, const ClipVertex& c, SetUpTriangle out[kMaxClippedTriangles]);
// The same from vertices prepared for the same target and state: a triangle inside the planes
// is set up from its prepared corners, one beyond a side of the target is dropped at once,
// only the rest are clipped.
int SetUp(const RenderTarget& target, const DrawState& state, const ClipVertex* const corner[3],
          const PreparedVertex* const prepared[3], SetUpTriangle out[kMaxClippedTriangles]);

// Scan converts the part of a set-up triangle inside `tile`. Pixels depend on the triangle
// alone, never on the tile: any cut of the target into tiles draws the same picture.
void Rasterize(const RenderTarget& target, const DrawState& state, const SetUpTriangle& triangle,
               const PixelRect& tile);

// Both of the above over the whole target.
void DrawTriangle(const RenderTarget& target, const DrawState& state, const ClipVertex& a,
                  const ClipVertex& b, const ClipVertex& c);

}  // namespace platform::soft
