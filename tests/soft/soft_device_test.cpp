// The software device drawing into small capture targets: coverage, depth, orientation,
// clipping and the checks that keep a bad call from touching memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/form1.h"
#include "platform/soft/rasterizer.h"
#include "soft_fixture.h"
#include "tools/camera_pose.h"

namespace {

using namespace testing_support;
using platform::FailureStatus;

TEST_F(SoftDeviceTest, ClearLeavesPureBlueWhereNothingIsDrawn) {
  MakeDevice(8, 6);
  device->Clear(0, nullptr, platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER, 0xFF, 1.0f, 0);
  DrawQuads(Quad(-1, -1, 0, 0, 0.5f));  // the bottom-left quarter
  EXPECT_EQ(Pixel(7, 0), kBlue565);
  EXPECT_EQ(Pixel(0, 5), 0xFFFF);  // untextured and unlit: white
  device->Present(nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(harness->capture().presented(), 1);
  EXPECT_EQ(harness->capture().last().At(7, 0), kBlue565);
  EXPECT_TRUE(std::all_of(soft->depth_buffer().begin(), soft->depth_buffer().begin() + 4,
                          [](std::uint16_t d) { return d == 0xFFFF; }));
}

TEST_F(SoftDeviceTest, TheNearerSurfaceWinsWhateverTheOrder) {
  const auto red = QuadrantTexture(0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000);
  const auto green = QuadrantTexture(0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00);
  for (bool near_first : {true, false}) {
    MakeDevice(16, 16);
    device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
    if (near_first) DrawQuads(Quad(-1, -1, 1, 1, 0.25f), green);
    DrawQuads(Quad(-0.5f, -0.5f, 1, 1, 0.75f), red);
    if (!near_first) DrawQuads(Quad(-1, -1, 1, 1, 0.25f), green);
    EXPECT_EQ(Pixel(12, 4), 0x07E0) << "near first: " << near_first;
  }
}

// The rasterizer's own tests cover the fill rule; here, that the device hands it every
// triangle of a draw once, through the indices and the transforms.
TEST_F(SoftDeviceTest, TwoTrianglesOverTheTargetCoverEachPixelOnce) {
  MakeDevice(64, 48);
  soft->CountCoverage();
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f));
  DrawQuads(Quad(-1, -1, 0, 0, 0.5f));  // the bottom-left quarter once more
  const auto& coverage = soft->coverage();
  ASSERT_EQ(coverage.size(), 64u * 48u);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(coverage[y * 64 + x], x < 32 && y >= 24 ? 2 : 1) << x << "," << y;
    }
  }
}

// Render states as the rasterizer sees them: a near white quad, then a far one drawn over it
// textured with grey, under each change from the test fixture's states.
TEST_F(SoftDeviceTest, RenderStatesReachTheRasterizer) {
  struct Case {
    const char* name;
    std::function<void(platform::Direct3DDevice8&)> set;
    std::uint16_t want;
  };
  const std::uint16_t grey = To565(0x808080);
  const Case cases[] = {
      {"depth test on: the near quad stays", [](auto&) {}, 0xFFFF},
      {"depth test off: the far quad is drawn over",
       [](auto& d) { d.SetRenderState(platform::D3DRS_ZENABLE, 0); }, grey},
      // Both quads are clockwise on the screen, the winding the device's default keeps.
      {"culling counter-clockwise keeps them",
       [](auto& d) { d.SetRenderState(platform::D3DRS_CULLMODE, 3); }, 0xFFFF},
      {"culling clockwise drops them",
       [](auto& d) { d.SetRenderState(platform::D3DRS_CULLMODE, 2); }, kBlue565},
      // Lit: the material's ambient (1, 0.5, 1) times the ambient state's half grey, so the
      // near quad is (0.5, 0.25, 0.5) in 5, 6 and 5 bits.
      {"lighting modulates by the ambient term",
       [](auto& d) {
         platform::D3DMATERIAL8 material{};
         material.Ambient = {1.0f, 0.5f, 1.0f, 1.0f};
         d.SetMaterial(material);
         d.SetRenderState(platform::D3DRS_AMBIENT, 0x808080);
         d.SetRenderState(platform::D3DRS_LIGHTING, 1);
       },
       static_cast<std::uint16_t>(16 << 11 | 16 << 5 | 16)},
  };
  const auto texture = QuadrantTexture(0x808080, 0x808080, 0x808080, 0x808080);
  for (const Case& c : cases) {
    MakeDevice(8, 8);
    device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
    c.set(*device);
    DrawQuads(Quad(-1, -1, 1, 1, 0.25f));
    DrawQuads(Quad(-1, -1, 1, 1, 0.75f), texture);
    EXPECT_EQ(Pixel(3, 3), c.want) << c.name;
  }
}

TEST_F(SoftDeviceTest, BaseVertexMinusOneMakesIndexOneTheFirstRecord) {
  MakeDevice(8, 8);
  device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f));  // indices 1 ... 4 over records 0 ... 3
  EXPECT_EQ(Pixel(0, 0), 0xFFFF);
  EXPECT_EQ(Pixel(7, 7), 0xFFFF);
}

TEST_F(SoftDeviceTest, TexturesAreNeitherFlippedNorMirrored) {
  MakeDevice(32, 32);
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f), QuadrantTexture(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF));
  EXPECT_EQ(Pixel(4, 4), To565(0xFF0000));
  EXPECT_EQ(Pixel(27, 4), To565(0x00FF00));
  EXPECT_EQ(Pixel(4, 27), To565(0x0000FF));
  EXPECT_EQ(Pixel(27, 27), To565(0xFFFFFF));
}

TEST_F(SoftDeviceTest, TheVectorSpansDrawWhatTheScalarReferenceDraws) {
  if (!platform::soft::VectorSpansAvailable()) GTEST_SKIP() << "no AVX2 on this machine";
  const auto texture = QuadrantTexture(0xFF8040, 0x2080FF, 0x40FF20, 0x808080);
  std::vector<std::uint16_t> pictures[2];
  for (bool vector : {false, true}) {
    platform::soft::SetVectorSpansEnabled(vector);
    MakeDevice(61, 47);
    device->SetTextureStageState(0, platform::D3DTSS_MAGFILTER, platform::D3DTEXF_LINEAR);
    device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
    // A receding quad: perspective, filtering and depth all vary along every row.
    std::vector<MeshVertex> quad = {{-3, 2, 0.2f, 0, 0, 0, 0, 0},
                                    {3, 2, 0.9f, 0, 0, 0, 3, 0},
                                    {-3, -2, 0.2f, 0, 0, 0, 0, 2},
                                    {3, -2, 0.9f, 0, 0, 0, 3, 2}};
    for (auto& v : quad) v.z = v.z;  // w comes from the projection below
    platform::D3DMATRIX proj{};
    platform::D3DXMatrixPerspectiveFovLH(proj, 1.0f, 61.0f / 47.0f, 0.1f, 100.0f);
    platform::D3DMATRIX world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0.8f, 0, 4, 0}, {0, 0, 1, 1}}};
    device->SetTransform(platform::D3DTS_PROJECTION, proj);
    device->SetTransform(platform::D3DTS_WORLD, world);
    DrawQuads(quad, texture);
    pictures[vector] = soft->back_buffer();
  }
  platform::soft::SetVectorSpansEnabled(true);
  EXPECT_EQ(pictures[0], pictures[1]);
}

// Every bad argument is a failure status, and nothing is drawn or written.
struct BadCall {
  const char* name;
  std::function<void(platform::Direct3DDevice8&, const Handle<platform::Direct3DVertexBuffer8>&,
                     const Handle<platform::Direct3DIndexBuffer8>&)>
      call;
};
void PrintTo(const BadCall& c, std::ostream* os) {
  *os << c.name;
}

class BadCalls : public SoftDeviceTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadCalls, FailWithoutTouchingAnything) {
  MakeDevice(8, 8);
  device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
  const auto quad = Quad(-1, -1, 1, 1, 0.5f);
  auto vb = device->CreateVertexBuffer(4 * 32, 0, scene::kMeshVertexFormat, 0);
  platform::FillVertexBuffer(vb, 0, 128, 0, quad.data());
  const std::uint16_t indices[] = {1, 2, 3, 3, 2, 4};
  auto ib = device->CreateIndexBuffer(12, 0, platform::D3DFMT_INDEX16, 0);
  platform::FillIndexBuffer(ib, 0, 12, 0, indices);
  device->SetStreamSource(0, vb, 32);
  device->SetIndices(ib, -1);
  const auto vb_before = dynamic_cast<platform::soft::SoftVertexBuffer&>(*vb).bytes;
  const auto ib_before = dynamic_cast<platform::soft::SoftIndexBuffer&>(*ib).bytes;
  const auto picture_before = soft->back_buffer();
  device->BeginScene();
  EXPECT_THROW(GetParam().call(*device, vb, ib), FailureStatus);
  EXPECT_EQ(soft->back_buffer(), picture_before);
  EXPECT_EQ(dynamic_cast<platform::soft::SoftVertexBuffer&>(*vb).bytes, vb_before);
  EXPECT_EQ(dynamic_cast<platform::soft::SoftIndexBuffer&>(*ib).bytes, ib_before);
}

const std::uint8_t kJunk[256] = {1, 2, 3};

void ExpectFillRefused(platform::HRESULT status) {
  if (status != platform::D3D_OK) throw FailureStatus(status, "fill refused");
}

const BadCall kBadCalls[] = {
    BadCall{"vertex_fill_past_the_end",
            [](auto&, auto& vb, auto&) {
              ExpectFillRefused(platform::FillVertexBuffer(vb, 100, 29, 0, kJunk));
            }},
    BadCall{"vertex_fill_offset_wraps",
            [](auto&, auto& vb, auto&) {
              ExpectFillRefused(platform::FillVertexBuffer(vb, 0xFFFFFFF0u, 32, 0, kJunk));
            }},
    BadCall{"index_fill_past_the_end",
            [](auto&, auto&, auto& ib) {
              ExpectFillRefused(platform::FillIndexBuffer(ib, 2, 11, 0, kJunk));
            }},
    BadCall{"index_range_past_the_end",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 1, 4, 3, 2); }},
    BadCall{"primitive_count_overflows",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 1, 4, 0, 0x60000000u); }},
    BadCall{"vertex_range_past_the_end",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 1, 5, 0, 2); }},
    BadCall{"base_vertex_before_the_start",
            [](auto& d, auto&, auto& ib) {
              d.SetIndices(ib, -2);
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"base_vertex_past_the_end",
            [](auto& d, auto&, auto& ib) {
              d.SetIndices(ib, 0x7FFFFFFF);
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"index_outside_the_vertex_range",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 2, 3, 0, 2); }},
    BadCall{"last_index_outside_the_vertex_range_first_triangle_good",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 1, 3, 0, 2); }},
    BadCall{"no_vertex_buffer",
            [](auto& d, auto&, auto&) {
              d.SetStreamSource(0, {}, 32);
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"no_index_buffer",
            [](auto& d, auto&, auto&) {
              d.SetIndices({}, -1);
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"stride_shorter_than_a_vertex",
            [](auto& d, auto& vb, auto&) {
              d.SetStreamSource(0, vb, 16);
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"outside_the_scene",
            [](auto& d, auto&, auto&) {
              d.EndScene();
              d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
            }},
    BadCall{"unsupported_primitive",
            [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(5, 1, 4, 0, 2); }},
    BadCall{"scene_begun_twice", [](auto& d, auto&, auto&) { d.BeginScene(); }},
};

INSTANTIATE_TEST_SUITE_P(Table, BadCalls, ::testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoftDeviceTest, CreateDeviceRefusesWhatItCannotDoAndSaysWhich) {
  struct Case {
    const char* expected;
    std::function<void(platform::D3DPRESENT_PARAMETERS&, platform::WindowHandle&)> change;
  };
  const Case cases[] = {
      {"windowed", [](auto& p, auto&) { p.Windowed = 1; }},
      {"R5G6B5 only", [](auto& p, auto&) { p.BackBufferFormat = 22; }},
      {"D16 only", [](auto& p, auto&) { p.AutoDepthStencilFormat = 77; }},
      {"no display", [](auto&, auto& window) { window = 0; }},
      {"no display", [](auto&, auto& window) { window = 99; }},
      {"not supported", [](auto& p, auto&) { p.BackBufferWidth = 100000; }},
  };
  tools::Harness harness(tools::Harness::DeviceOnly{8, 8});
  const auto d3d = harness.system().CreateDirectX8()->Direct3DCreate();
  for (const Case& c : cases) {
    auto params = Params(8, 8);
    platform::WindowHandle window = harness.system().hWnd();
    c.change(params, window);
    try {
      d3d->CreateDevice(0, 1, window, platform::D3DCREATE_SOFTWARE_VERTEXPROCESSING, params);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const FailureStatus& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// The program's own scene through Init and the render step, on the headless platform.
class SceneTest : public ::testing::Test {
 protected:
  SceneTest() { harness.Init(); }
  const platform::soft::Frame& RenderFrom(float x, float y, float z, float yaw, float pitch) {
    return harness.Render({"", x, y, z, yaw, pitch});
  }
  tools::Harness harness{WALKTHROUGH_MEDIA_DIR};
  app::Form1& form = harness.form();
};

TEST_F(SceneTest, EachSideOfTheCubeReadsUprightAndUnmirroredFromOutside) {
  form.Texture1 = QuadrantTexture(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00);
  struct Side {
    float x, z, yaw;
  };
  for (const Side& side : {Side{0, -4, 90}, Side{4, 0, 180}, Side{0, 4, 270}, Side{-4, 0, 0}}) {
    const auto& frame = RenderFrom(side.x, 0, side.z, side.yaw, 0);
    EXPECT_EQ(frame.At(320, 220), To565(0xFF0000)) << "top-left, yaw " << side.yaw;
    EXPECT_EQ(frame.At(480, 220), To565(0x00FF00)) << "top-right, yaw " << side.yaw;
    EXPECT_EQ(frame.At(320, 380), To565(0x0000FF)) << "bottom-left, yaw " << side.yaw;
    EXPECT_EQ(frame.At(480, 380), To565(0xFFFF00)) << "bottom-right, yaw " << side.yaw;
  }
}

// The near plane lies 0.1 ahead of the eye; an eye a few hundredths beyond it from a wall has
// the wall's triangles crossing the plane and clipped.
TEST_F(SceneTest, AnEyeCloseToAWallOrTheCubeSeesThatSurfaceWhole) {
  // Stucco's palette is warm grey, lighter than any floor tile's blue channel.
  auto only_stucco = [](const platform::soft::Frame& frame) {
    return std::all_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint16_t c) {
      return (c & 31) >= 10 && (c >> 11) >= 12 && c != kBlue565;
    });
  };
  EXPECT_TRUE(only_stucco(RenderFrom(19.88f, 1.3f, 0, 0, 0))) << "the wall at x = +20";
  EXPECT_TRUE(only_stucco(RenderFrom(0, 1.3f, -19.87f, 270, 0))) << "the wall at z = -20";
  for (const float yaw : {15.0f, 30.0f, 330.0f}) {  // obliquely: the wall, floor and ceiling
    const auto& frame = RenderFrom(19.85f, 1.3f, 3, yaw, 0);
    EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kBlue565), 0) << yaw;
  }
  form.Texture1 = QuadrantTexture(0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000);
  const auto& frame = RenderFrom(0, 0, -1.12f, 90, 0);
  EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint16_t c) {
    return c == To565(0xFF0000);
  })) << "the cube's face at z = -1";
}

TEST_F(SceneTest, WhatIsNearerThanTheNearPlaneIsClippedAway) {
  // 0.03 from the wall, looking at it: the wall is cut off whole, and outside the room there
  // is nothing, so the frame is the clear colour; no stray triangle from behind the eye.
  const auto& frame = RenderFrom(19.97f, 1.3f, 0, 0, 0);
  EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kBlue565),
            static_cast<long>(frame.pixels.size()));
}

TEST(SceneThreads, BandsOnManyThreadsDrawWhatOneThreadDraws) {
  std::vector<std::uint16_t> pictures[2];
  const int thread_counts[2] = {1, 7};  // seven bands: none of them divides 600 rows evenly
  for (int i = 0; i < 2; ++i) {
    tools::Harness harness(WALKTHROUGH_MEDIA_DIR, thread_counts[i]);
    harness.Init();
    harness.Render(tools::kBenchmarkPoses[1]);  // the corner, looking across the room
    // A second frame over the first: the clear is ordered before the draws.
    pictures[i] = harness.Render(tools::kBenchmarkPoses[1]).pixels;
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(SceneTest, TheStartFrameShowsWallFloorAndCeilingWithNoGaps) {
  const auto& frame = RenderFrom(1, 1.3f, 0, 90, 0);
  EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kBlue565), 0);
}

}  // namespace
