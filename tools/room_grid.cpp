/*
 * Turns a wanted triangle count into a grid size and cuts the room's six faces to that size. Each
 * face gets its own vertices, blended from its four corners, and then its indices. Faces are
 * appended in input order, and the draw ranges at the end depend on that order.
 */
#include "tools/room_grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tools {

namespace {

scene::MeshVertex Blend(const scene::MeshVertex* corner, float s, float t) {
  // Corners run around the face, so corner 2 is at s = t = 1; the weights sum to 1.
  const float w[4] = {(1 - s) * (1 - t), s * (1 - t), s * t, (1 - s) * t};
  scene::MeshVertex out{};
  float* const fields[] = {&out.x, &out.y, &out.z, &out.nx, &out.ny, &out.nz, &out.tu, &out.tv};
  for (int k = 0; k < 4; ++k) {
    const scene::MeshVertex& c = corner[k];
    const float values[] = {c.x, c.y, c.z, c.nx, c.ny, c.nz, c.tu, c.tv};
    for (int f = 0; f < 8; ++f) *fields[f] += w[k] * values[f];
  }
  return out;
}

}  // namespace

int RoomCellsFor(long triangles) {
  const double exact = std::sqrt(std::max(0.0, (static_cast<double>(triangles) - 12) / 12));
  // Counts below 24 still give one cell. For 100, the root 2.7 truncates to 2, then 120 triangles
  // beat 60, giving 3; a tie keeps the smaller grid.
  int cells = std::clamp(static_cast<int>(exact), 1, kMaxRoomCells);
  if (cells < kMaxRoomCells && std::labs(SceneTriangles(cells + 1) - triangles) <
                                   std::labs(SceneTriangles(cells) - triangles))
    ++cells;
  return cells;
}

RoomGrid CutRoom(std::span<const scene::MeshVertex, scene::kMeshVertexCount> room, int cells) {
  if (cells < 1 || cells > kMaxRoomCells) throw std::out_of_range("room cells out of range");
  const int side = cells + 1;
  const auto face_vertices = static_cast<std::uint32_t>(side * side);
  const auto face_triangles = static_cast<std::uint32_t>(2 * cells * cells);
  RoomGrid grid;
  for (int face = 0; face < 6; ++face) {
    // Taken before this face's vertices are added, plus 1 because index values start at 1.
    const auto first = static_cast<std::uint32_t>(grid.vertices.size()) + 1;  // index value
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i)
        grid.vertices.push_back(
            Blend(&room[4 * face], static_cast<float>(i) / cells, static_cast<float>(j) / cells));
    for (int j = 0; j < cells; ++j) {
      for (int i = 0; i < cells; ++i) {
        const auto at = [&](int di, int dj) {
          return static_cast<std::uint16_t>(first + (j + dj) * side + i + di);
        };
        // Both triangles share the diagonal and keep the corners' winding.
        grid.indices.insert(grid.indices.end(),
                            {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)});
      }
    }
  }
  // Faces 0, 1 to 4 and 5, as the program's room draws them.
  grid.draws.floor = {1, face_vertices, 0, face_triangles};
  // With 2 cells a face has 9 vertices and 8 triangles, so walls start at index value 10 and index
  // position 24.
  grid.draws.walls = {1 + face_vertices, 4 * face_vertices, 3 * face_triangles, 4 * face_triangles};
  grid.draws.ceiling = {1 + 5 * face_vertices, face_vertices, 15 * face_triangles, face_triangles};
  return grid;
}

}  // namespace tools
