// d3dx_math.cpp -- the matrix builders and buffer-fill wrappers, shared by every backend.
#include <cmath>

#include "platform/d3dx8.h"
#include "platform/trig.h"

namespace platform {
namespace {

D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const D3DVECTOR& a, const D3DVECTOR& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Scales v to unit length in place. A zero, infinite or NaN length returns false and leaves v as
// it was.
bool Normalize(D3DVECTOR& v) {
  const float length = std::sqrt(Dot(v, v));
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v = {v.x / length, v.y / length, v.z / length};
  return true;
}

}  // namespace

HRESULT D3DXMatrixLookAtLH(D3DMATRIX& out, const D3DVECTOR& eye, const D3DVECTOR& target,
                           const D3DVECTOR& up) {
  D3DVECTOR zaxis = Sub(target, eye);
  if (!Normalize(zaxis)) return D3DERR_INVALIDCALL;
  // With up (0,1,0) and zaxis (0,0,1) this gives (1,0,0), the right-hand side. An up parallel to
  // zaxis gives a zero vector, which Normalize refuses.
  D3DVECTOR xaxis = Cross(up, zaxis);
  if (!Normalize(xaxis)) return D3DERR_INVALIDCALL;
  // Already of unit length, as both factors are unit vectors at right angles.
  const D3DVECTOR yaxis = Cross(zaxis, xaxis);
  // The axes stand in columns because points are row vectors. The last row brings the eye to the
  // origin: from (0,0,-5) looking along +z, the world origin lands at depth 5.
  out = {{{xaxis.x, yaxis.x, zaxis.x, 0.0f},
          {xaxis.y, yaxis.y, zaxis.y, 0.0f},
          {xaxis.z, yaxis.z, zaxis.z, 0.0f},
          {-Dot(xaxis, eye), -Dot(yaxis, eye), -Dot(zaxis, eye), 1.0f}}};
  return D3D_OK;
}

HRESULT D3DXMatrixPerspectiveFovLH(D3DMATRIX& out, float fov_y, float aspect, float z_near,
                                   float z_far) {
  const float half_tan = Tangent(fov_y / 2.0f);
  // The negated tests refuse NaN as well, and equal planes would divide by zero in depth.
  if (!(half_tan > 0.0f) || !(aspect > 0.0f) || z_near == z_far) return D3DERR_INVALIDCALL;
  const float y_scale = 1.0f / half_tan;
  const float x_scale = y_scale / aspect;
  const float depth = z_far / (z_far - z_near);
  // The 1 in the third row copies view z into w for the perspective divide. With planes 1 and 100,
  // depth is 100/99: z = 1 gives 0, and z = 100 gives 100 / 100 = 1.
  out = {{{x_scale, 0.0f, 0.0f, 0.0f},
          {0.0f, y_scale, 0.0f, 0.0f},
          {0.0f, 0.0f, depth, 1.0f},
          {0.0f, 0.0f, -z_near * depth, 0.0f}}};
  return D3D_OK;
}

HRESULT FillVertexBuffer(const Handle<Direct3DVertexBuffer8>& buffer, std::uint32_t offset,
                         std::uint32_t byte_count, std::uint32_t lock_flags, const void* source) {
  // The handle is tested before the call goes through it, so an empty one yields a status.
  if (!buffer || source == nullptr) return D3DERR_INVALIDCALL;
  return buffer->Fill(offset, byte_count, lock_flags, source);
}

HRESULT FillIndexBuffer(const Handle<Direct3DIndexBuffer8>& buffer, std::uint32_t offset,
                        std::uint32_t byte_count, std::uint32_t lock_flags, const void* source) {
  if (!buffer || source == nullptr) return D3DERR_INVALIDCALL;
  return buffer->Fill(offset, byte_count, lock_flags, source);
}

}  // namespace platform
