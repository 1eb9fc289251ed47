// d3dx8.h -- the utility library: textures from bitmap files and the matrix builders.
#pragma once

#include <string>

#include "platform/d3d8.h"

namespace platform {

class D3DX8 {
 public:
  virtual ~D3DX8() = default;
  // Raises FailureStatus naming the path and the reason when the file cannot be used.
  virtual Handle<Direct3DTexture8> CreateTextureFromFile(const Handle<Direct3DDevice8>& device,
                                                         const std::string& path) = 0;
};

// Left-handed look-at view matrix; returns D3D_OK, or D3DERR_INVALIDCALL (leaving `out`
// untouched) when eye and target coincide or up is parallel to the line of sight.
HRESULT D3DXMatrixLookAtLH(D3DMATRIX& out, const D3DVECTOR& eye, const D3DVECTOR& target,
                           const D3DVECTOR& up);
// Left-handed perspective projection onto z in 0 ... 1 between the near and far planes.
HRESULT D3DXMatrixPerspectiveFovLH(D3DMATRIX& out, float fov_y, float aspect, float z_near,
                                   float z_far);

}  // namespace platform
