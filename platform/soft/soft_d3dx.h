// soft_d3dx.h -- the utility library's texture loading for the software device.
#pragma once

#include <vector>

#include "platform/d3dx8.h"
#include "platform/soft/soft_device.h"

namespace platform::soft {

// Textures are sized to powers of two, as the utility library always has (an image of any
// other size is resampled), and at most this many texels a side.
inline constexpr int kMaxTextureSide = 2048;

class SoftD3DX8 : public D3DX8 {
 public:
  Handle<Direct3DTexture8> CreateTextureFromFile(const Handle<Direct3DDevice8>& device,
                                                 const std::string& path) override;
};

// The texels of an ARGB image as the device keeps them: resampled to powers of two and
// reduced to R5G6B5, rows top to bottom. Other renderers can be given the very same texels.
struct TextureImage {
  int log2_width = 0;
  int log2_height = 0;
  std::vector<std::uint16_t> texels;
};
TextureImage MakeTextureImage(int width, int height, const std::vector<std::uint32_t>& argb);

// The texture of an ARGB image: the texels above, in the device's texel format.
Handle<SoftTexture> MakeTexture(int width, int height, const std::vector<std::uint32_t>& argb);

}  // namespace platform::soft
