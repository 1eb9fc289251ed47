// room_grid.h -- the room with each face cut into a grid of cells: the same surfaces and
// texturing in more triangles, for measuring how a frame's cost grows with them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/mesh_vertex.h"
#include "scene/render.h"

namespace tools {

struct RoomGrid {
  std::vector<scene::MeshVertex> vertices;  // floor, the four walls, ceiling
  std::vector<std::uint16_t> indices;       // values from 1, as the room's
  scene::RoomDraws draws;                   // each over its own faces' vertices
};

// Cells a side at most: the vertices, 6 (cells + 1)^2, stay within 16-bit index values.
inline constexpr int kMaxRoomCells = 103;

// The scene's triangles with the room cut `cells` a side: the room's and the cube's 12.
inline long SceneTriangles(int cells) {
  return 12L * cells * cells + 12;
}

// The cells a side whose scene comes nearest `triangles` (at least 1, at most kMaxRoomCells).
int RoomCellsFor(long triangles);

// `room` is the program's room: six faces of four vertices, each in order around its face
// (floor, four walls, ceiling). Each face becomes cells x cells quads, every vertex the
// bilinear blend of the face's corners in position, normal and texture coordinates.
RoomGrid CutRoom(std::span<const scene::MeshVertex, scene::kMeshVertexCount> room, int cells);

}  // namespace tools
