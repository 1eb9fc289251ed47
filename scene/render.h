// render.h -- the render step of one frame: projection, clear, room, cube, present.
#pragma once

#include "platform/d3d8.h"

namespace scene {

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
};

inline constexpr float kFieldOfView = static_cast<float>(3.14159265358979 / 3.0);
// The back buffer's width over its height; its inverse, 0.75, would stretch the picture 1.78
// times across the screen and flatten the cube into a box.
inline constexpr float kAspect = 800.0f / 600.0f;
inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 10000.0f;
inline constexpr platform::D3DCOLOR kClearColour = 0x000000FF;  // pure blue

// Each statement runs in the ignore-and-continue mode: a failure skips that statement only.
void RenderFrame(platform::D3DMATRIX& mat_proj, const FrameObjects& objects);
// The binding calls end the method when one fails; after them a failing statement is skipped.
void DrawRoom(const FrameObjects& objects);
void DrawCube(const FrameObjects& objects);

}  // namespace scene
