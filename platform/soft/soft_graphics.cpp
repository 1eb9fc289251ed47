/*
 * Makes each interface object on request, passing the render thread count to the Direct3D one
 * alone.
 */
#include "platform/soft/soft_graphics.h"

#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"

namespace platform::soft {

Handle<Direct3D8> SoftGraphics::Direct3DCreate(TargetLookup targets) {
  // The root keeps the lookup as a member, so it is moved in.
  return MakeHandle<SoftDirect3D8>(std::move(targets), render_threads_);
}

Handle<D3DX8> SoftGraphics::CreateD3DX8() {
  return MakeHandle<SoftD3DX8>();
}

}  // namespace platform::soft
