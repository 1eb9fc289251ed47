// meshes.h -- the two fixed meshes: a cube of edge 2 at the origin and the room around it.
#pragma once

#include <array>

#include "scene/mesh_vertex.h"

namespace scene {

// One row a vertex: x, y, z, nx, ny, nz, tu, tv. Row k is the vertex that index value k + 1
// names: index values count vertices from 1, and every draw binds its index buffer with base
// vertex index -1.
using VertexRow = std::array<int, 8>;

extern const std::array<VertexRow, kMeshVertexCount> kCubeRows;
extern const std::array<int, kMeshIndexCount> kCubeIndexList;
extern const std::array<VertexRow, kMeshVertexCount> kRoomRows;
extern const std::array<int, kMeshIndexCount> kRoomIndexList;

}  // namespace scene
