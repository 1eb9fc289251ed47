// mesh_vertex.h -- one vertex as the device reads it: position, normal, texture coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8.h"

namespace scene {

// The bytes are the device's layout for the vertex format below, so the offsets are fixed.
struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;  // (0, 0) top-left of the image, (1, 1) bottom-right
};
static_assert(sizeof(MeshVertex) == 32);
static_assert(offsetof(MeshVertex, nx) == 12 && offsetof(MeshVertex, tu) == 24);

inline constexpr std::uint32_t kMeshVertexFormat =
    platform::D3DFVF_XYZ | platform::D3DFVF_NORMAL | platform::D3DFVF_TEX1;  // 0x112
inline constexpr std::uint32_t kMeshVertexStride = sizeof(MeshVertex);

inline constexpr int kMeshVertexCount = 24;  // six faces of four, none shared
inline constexpr int kMeshIndexCount = 36;   // two triangles a face
inline constexpr std::uint32_t kVertexBufferBytes = kMeshVertexCount * kMeshVertexStride;  // 768
inline constexpr std::uint32_t kIndexBufferBytes = kMeshIndexCount * 2;                    // 72

}  // namespace scene
