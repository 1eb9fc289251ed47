// rasterizer.h -- clipping and scan conversion of one triangle into a 16-bit colour and depth
// target: 28.4 fixed-point vertices, the top-left fill rule, perspective-correct texturing.
#pragma once

#include <cstdint>

namespace platform::soft {

// Texels are kept "expanded": an R5G6B5 colour spread over 32 bits as 00000gggggg00000
// rrrrr000000bbbbb, which leaves room to filter all three channels with one multiply.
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
  // The band of rows this drawing may touch; each thread of a device draws one band.
  int row_begin = 0;
  int row_end = 1 << 30;
};

// A power-of-two texture in the expanded format, addressed with wrapping. Each entry pairs a
// texel with the one below it (wrapping), low 32 bits above, high below, and every row has
// one entry more than the texture is wide, repeating its first: so the four texels that a
// bilinear fetch needs are two adjacent entries, and one 64-bit multiply filters two rows.
struct TextureView {
  const std::uint64_t* pairs = nullptr;  // null: untextured
  int log2_width = 0;
  int log2_height = 0;
  bool bilinear = false;
  int stride() const { return (1 << log2_width) + 1; }
};

// Builds the paired layout above from rows of expanded texels.
void BuildTexelPairs(const std::uint32_t* texels, int log2_width, int log2_height,
                     std::uint64_t* pairs);

// Test hook: the span shader has a vector path (AVX2, chosen at run time) beside its
// scalar reference; both must produce the same pixels. On by default where the CPU has it.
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

// Clips against the near and far planes and a guard band around the target, then scan
// converts what is left. Safe for any input: coordinates are bounded before they are snapped.
void DrawTriangle(const RenderTarget& target, const DrawState& state, const ClipVertex& a,
                  const ClipVertex& b, const ClipVertex& c);

}  // namespace platform::soft
