#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/d3dx8.h"
#include "platform/trig.h"
#include "scene/render.h"

using platform::D3DMATRIX;
using platform::D3DVECTOR;

namespace {

// Row vector times matrix, then the divide by w.
D3DVECTOR Project(const D3DMATRIX& m, D3DVECTOR p) {
  float out[4];
  for (int c = 0; c < 4; ++c)
    out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void ExpectNear(D3DVECTOR got, D3DVECTOR want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

TEST(LookAtLH, MovesTheEyeToTheOriginLookingDownPlusZ) {
  D3DMATRIX view{};
  ASSERT_EQ(platform::D3DXMatrixLookAtLH(view, {1, 2, 3}, {1, 2, 10}, {0, 1, 0}), platform::D3D_OK);
  ExpectNear(Project(view, {1, 2, 3}), {0, 0, 0});
  ExpectNear(Project(view, {2, 2, 4}), {1, 0, 1});  // right and ahead stay right and ahead
}

TEST(LookAtLH, FacingPlusXPutsPlusZOnTheLeft) {
  D3DMATRIX view{};
  ASSERT_EQ(platform::D3DXMatrixLookAtLH(view, {0, 0, 0}, {5, 0, 0}, {0, 1, 0}), platform::D3D_OK);
  ExpectNear(Project(view, {3, 0, 1}), {-1, 0, 3});
  ExpectNear(Project(view, {0, 2, 0}), {0, 2, 0});
}

TEST(LookAtLH, RefusesADegenerateViewAndLeavesTheMatrix) {
  D3DMATRIX view{};
  view.m[0][0] = 7;
  EXPECT_NE(platform::D3DXMatrixLookAtLH(view, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}), platform::D3D_OK);
  EXPECT_NE(platform::D3DXMatrixLookAtLH(view, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}), platform::D3D_OK);
  EXPECT_EQ(view.m[0][0], 7);
}

TEST(PerspectiveFovLH, MapsTheNearAndFarPlanesToZeroAndOne) {
  D3DMATRIX proj{};
  ASSERT_EQ(platform::D3DXMatrixPerspectiveFovLH(proj, 3.14159265f / 2, 2.0f, 1.0f, 2.0f),
            platform::D3D_OK);
  ExpectNear(Project(proj, {0, 0, 1}), {0, 0, 0});
  ExpectNear(Project(proj, {0, 0, 2}), {0, 0, 1});
  // With a 90 degree field of view the top edge is at y = z; the sides at x = z * aspect.
  ExpectNear(Project(proj, {3, 1.5f, 1.5f}), {1, 1, 2.0f / 3.0f});
}

// The projection's scale is the same float on every target and C library: the pictures follow
// from it bit for bit. Windows' tanf of the half field of view is two units in the last place
// away from glibc's, whose value the golden pictures hold.
TEST(PerspectiveFovLH, TheFieldOfViewScalesAlikeEverywhere) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(platform::Tangent(scene::kFieldOfView / 2)), 0x3f13cd3bu);
  D3DMATRIX proj{};
  ASSERT_EQ(
      platform::D3DXMatrixPerspectiveFovLH(proj, scene::kFieldOfView, 4.0f / 3.0f, 0.1f, 500.0f),
      platform::D3D_OK);
  EXPECT_EQ(proj.m[1][1], 1.0f / std::bit_cast<float>(0x3f13cd3bu));
  // Beyond the polynomial's range, and below zero, the tangent still holds.
  for (const float x : {0.7f, 1.2f, -0.5f, -1.0f})
    EXPECT_NEAR(platform::Tangent(x), std::tan(x), 2e-7f * std::fabs(std::tan(x))) << x;
}
