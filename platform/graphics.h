// graphics.h -- the device the program draws with, chosen by whoever puts the program together
// (main, the harness) and given to the window system, which hands out its roots.
#pragma once

#include <functional>

#include "platform/d3d8.h"
#include "platform/d3dx8.h"
#include "platform/present_target.h"

namespace platform {

// Finds the presentation target of a window; null when the handle names none.
using TargetLookup = std::function<PresentTarget*(WindowHandle)>;

class Graphics {
 public:
  virtual ~Graphics() = default;
  // The Direct3D root; its devices present to the target `targets` names for their focus
  // window, which the window system knows and the device does not.
  virtual Handle<Direct3D8> Direct3DCreate(TargetLookup targets) = 0;
  virtual Handle<D3DX8> CreateD3DX8() = 0;
};

}  // namespace platform
