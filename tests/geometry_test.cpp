/*
 * Checks the cube and room geometry at two levels. The Geometry tests drive a form, whose Make
 * methods produce vertices and index arrays and whose Init carries the arrays into buffers that
 * the fakes expose as bytes. The Meshes tests need no form: they check the constant scene tables
 * for which vertices a face uses, where it lies and how its texture is turned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "fake_form.h"
#include "scene/meshes.h"

using platform::fake::FakeIndexBuffer;
using platform::fake::FakeVertexBuffer;

namespace {

using Geometry = testing_support::FakeForm;

TEST_F(Geometry, MakeVertexKeepsTheFieldOrderOfTheDeviceLayout) {
  const scene::MeshVertex v = form.MakeVertex(1, -1, 1, 0, 0, 1, 0, 1);
  float floats[8];
  std::memcpy(floats, &v, sizeof floats);
  const float expected[8] = {1, -1, 1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(floats[i], expected[i]) << i;
}

TEST_F(Geometry, BuffersHoldTheBytesOfTheirArraysAfterSetUp) {
  form.Init();
  const auto& cube_vb = dynamic_cast<FakeVertexBuffer&>(*form.CubeVB).bytes;
  const auto& room_vb = dynamic_cast<FakeVertexBuffer&>(*form.RoomVB).bytes;
  const auto& cube_ib = dynamic_cast<FakeIndexBuffer&>(*form.CubeIB).bytes;
  const auto& room_ib = dynamic_cast<FakeIndexBuffer&>(*form.RoomIB).bytes;
  // 24 vertices of 32 bytes make 768, and 36 indices of 2 bytes make 72.
  ASSERT_EQ(cube_vb.size(), 768u);
  ASSERT_EQ(cube_ib.size(), 72u);
  EXPECT_EQ(std::memcmp(cube_vb.data(), form.CubeVertices.data(), 768), 0);
  EXPECT_EQ(std::memcmp(room_vb.data(), form.RoomVertices.data(), 768), 0);
  EXPECT_EQ(std::memcmp(cube_ib.data(), form.CubeIndices.data(), 72), 0);
  EXPECT_EQ(std::memcmp(room_ib.data(), form.RoomIndices.data(), 72), 0);
  // Little-endian 16-bit indices that count from 1.
  EXPECT_EQ(cube_ib[0], 1);
  EXPECT_EQ(cube_ib[1], 0);
  // Byte 70 is the low byte of the last index, at 35 x 2, and 24 is the last vertex when counting
  // from 1.
  EXPECT_EQ(cube_ib[70], 24);
  EXPECT_EQ(room_ib[0], 2);
  // The 24th cube record is the last row of its table.
  scene::MeshVertex last;
  std::memcpy(&last, cube_vb.data() + 736, 32);
  EXPECT_EQ(last.x, 1);
  EXPECT_EQ(last.y, -1);
  EXPECT_EQ(last.tv, 1);
}

TEST_F(Geometry, IndexListsLongerThanTheirArrayRaiseAfterCopyingWhatFits) {
  // One entry more than the 36 slots: the first 36 are stored before the 37th raises, so slot 35
  // already holds 5.
  std::vector<int> too_long(37, 5);
  EXPECT_THROW(form.MakeIndices(too_long), platform::OutOfRangeError);
  EXPECT_EQ(form.CubeIndices[35], 5);
  const std::vector<int> shorter = {7, 8};
  form.MakeIndices2(shorter);
  EXPECT_EQ(form.RoomIndices[1], 8);
  EXPECT_EQ(form.RoomIndices[2], 0);  // beyond the list: as it was
  // 40000 is above 32767, the largest signed 16-bit value, so it raises instead of wrapping to a
  // negative index.
  const std::vector<int> too_big = {1, 40000};
  EXPECT_THROW(form.MakeIndices(too_big), platform::OverflowError);
}

// Every face is the four vertices 4f+1 ... 4f+4, used by its own two triangles only.
void ExpectFacesUseTheirOwnVertices(const std::array<int, 36>& list) {
  std::set<int> used;
  for (int entry = 0; entry < 36; ++entry) {
    const int value = list[entry];
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 24);
    // Integer division turns both sides into a face number: vertex 24 gives 23 / 4 = 5 and entry
    // 35 gives 35 / 6 = 5.
    EXPECT_EQ((value - 1) / 4, entry / 6) << "entry " << entry;
    used.insert(value);
  }
  EXPECT_EQ(used.size(), 24u);
}

TEST(Meshes, EveryFaceUsesItsOwnFourVertices) {
  ExpectFacesUseTheirOwnVertices(scene::kCubeIndexList);
  ExpectFacesUseTheirOwnVertices(scene::kRoomIndexList);
}

TEST(Meshes, CubeIsClosedWithOneFacePerPlaneAndInsideTheRoom) {
  std::set<std::pair<int, int>> planes;  // (axis, side)
  for (int face = 0; face < 6; ++face) {
    const scene::VertexRow& first = scene::kCubeRows[face * 4];
    // Columns 0 to 2 are the position and 3 to 5 the normal, whose first nonzero component picks
    // the axis. A normal of (0, 0, 1) gives axis 2 and side 1, so all four corners must have z =
    // 1.
    const int axis = first[3] != 0 ? 0 : first[4] != 0 ? 1 : 2;
    const int side = first[3 + axis];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(scene::kCubeRows[face * 4 + k][axis], side);
    planes.insert({axis, side});
  }
  EXPECT_EQ(planes.size(), 6u);
  for (const scene::VertexRow& row : scene::kRoomRows) {
    EXPECT_EQ(std::abs(row[0]), 20);
    EXPECT_EQ(std::abs(row[2]), 20);
    EXPECT_TRUE(row[1] == -5 || row[1] == 10);
  }
}

TEST(Meshes, SideFacesOfTheCubeReadUprightFromOutside) {
  // Seen from outside along the inward normal, u grows to the viewer's right and v downwards.
  for (int face = 0; face < 4; ++face) {
    const scene::VertexRow& a = scene::kCubeRows[face * 4];      // (0, 0)
    const scene::VertexRow& b = scene::kCubeRows[face * 4 + 1];  // (1, 0)
    const scene::VertexRow& c = scene::kCubeRows[face * 4 + 2];  // (0, 1)
    const int nx = a[3], nz = a[5];
    // Looking along -n with y up, the viewer's right is up x forward = (-nz, 0, nx).
    const int right_x = -nz, right_z = nx;
    // A positive dot product means that b lies to the right of a. For a normal of (0, 0, 1) right
    // is (-1, 0, 0), so b needs the smaller x.
    EXPECT_GT((b[0] - a[0]) * right_x + (b[2] - a[2]) * right_z, 0) << "face " << face;
    EXPECT_LT(c[1] - a[1], 0) << "face " << face;
  }
}

}  // namespace
