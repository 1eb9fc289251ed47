// render.h -- the render step of one frame: projection, clear, room, cube, present.
#pragma once

#include <cstdint>

#include "platform/d3d8.h"
#include "scene/mesh_vertex.h"

namespace scene {

// One indexed draw of triangles: the index values it may use (vertex_count of them from
// min_index) and its triangles from start_index.
struct IndexedRange {
  std::uint32_t min_index, vertex_count, start_index, triangles;
};

// The room's draws by texture. The program's room is six faces of two triangles, each draw
// over all 24 records; the benchmark draws finer rooms the same way.
struct RoomDraws {
  IndexedRange floor, walls, ceiling;
};
inline constexpr RoomDraws kRoomDraws = {
    {1, kMeshVertexCount, 0, 2}, {1, kMeshVertexCount, 6, 8}, {1, kMeshVertexCount, 30, 2}};

// The objects a frame draws with, as the window holds them; any may be empty.
struct FrameObjects {
  const platform::Handle<platform::Direct3DDevice8>& device;
  const platform::Handle<platform::Direct3DTexture8>& cube_texture;   // "UVMAP.bmp"
  const platform::Handle<platform::Direct3DTexture8>& floor_texture;  // floor and ceiling
  const platform::Handle<platform::Direct3DTexture8>& wall_texture;   // "stucco8.bmp"
  const platform::Handle<platform::Direct3DVertexBuffer8>& cube_vb;
  const platform::Handle<platform::Direct3DVertexBuffer8>& room_vb;
  const platform::Handle<platform::Direct3DIndexBuffer8>& cube_ib;
  const platform::Handle<platform::Direct3DIndexBuffer8>& room_ib;
  const RoomDraws& room_draws;
  float aspect;         // the back buffer's width over its height
  float field_of_view;  // vertical, in radians
};

// The vertical field of view; 180 / 60 is exact, so the default is the float of pi / 3.
inline constexpr double kFieldOfViewDegrees = 60;
constexpr float FieldOfViewRadians(double degrees) {
  return static_cast<float>(3.14159265358979 / (180.0 / degrees));
}
inline constexpr float kFieldOfView = FieldOfViewRadians(kFieldOfViewDegrees);
inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 10000.0f;
inline constexpr platform::D3DCOLOR kClearColour = 0x000000FF;  // pure blue

// Each statement runs in the ignore-and-continue mode: a failure skips that statement only.
void RenderFrame(platform::D3DMATRIX& mat_proj, const FrameObjects& objects);
// The binding calls end the method when one fails; after them a failing statement is skipped.
void DrawRoom(const FrameObjects& objects);
void DrawCube(const FrameObjects& objects);

}  // namespace scene
