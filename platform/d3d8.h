// d3d8.h -- the Direct3D 8 objects, records and constants the program draws through.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace platform {

using WindowHandle = std::intptr_t;  // 0 is "no window"
using D3DCOLOR = std::uint32_t;      // ARGB, 8 bits each

struct D3DVECTOR {
  float x, y, z;
};

struct D3DMATRIX {
  float m[4][4];  // row-major; a point is a row vector multiplied on the left
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};

struct D3DPRESENT_PARAMETERS {
  std::uint32_t BackBufferWidth;
  std::uint32_t BackBufferHeight;
  std::uint32_t BackBufferFormat;
  std::uint32_t BackBufferCount;
  std::uint32_t MultiSampleType;
  std::uint32_t SwapEffect;
  WindowHandle hDeviceWindow;
  std::int32_t Windowed;
  std::int32_t EnableAutoDepthStencil;
  std::uint32_t AutoDepthStencilFormat;
  std::uint32_t Flags;
  std::uint32_t FullScreen_RefreshRateInHz;
  std::uint32_t FullScreen_PresentationInterval;
};

struct D3DRECT {
  std::int32_t x1, y1, x2, y2;
};

inline constexpr std::uint32_t D3DADAPTER_DEFAULT = 0;
inline constexpr std::uint32_t D3DDEVTYPE_HAL = 1;
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr std::uint32_t D3DFMT_R5G6B5 = 23;
inline constexpr std::uint32_t D3DFMT_D16 = 80;
inline constexpr std::uint32_t D3DFMT_INDEX16 = 101;
inline constexpr std::uint32_t D3DSWAPEFFECT_DISCARD = 1;
inline constexpr std::uint32_t D3DPOOL_DEFAULT = 0;
inline constexpr std::uint32_t D3DFVF_XYZ = 0x002;
inline constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
inline constexpr std::uint32_t D3DRS_ZENABLE = 7;
inline constexpr std::uint32_t D3DRS_FILLMODE = 8;
inline constexpr std::uint32_t D3DRS_CULLMODE = 22;
inline constexpr std::uint32_t D3DRS_LIGHTING = 137;
inline constexpr std::uint32_t D3DRS_AMBIENT = 139;
inline constexpr std::uint32_t D3DZB_TRUE = 1;
inline constexpr std::uint32_t D3DFILL_SOLID = 3;
inline constexpr std::uint32_t D3DCULL_NONE = 1;
inline constexpr std::uint32_t D3DTSS_MAGFILTER = 16;
inline constexpr std::uint32_t D3DTSS_MINFILTER = 17;
inline constexpr std::uint32_t D3DTEXF_POINT = 1;
inline constexpr std::uint32_t D3DTEXF_LINEAR = 2;
inline constexpr std::uint32_t D3DPT_TRIANGLELIST = 4;
inline constexpr std::uint32_t D3DCLEAR_TARGET = 1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 2;
inline constexpr std::uint32_t D3DTS_VIEW = 2;
inline constexpr std::uint32_t D3DTS_PROJECTION = 3;
inline constexpr std::uint32_t D3DTS_WORLD = 256;

class Direct3DBaseTexture8 {
 public:
  virtual ~Direct3DBaseTexture8() = default;
};

class Direct3DTexture8 : public Direct3DBaseTexture8 {};

// The fill operations are free functions of the utility library and return a status rather
// than raising; callers do not examine it.
class Direct3DVertexBuffer8 {
 public:
  virtual ~Direct3DVertexBuffer8() = default;
  virtual HRESULT Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
                       const void* source) = 0;
};

class Direct3DIndexBuffer8 {
 public:
  virtual ~Direct3DIndexBuffer8() = default;
  virtual HRESULT Fill(std::uint32_t offset, std::uint32_t byte_count, std::uint32_t lock_flags,
                       const void* source) = 0;
};

// Every method raises FailureStatus when the device refuses the call.
class Direct3DDevice8 {
 public:
  virtual ~Direct3DDevice8() = default;
  virtual void SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  virtual void SetTextureStageState(std::uint32_t stage, std::uint32_t state,
                                    std::uint32_t value) = 0;
  virtual void SetMaterial(const D3DMATERIAL8& material) = 0;
  virtual Handle<Direct3DVertexBuffer8> CreateVertexBuffer(std::uint32_t length,
                                                           std::uint32_t usage, std::uint32_t fvf,
                                                           std::uint32_t pool) = 0;
  virtual Handle<Direct3DIndexBuffer8> CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                                         std::uint32_t format,
                                                         std::uint32_t pool) = 0;
  virtual void SetVertexShader(std::uint32_t fvf) = 0;
  virtual void SetTransform(std::uint32_t state, const D3DMATRIX& matrix) = 0;
  virtual void Clear(std::uint32_t rect_count, const D3DRECT* rects, std::uint32_t flags,
                     D3DCOLOR color, float z, std::uint32_t stencil) = 0;
  virtual void BeginScene() = 0;
  virtual void EndScene() = 0;
  // An empty texture unbinds the stage; it is an argument, not a call through the handle.
  virtual void SetTexture(std::uint32_t stage, const Handle<Direct3DBaseTexture8>& texture) = 0;
  virtual void SetStreamSource(std::uint32_t stream, const Handle<Direct3DVertexBuffer8>& buffer,
                               std::uint32_t stride) = 0;
  // Index value v addresses vertex record v + base_vertex_index.
  virtual void SetIndices(const Handle<Direct3DIndexBuffer8>& buffer,
                          std::int32_t base_vertex_index) = 0;
  virtual void DrawIndexedPrimitive(std::uint32_t primitive_type, std::uint32_t min_index,
                                    std::uint32_t vertex_count, std::uint32_t start_index,
                                    std::uint32_t primitive_count) = 0;
  // The program passes no rectangles, no window override and no dirty region.
  virtual void Present(const D3DRECT* source, const D3DRECT* dest, WindowHandle override_window,
                       const void* dirty_region) = 0;
};

class Direct3D8 {
 public:
  virtual ~Direct3D8() = default;
  virtual Handle<Direct3DDevice8> CreateDevice(std::uint32_t adapter, std::uint32_t device_type,
                                               WindowHandle focus_window,
                                               std::uint32_t behaviour_flags,
                                               D3DPRESENT_PARAMETERS& params) = 0;
};

// The two buffer fills of the utility library: a status, never a raised error, also for an
// empty handle.
HRESULT FillVertexBuffer(const Handle<Direct3DVertexBuffer8>& buffer, std::uint32_t offset,
                         std::uint32_t byte_count, std::uint32_t lock_flags, const void* source);
HRESULT FillIndexBuffer(const Handle<Direct3DIndexBuffer8>& buffer, std::uint32_t offset,
                        std::uint32_t byte_count, std::uint32_t lock_flags, const void* source);

}  // namespace platform
