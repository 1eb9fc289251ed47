// soft_graphics.h -- the software device as the program's graphics: its Direct3D root and
// D3DX, drawing on a number of render threads.
#pragma once

#include "platform/graphics.h"

namespace platform::soft {

class SoftGraphics : public Graphics {
 public:
  // The pictures are the same for any number of threads.
  explicit SoftGraphics(int render_threads = 1) : render_threads_(render_threads) {}
  Handle<Direct3D8> Direct3DCreate(TargetLookup targets) override;
  Handle<D3DX8> CreateD3DX8() override;

 private:
  int render_threads_;
};

}  // namespace platform::soft
