// The software device drawing into small capture targets: coverage, depth, orientation,
// clipping and the checks that keep a bad call from touching memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/form1.h"
#include "camera/module1.h"
#include "platform/headless/headless_system.h"
#include "platform/soft/rasterizer.h"
#include "soft_fixture.h"
#include "tools/camera_pose.h"

namespace {

using namespace testing_support;
using platform::FailureStatus;

// Clip space here runs from -1 to 1 with y up, while pixel rows count down from the top. On an 8
// by 6 target the quad therefore covers columns 0 to 3 of rows 3 to 5, which leaves (7, 0) to the
// clear and puts (0, 5) inside the quad.
TEST_F(SoftDeviceTest, ClearLeavesPureBlueWhereNothingIsDrawn) {
  MakeDevice(8, 6);
  // The clear colour carries blue in its low byte, so 0xFF becomes 0x001F in 5-6-5. Depth 1.0 is
  // stored as 0xFFFF, the value the last check looks for.
  device->Clear(0, nullptr, platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER, 0xFF, 1.0f, 0);
  DrawQuads(Quad(-1, -1, 0, 0, 0.5f));  // the bottom-left quarter
  EXPECT_EQ(Pixel(7, 0), kBlue565);
  EXPECT_EQ(Pixel(0, 5), 0xFFFF);  // untextured and unlit: white
  device->Present(nullptr, nullptr, 0, nullptr);
  // An ASSERT, because last() is only worth reading once a frame has been presented.
  ASSERT_EQ(target.presented(), 1);
  EXPECT_EQ(target.last().At(7, 0), kBlue565);
  // The first four depths belong to the top row, above the quad, so they must still hold the
  // cleared value.
  EXPECT_TRUE(std::all_of(soft->depth_buffer().begin(), soft->depth_buffer().begin() + 4,
                          [](std::uint16_t d) { return d == 0xFFFF; }));
}

TEST_F(SoftDeviceTest, TheNearerSurfaceWinsWhateverTheOrder) {
  const auto red = QuadrantTexture(0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000);
  const auto green = QuadrantTexture(0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00);
  // A fresh device for each order keeps the depth and colour of one pass out of the other. If the
  // last draw simply won, the near-first pass would show red.
  for (bool near_first : {true, false}) {
    MakeDevice(16, 16);
    device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
    if (near_first) DrawQuads(Quad(-1, -1, 1, 1, 0.25f), green);
    DrawQuads(Quad(-0.5f, -0.5f, 1, 1, 0.75f), red);
    if (!near_first) DrawQuads(Quad(-1, -1, 1, 1, 0.25f), green);
    // The centre of pixel (12, 4) lies at about (0.56, 0.44) in clip space, inside both quads.
    // 0x07E0 is full green, the colour of the quad at depth 0.25.
    EXPECT_EQ(Pixel(12, 4), 0x07E0) << "near first: " << near_first;
  }
}

TEST_F(SoftDeviceTest, SharedEdgesLeaveNeitherCracksNorDoubleHits) {
  MakeDevice(64, 48);
  std::vector<std::uint16_t> coverage;
  // The device counts into this vector how often each pixel is hit: 0 marks a crack, 2 a pixel
  // claimed by both triangles along an edge. The device keeps the pointer, so the vector has to
  // outlive the draws.
  soft->set_coverage(&coverage);
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f));  // the whole target in two triangles
  EXPECT_TRUE(
      std::all_of(coverage.begin(), coverage.end(), [](std::uint16_t c) { return c == 1; }));

  // A fan of odd slivers around an inner point, sharing every edge: still exactly once.
  std::fill(coverage.begin(), coverage.end(), 0);
  // The ring runs along the border of the target, so the fan fills it exactly. The uneven
  // fractions give edges of many slopes rather than tidy diagonals.
  const float ring[][2] = {{-1, -1}, {0.13f, -1}, {1, -1}, {1, 0.37f},
                           {1, 1},   {-0.21f, 1}, {-1, 1}, {-1, -0.05f}};
  // The inner point goes in first as record 0 and the eight ring points follow as records 1 to 8,
  // which makes 9 * 32 = 288 bytes.
  std::vector<MeshVertex> fan = {{0.071f, -0.033f, 0.5f, 0, 0, 0, 0, 0}};
  for (const auto& p : ring) fan.push_back({p[0], p[1], 0.5f, 0, 0, 0, 0, 0});
  auto vb = device->CreateVertexBuffer(static_cast<std::uint32_t>(fan.size() * 32), 0,
                                       scene::kMeshVertexFormat, 0);
  platform::FillVertexBuffer(vb, 0, static_cast<std::uint32_t>(fan.size() * 32), 0, fan.data());
  std::vector<std::uint16_t> indices;
  // With a base vertex of -1, index 1 names the inner point and 2 to 9 name the ring. The modulo
  // closes the fan: i = 7 gives 1, 9, 2.
  for (std::uint16_t i = 0; i < 8; ++i)
    indices.insert(indices.end(), {1, static_cast<std::uint16_t>(2 + i),
                                   static_cast<std::uint16_t>(2 + (i + 1) % 8)});
  auto ib = device->CreateIndexBuffer(static_cast<std::uint32_t>(indices.size() * 2), 0,
                                      platform::D3DFMT_INDEX16, 0);
  platform::FillIndexBuffer(ib, 0, static_cast<std::uint32_t>(indices.size() * 2), 0,
                            indices.data());
  device->SetStreamSource(0, vb, 32);
  device->SetIndices(ib, -1);
  device->BeginScene();
  // The arguments after the type are the lowest index, the number of vertices, the first index and
  // the number of triangles. Indices 1 to 9 are used, and 8 triangles read all 24 indices.
  device->DrawIndexedPrimitive(platform::D3DPT_TRIANGLELIST, 1, 9, 0, 8);
  device->EndScene();
  EXPECT_TRUE(
      std::all_of(coverage.begin(), coverage.end(), [](std::uint16_t c) { return c == 1; }));
}

TEST_F(SoftDeviceTest, BaseVertexMinusOneMakesIndexOneTheFirstRecord) {
  MakeDevice(8, 8);
  device->Clear(0, nullptr, 3, 0xFF, 1.0f, 0);
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f));  // indices 1 ... 4 over records 0 ... 3
  // Opposite corners show that the quad is complete. Without the base, indices 1 to 4 would skip
  // record 0 and reach past record 3.
  EXPECT_EQ(Pixel(0, 0), 0xFFFF);
  EXPECT_EQ(Pixel(7, 7), 0xFFFF);
}

TEST_F(SoftDeviceTest, TexturesAreNeitherFlippedNorMirrored) {
  MakeDevice(32, 32);
  // The four colours go to the top-left, top-right, bottom-left and bottom-right quadrants. All
  // four differ, so a mirrored, flipped or rotated picture changes at least two of the checks.
  DrawQuads(Quad(-1, -1, 1, 1, 0.5f), QuadrantTexture(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF));
  // The samples stand well away from the quadrant borders at 16, so the rounding of texture
  // coordinates there cannot decide the result.
  EXPECT_EQ(Pixel(4, 4), To565(0xFF0000));
  EXPECT_EQ(Pixel(27, 4), To565(0x00FF00));
  EXPECT_EQ(Pixel(4, 27), To565(0x0000FF));
  EXPECT_EQ(Pixel(27, 27), To565(0xFFFFFF));
}

TEST_F(SoftDeviceTest, TheVectorSpansDrawWhatTheScalarReferenceDraws) {
  // Without AVX2 there is no vector path to compare with the scalar one, so the test is skipped
  // rather than passed.
  if (!platform::soft::VectorSpansAvailable()) GTEST_SKIP() << "no AVX2 on this machine";
  const auto texture = QuadrantTexture(0xFF8040, 0x2080FF, 0x40FF20, 0x808080);
  std::vector<std::uint16_t> pictures[2];
  for (bool vector : {false, true}) {
    // The switch is a free function rather than a device setting, so it outlasts the device made
    // below and is set again after the loop.
    platform::soft::SetVectorSpansEnabled(vector);
    // Both sides are odd, so a full row cannot be divided into even groups of pixels and the
    // leftover pixels at its end are compared too.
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
    // Vectors are rows, so this maps x to x + 0.8z and z to 4z + 1. The left edge at z = 0.2 moves
    // to depth 1.8 and the right edge at 0.9 to 4.6, which gives the quad its perspective.
    platform::D3DMATRIX world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0.8f, 0, 4, 0}, {0, 0, 1, 1}}};
    device->SetTransform(platform::D3DTS_PROJECTION, proj);
    device->SetTransform(platform::D3DTS_WORLD, world);
    DrawQuads(quad, texture);
    // The bool serves as the index: 0 holds the scalar picture and 1 the vector one.
    pictures[vector] = soft->back_buffer();
  }
  platform::soft::SetVectorSpansEnabled(true);
  // The comparison is exact, so the vector path has to round as the scalar one does; there is no
  // tolerance for a difference of one colour step.
  EXPECT_EQ(pictures[0], pictures[1]);
}

// Every bad argument is a failure status, and nothing is drawn or written.
struct BadCall {
  // This becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  // Receives a device inside an open scene with valid buffers already bound, spoils one thing and
  // must end in a FailureStatus.
  std::function<void(platform::Direct3DDevice8&, const Handle<platform::Direct3DVertexBuffer8>&,
                     const Handle<platform::Direct3DIndexBuffer8>&)>
      call;
};
// GoogleTest finds this overload by argument lookup and prints the name; otherwise it would dump
// the raw bytes of the struct.
void PrintTo(const BadCall& c, std::ostream* os) {
  *os << c.name;
}

class BadCalls : public SoftDeviceTest, public ::testing::WithParamInterface<BadCall> {};

// Everything before the call is valid, and DrawIndexedPrimitive(4, 1, 4, 0, 2) would be the
// matching good draw. A refusal is therefore due to the one thing the case changes.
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
  // Plain auto takes the members by value, so these are snapshots to compare with after the call
  // and not references to the live buffers.
  const auto vb_before = dynamic_cast<platform::soft::SoftVertexBuffer&>(*vb).bytes;
  const auto ib_before = dynamic_cast<platform::soft::SoftIndexBuffer&>(*ib).bytes;
  const auto picture_before = soft->back_buffer();
  // The scene is opened first so that draws are not refused for lack of one. Two cases rely on it:
  // one closes it before drawing, the other begins it again.
  device->BeginScene();
  EXPECT_THROW(GetParam().call(*device, vb, ib), FailureStatus);
  EXPECT_EQ(soft->back_buffer(), picture_before);
  EXPECT_EQ(dynamic_cast<platform::soft::SoftVertexBuffer&>(*vb).bytes, vb_before);
  EXPECT_EQ(dynamic_cast<platform::soft::SoftIndexBuffer&>(*ib).bytes, ib_before);
}

// Longer than the largest fill in the table, 32 bytes, so the source is never the short side and
// only the destination range is at fault.
const std::uint8_t kJunk[256] = {1, 2, 3};

// The fills report failure through a status while the device calls throw. Turning a bad status
// into the same exception lets one EXPECT_THROW serve both; D3D_OK throws nothing and so fails the
// case.
void ExpectFillRefused(platform::HRESULT status) {
  if (status != platform::D3D_OK) throw FailureStatus(status, "fill refused");
}

// Numbers sit just past a limit where they can. Three indices are skipped and six wanted, making 9
// of the 6 there; 3 * 0x60000000 does not fit in 32 bits; five vertices are claimed where four
// records exist; and a range starting at 2 leaves out index 1, which the buffer uses.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCalls,
    ::testing::Values(
        BadCall{"vertex_fill_past_the_end",
                [](auto&, auto& vb, auto&) {
                  // 100 + 29 = 129, one byte more than the 128 in the buffer.
                  ExpectFillRefused(platform::FillVertexBuffer(vb, 100, 29, 0, kJunk));
                }},
        BadCall{"vertex_fill_offset_wraps",
                [](auto&, auto& vb, auto&) {
                  // In 32 bits the sum wraps to 16 and would look like a valid end, so a check on
                  // the plain sum would let this through.
                  ExpectFillRefused(platform::FillVertexBuffer(vb, 0xFFFFFFF0u, 32, 0, kJunk));
                }},
        BadCall{"index_fill_past_the_end",
                [](auto&, auto&, auto& ib) {
                  // 2 + 11 = 13, one byte past the 12 of the six indices.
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
                  // Index 1 with base -2 gives record -1. Either call may refuse, as both stand
                  // inside the EXPECT_THROW.
                  d.SetIndices(ib, -2);
                  d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
                }},
        BadCall{"base_vertex_past_the_end",
                [](auto& d, auto&, auto& ib) {
                  // Adding even index 1 to this base overflows a signed 32-bit integer.
                  d.SetIndices(ib, 0x7FFFFFFF);
                  d.DrawIndexedPrimitive(4, 1, 4, 0, 2);
                }},
        BadCall{"index_outside_the_vertex_range",
                [](auto& d, auto&, auto&) { d.DrawIndexedPrimitive(4, 2, 3, 0, 2); }},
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
                  // The records are 32 bytes long, so a step of 16 would read each vertex partly
                  // out of its neighbour.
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
        BadCall{"scene_begun_twice", [](auto& d, auto&, auto&) { d.BeginScene(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoftDeviceTest, CreateDeviceRefusesWhatItCannotDoAndSaysWhich) {
  struct Case {
    // A part of the exception's text, so the refusal has to name its reason and not merely happen.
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
  // Parameters and window start from accepted values on every pass, so each case differs from a
  // good call in one respect.
  for (const Case& c : cases) {
    auto params = Params(8, 8);
    platform::WindowHandle window = 7;
    c.change(params, window);
    try {
      d3d.CreateDevice(0, 1, window, platform::D3DCREATE_SOFTWARE_VERTEXPROCESSING, params);
      // Reached only when no exception was thrown. It records a failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const FailureStatus& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// The program's own scene through Init and the render step, on the headless platform.
class SceneTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs. The trig tables are filled before Init and
  // before any pose is rendered.
  SceneTest() {
    camera::BuildTrigTables();
    form.Init();
  }
  // Returns a reference to the target's latest frame, so callers finish their checks on it before
  // rendering another.
  const platform::soft::Frame& RenderFrom(float x, float y, float z, float yaw, float pitch) {
    tools::ShowPose(form, {"", x, y, z, yaw, pitch});
    form.Render();
    return target.last();
  }
  // Declaration order matters: the system takes the target and the form takes the system, so each
  // is built after what it refers to and destroyed before it.
  platform::soft::CaptureTarget target;
  platform::headless::HeadlessSystem system{WALKTHROUGH_MEDIA_DIR, target};
  app::Form1 form{system};
};

TEST_F(SceneTest, EachSideOfTheCubeReadsUprightAndUnmirroredFromOutside) {
  // Assigned after Init, which has already run in the constructor, so the test's texture is the
  // one drawn.
  form.Texture1 = QuadrantTexture(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00);
  struct Side {
    float x, z, yaw;
  };
  // Yaw 0 looks along +x, 90 along +z, 180 along -x and 270 along -z. Each eye stands 4 units from
  // the centre and faces it, so (0, -4) goes with 90.
  for (const Side& side : {Side{0, -4, 90}, Side{4, 0, 180}, Side{0, 4, 270}, Side{-4, 0, 0}}) {
    const auto& frame = RenderFrom(side.x, 0, side.z, side.yaw, 0);
    // The samples lie 80 pixels either side of the frame's centre at (400, 300), one in each
    // quadrant of the face.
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
      // Red is the top five bits and blue the low five. The clear colour has no red, so a hole in
      // the wall fails here as well.
      return (c & 31) >= 10 && (c >> 11) >= 12 && c != kBlue565;
    });
  };
  // The eye is 0.12 from the wall, just 0.02 beyond the near plane.
  EXPECT_TRUE(only_stucco(RenderFrom(19.88f, 1.3f, 0, 0, 0))) << "the wall at x = +20";
  EXPECT_TRUE(only_stucco(RenderFrom(0, 1.3f, -19.87f, 270, 0))) << "the wall at z = -20";
  for (const float yaw : {15.0f, 30.0f, 330.0f}) {  // obliquely: the wall, floor and ceiling
    const auto& frame = RenderFrom(19.85f, 1.3f, 3, yaw, 0);
    // Several surfaces are in view, so the palette test does not apply; only the absence of the
    // clear colour is checked.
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
  // This test does not use the fixture, so it has to fill the tables itself before any pose is
  // shown.
  camera::BuildTrigTables();
  std::vector<std::uint16_t> pictures[2];
  const int thread_counts[2] = {1, 7};  // seven bands: none of them divides 600 rows evenly
  for (int i = 0; i < 2; ++i) {
    platform::soft::CaptureTarget target;
    platform::headless::HeadlessSystem system(WALKTHROUGH_MEDIA_DIR, target, thread_counts[i]);
    app::Form1 form(system);
    form.Init();
    tools::ShowPose(form, tools::kBenchmarkPoses[1]);  // the corner, looking across the room
    form.Render();
    form.Render();  // a second frame over the first: the clear is ordered before the draws
    // The pixels are copied out because the target ends with this pass of the loop.
    pictures[i] = target.last().pixels;
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(SceneTest, TheStartFrameShowsWallFloorAndCeilingWithNoGaps) {
  const auto& frame = RenderFrom(1, 1.3f, 0, 90, 0);
  // A gap between two surfaces would let the clear colour through.
  EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), kBlue565), 0);
}

}  // namespace

namespace {

// Whatever the vertices (behind the eye, enormous, degenerate, not numbers), a triangle stays
// inside its target; the sanitizers watch the reads and writes.
TEST(Rasterizer, AnyTriangleStaysInsideItsTarget) {
  constexpr int kWidth = 37, kHeight = 23;
  // The buffers hold exactly one entry per pixel, so a write one place past the end leaves the
  // allocation and a sanitizer can report it.
  std::vector<std::uint16_t> colour(kWidth * kHeight, 0), depth(kWidth * kHeight, 0xFFFF),
      coverage(kWidth * kHeight, 0);
  const platform::soft::RenderTarget target{colour.data(), depth.data(), kWidth, kHeight,
                                            coverage.data()};
  const auto texture = QuadrantTexture(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
  platform::soft::DrawState state;
  state.texture = dynamic_cast<const platform::soft::SoftTexture&>(*texture).view(true);
  // A fixed seed gives the same triangles on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps modulo 2^32 by definition, which this generator depends on.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // 3e38 is close to the largest float, so even doubling it gives infinity inside the arithmetic.
  const float extremes[] = {0.0f,  1e-30f, -1e-30f,       1e30f,   -1e30f,
                            3e38f, -3e38f, std::nanf(""), INFINITY};
  auto value = [&]() -> float {
    const std::uint32_t r = next();
    if (r % 7 == 0) return extremes[(r >> 8) % std::size(extremes)];
    // The upper 24 bits become a fraction from 0 up to 1, which is centred and scaled. A fraction
    // of 0.75 gives 0.25 * 4 = 1, or 500 with the wide scale; the narrow range is -2 to 2, around
    // the visible volume.
    return (static_cast<float>(r >> 8) / 16777216.0f - 0.5f) * ((r % 5 == 0) ? 2000.0f : 4.0f);
  };
  for (int i = 0; i < 100000; ++i) {
    platform::soft::ClipVertex v[3];
    // Braces evaluate from left to right, so the random values reach the fields in a fixed order.
    for (auto& p : v) p = {value(), value(), value(), value(), value(), value()};
    state.cull = 1 + static_cast<int>(next() % 3);
    platform::soft::DrawTriangle(target, state, v[0], v[1], v[2]);
  }
  // There is no value to compare: finishing the loop without a crash or a sanitizer report is the
  // result.
  SUCCEED();
}

}  // namespace
