/*
 * Renders a frame by filling the caller's projection matrix, setting it on the device, clearing,
 * drawing the room and then the cube between BeginScene and EndScene, and presenting. Every device
 * step in RenderFrame has its own ResumeNext, so EndScene and Present are still tried after a
 * failed draw. DrawRoom and DrawCube leave their first three binding calls bare: a failure there
 * leaves the method for the wrapper in RenderFrame, and nothing is drawn from wrongly bound
 * buffers.
 */
#include "scene/render.h"

#include "platform/d3dx8.h"
#include "platform/resume_next.h"
#include "scene/mesh_vertex.h"

namespace scene {

using platform::D3DPT_TRIANGLELIST;
using platform::ResumeNext;

namespace {
// Index values start at 1 and base -1 maps them to records 0 ... 23.
constexpr std::int32_t kBaseVertexIndex = -1;
constexpr std::uint32_t kMinIndex = 1;
}  // namespace

void RenderFrame(platform::D3DMATRIX& mat_proj, const FrameObjects& objects) {
  const auto& device = objects.device;
  platform::D3DXMatrixPerspectiveFovLH(mat_proj, objects.field_of_view, objects.aspect, kNearPlane,
                                       kFarPlane);
  ResumeNext([&] { device->SetTransform(platform::D3DTS_PROJECTION, mat_proj); });
  ResumeNext([&] {
    device->Clear(0, nullptr, platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER, kClearColour,
                  1.0f, 0);
  });
  ResumeNext([&] { device->BeginScene(); });
  ResumeNext([&] { DrawRoom(objects); });
  ResumeNext([&] { DrawCube(objects); });
  ResumeNext([&] { device->EndScene(); });
  ResumeNext([&] { device->Present(nullptr, nullptr, 0, nullptr); });
}

void DrawRoom(const FrameObjects& objects) {
  const auto& device = objects.device;
  const auto draw = [&](const IndexedRange& range) {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.min_index, range.vertex_count,
                                 range.start_index, range.triangles);
  };
  device->SetTexture(0, objects.floor_texture);
  device->SetStreamSource(0, objects.room_vb, kMeshVertexStride);
  device->SetIndices(objects.room_ib, kBaseVertexIndex);
  ResumeNext([&] { draw(objects.room_draws.floor); });
  // The room's buffers stay bound, so only the texture changes between the three draws; the
  // ceiling takes the floor's again.
  ResumeNext([&] { device->SetTexture(0, objects.wall_texture); });
  ResumeNext([&] { draw(objects.room_draws.walls); });
  ResumeNext([&] { device->SetTexture(0, objects.floor_texture); });
  ResumeNext([&] { draw(objects.room_draws.ceiling); });
}

void DrawCube(const FrameObjects& objects) {
  const auto& device = objects.device;
  device->SetTexture(0, objects.cube_texture);
  device->SetStreamSource(0, objects.cube_vb, kMeshVertexStride);
  device->SetIndices(objects.cube_ib, kBaseVertexIndex);
  ResumeNext([&] {
    // Indices 1 ... 24 plus base -1 reach records 0 ... 23; 12 triangles use all 36 indices.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kMinIndex, kMeshVertexCount, 0, 12);
  });
}

}  // namespace scene
