/*
 * Turns bitmap files and ARGB pixel arrays into textures for the software device.
 * CreateTextureFromFile checks the device, loads the file and passes its pixels to MakeTexture,
 * which gets R5G6B5 texels from MakeTextureImage and expands them again for SoftTexture. No state
 * is kept between calls.
 */
#include "platform/soft/soft_d3dx.h"

#include <algorithm>
#include <cmath>

#include "platform/media/bitmap.h"
#include "platform/media/colour.h"
#include "platform/media/media_file.h"
#include "platform/paths.h"

namespace platform::soft {
namespace {

// Smallest exponent whose power of two is at least n: 512 gives 9, 640 gives 10, and 1 or less
// gives 0.
int Log2Ceil(int n) {
  int log2 = 0;
  while ((1 << log2) < n) ++log2;
  return log2;
}

}  // namespace

TextureImage MakeTextureImage(int width, int height, const std::vector<std::uint32_t>& argb) {
  TextureImage image;
  // The cap is on the exponent, so a width of 3000, which would need 12, becomes 11, or 2048
  // texels.
  image.log2_width = std::min(Log2Ceil(width), Log2Ceil(kMaxTextureSide));
  image.log2_height = std::min(Log2Ceil(height), Log2Ceil(kMaxTextureSide));
  const int tw = 1 << image.log2_width, th = 1 << image.log2_height;
  image.texels.resize(static_cast<std::size_t>(tw) * th);
  if (tw == width && th == height) {
    std::transform(argb.begin(), argb.end(), image.texels.begin(), media::ArgbTo565);
  } else {
    // Nearest source texel for each texel centre: enough for the rare image not already sized
    // to powers of two.
    for (int y = 0; y < th; ++y) {
      // Three rows stretched to four take source rows 0, 1, 1 and 2.
      const int sy = std::min(height - 1, static_cast<int>((y + 0.5) * height / th));
      for (int x = 0; x < tw; ++x) {
        const int sx = std::min(width - 1, static_cast<int>((x + 0.5) * width / tw));
        image.texels[static_cast<std::size_t>(y) * tw + x] =
            media::ArgbTo565(argb[static_cast<std::size_t>(sy) * width + sx]);
      }
    }
  }
  return image;
}

Handle<SoftTexture> MakeTexture(int width, int height, const std::vector<std::uint32_t>& argb) {
  // Going through 16 bits and back gives this texture the same reduced colours that
  // MakeTextureImage hands to other callers.
  const TextureImage image = MakeTextureImage(width, height, argb);
  std::vector<std::uint32_t> expanded(image.texels.size());
  std::transform(image.texels.begin(), image.texels.end(), expanded.begin(), Expand565);
  return MakeHandle<SoftTexture>(image.log2_width, image.log2_height, expanded);
}

Handle<Direct3DTexture8> SoftD3DX8::CreateTextureFromFile(const Handle<Direct3DDevice8>& device,
                                                          const std::string& path) {
  if (dynamic_cast<SoftDevice*>(device.get()) == nullptr) {
    throw FailureStatus(D3DERR_INVALIDCALL,
                        "CreateTextureFromFile: " + path + ": no device of ours");
  }
  const std::string native = NativePath(path);
  return media::RefuseWhenOutOfMemory("bitmap", native, [&] {
    const media::Image image = media::LoadBitmapFile(native);
    return MakeTexture(image.width, image.height, image.argb);
  });
}

}  // namespace platform::soft
