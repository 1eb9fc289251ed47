#include "platform/soft/soft_d3dx.h"

#include <algorithm>
#include <cmath>

#include "platform/media/bitmap.h"
#include "platform/media/colour.h"
#include "platform/media/media_file.h"
#include "platform/paths.h"

namespace platform::soft {
namespace {

int Log2Ceil(int n) {
  int log2 = 0;
  while ((1 << log2) < n) ++log2;
  return log2;
}

std::uint32_t ArgbToExpanded(std::uint32_t c) {
  return Expand565(media::ArgbTo565(c));
}

}  // namespace

Handle<SoftTexture> MakeTexture(int width, int height, const std::vector<std::uint32_t>& argb) {
  const int log2_w = std::min(Log2Ceil(width), Log2Ceil(kMaxTextureSide));
  const int log2_h = std::min(Log2Ceil(height), Log2Ceil(kMaxTextureSide));
  const int tw = 1 << log2_w, th = 1 << log2_h;
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(tw) * th);
  if (tw == width && th == height) {
    std::transform(argb.begin(), argb.end(), texels.begin(), ArgbToExpanded);
  } else {
    // Nearest source texel for each texel centre: enough for the rare image not already sized
    // to powers of two.
    for (int y = 0; y < th; ++y) {
      const int sy = std::min(height - 1, static_cast<int>((y + 0.5) * height / th));
      for (int x = 0; x < tw; ++x) {
        const int sx = std::min(width - 1, static_cast<int>((x + 0.5) * width / tw));
        texels[static_cast<std::size_t>(y) * tw + x] =
            ArgbToExpanded(argb[static_cast<std::size_t>(sy) * width + sx]);
      }
    }
  }
  return MakeHandle<SoftTexture>(log2_w, log2_h, texels);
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
