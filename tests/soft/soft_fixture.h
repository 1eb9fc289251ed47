// soft_fixture.h -- a software device on a small capture target, and drawing helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx8.h"
#include "platform/media/colour.h"
#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"
#include "scene/mesh_vertex.h"
#include "tools/harness.h"

namespace testing_support {

using platform::Handle;
using scene::MeshVertex;

// Pure blue in R5G6B5: the low five bits set, red and green zero. Tests that clear with 0xFF read
// it as "no draw reached this pixel".
inline constexpr std::uint16_t kBlue565 = 0x001F;

// Fields not set here stay zero, Windowed included, so this asks for a full-screen device. The
// CreateDevice test starts from these values and spoils one at a time.
inline platform::D3DPRESENT_PARAMETERS Params(std::uint32_t width, std::uint32_t height) {
  platform::D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = platform::D3DFMT_R5G6B5;
  p.BackBufferCount = 1;
  p.SwapEffect = platform::D3DSWAPEFFECT_DISCARD;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = platform::D3DFMT_D16;
  return p;
}

// A texture of one colour per quadrant (top-left, top-right, bottom-left, bottom-right).
inline Handle<platform::Direct3DTexture8> QuadrantTexture(std::uint32_t tl, std::uint32_t tr,
                                                          std::uint32_t bl, std::uint32_t br) {
  constexpr int kSide = 16;
  std::vector<std::uint32_t> argb(kSide * kSide);
  // Row 0 is the top and the split falls at 8, so texel (8, 7) takes tr and (7, 8) takes bl.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      argb[y * kSide + x] = y < kSide / 2 ? (x < kSide / 2 ? tl : tr) : (x < kSide / 2 ? bl : br);
  return platform::soft::MakeTexture(kSide, kSide, argb);
}

inline std::uint16_t To565(std::uint32_t argb) {
  return platform::media::ArgbTo565(argb);
}

// A test calls MakeDevice before anything else here, since the three members are empty until then.
// Calling it again replaces the harness, so a loop can start each case on a new device.
class SoftDeviceTest : public ::testing::Test {
 protected:
  void MakeDevice(std::uint32_t width, std::uint32_t height) {
    harness = std::make_unique<tools::Harness>(tools::Harness::DeviceOnly{width, height});
    device = harness->device();
    soft = &harness->soft_device();
    // With culling off either winding is drawn, and with lighting off an untextured quad comes out
    // white.
    device->SetRenderState(platform::D3DRS_CULLMODE, platform::D3DCULL_NONE);
    device->SetRenderState(platform::D3DRS_LIGHTING, 0);
    device->SetVertexShader(scene::kMeshVertexFormat);
  }
  // Draws screen-space quads given in clip coordinates (identity transforms): each quad is
  // four vertices, two triangles (0, 1, 2) and (2, 1, 3), indices counting from 1.
  void DrawQuads(const std::vector<MeshVertex>& vertices,
                 const Handle<platform::Direct3DTexture8>& texture = {}) {
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(MeshVertex));
    auto vb = device->CreateVertexBuffer(bytes, 0, scene::kMeshVertexFormat, 0);
    // A failed ASSERT_EQ returns from this helper only; the calling test carries on without the
    // draw.
    ASSERT_EQ(platform::FillVertexBuffer(vb, 0, bytes, 0, vertices.data()), platform::D3D_OK);
    std::vector<std::uint16_t> indices;
    for (std::uint16_t q = 0; q < vertices.size() / 4; ++q) {
      // The second quad gets 5, 6, 7, 7, 6, 8. Sixteen-bit indices hold up to 16383 quads.
      for (int k : {1, 2, 3, 3, 2, 4}) indices.push_back(static_cast<std::uint16_t>(q * 4 + k));
    }
    const auto index_bytes = static_cast<std::uint32_t>(indices.size() * 2);
    auto ib = device->CreateIndexBuffer(index_bytes, 0, platform::D3DFMT_INDEX16, 0);
    ASSERT_EQ(platform::FillIndexBuffer(ib, 0, index_bytes, 0, indices.data()), platform::D3D_OK);
    // Set even when empty, so a texture from an earlier call does not carry over.
    device->SetTexture(0, texture);
    device->SetStreamSource(0, vb, sizeof(MeshVertex));
    // The base of -1 cancels the one-based indices: index 1 reads record 0.
    device->SetIndices(ib, -1);
    // Drawing outside a scene fails, and so does beginning one twice, so callers must not have a
    // scene open.
    device->BeginScene();
    device->DrawIndexedPrimitive(platform::D3DPT_TRIANGLELIST, 1,
                                 static_cast<std::uint32_t>(vertices.size()), 0,
                                 static_cast<std::uint32_t>(indices.size() / 3));
    device->EndScene();
  }
  std::uint16_t Pixel(int x, int y) const { return soft->back_buffer()[y * soft->width() + x]; }

  std::unique_ptr<tools::Harness> harness;
  Handle<platform::Direct3DDevice8> device;
  // Points into the harness, which owns the device.
  platform::soft::SoftDevice* soft = nullptr;
};

// A quad over x0 ... x1, y0 ... y1 in clip space at depth z, textured 0 ... 1.
inline std::vector<MeshVertex> Quad(float x0, float y0, float x1, float y1, float z) {
  // Clip y points up while v runs down, so y1 comes first, with v = 0. Both triangles are
  // clockwise on the screen.
  return {{x0, y1, z, 0, 0, 0, 0, 0},
          {x1, y1, z, 0, 0, 0, 1, 0},
          {x0, y0, z, 0, 0, 0, 0, 1},
          {x1, y0, z, 0, 0, 0, 1, 1}};
}

}  // namespace testing_support
