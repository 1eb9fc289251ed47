// The software device and a frame that is the last one again: not drawn where the target
// still shows the last picture; drawn on any change of what it is drawn from, and whenever
// the target asks for the pixels, with the right picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "repeat_target.h"
#include "soft_fixture.h"

namespace {

using namespace testing_support;
using platform::D3DMATRIX;
using platform::soft::SoftDevice;
using platform::soft::SoftTexture;

std::vector<std::uint32_t> Checks(std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint32_t> argb(16 * 16);
  for (int i = 0; i < 256; ++i) argb[i] = (i / 16 + i % 16) % 2 ? a : b;
  return argb;
}

// Expanded texels, as a texture holds them.
std::vector<std::uint32_t> Expanded(const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint32_t> texels;
  for (const std::uint32_t c : argb) texels.push_back(platform::soft::Expand565(To565(c)));
  return texels;
}

// What a frame is drawn from, one of each kind.
struct Scene {
  std::vector<MeshVertex> vertices = [] {
    auto v = Quad(-1, -1, 0.5f, 0.5f, 0.5f);
    for (const auto& extra : Quad(-0.5f, -0.5f, 1, 1, 0.25f)) v.push_back(extra);
    return v;
  }();
  std::vector<std::uint16_t> indices{1, 2, 3, 3, 2, 4, 5, 6, 7, 7, 6, 8};
  std::uint32_t triangles = 4;
  platform::Handle<SoftTexture> texture =
      platform::soft::MakeTexture(16, 16, Checks(0xFF0000, 0x0000FF));
  D3DMATRIX world{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  std::uint32_t cull = platform::D3DCULL_NONE, zenable = 1, lighting = 0, ambient = 0;
  std::uint32_t filter = platform::D3DTEXF_POINT;
  platform::D3DCOLOR clear_colour = 0xFF;
  float clear_z = 1.0f;
  std::vector<platform::D3DRECT> clear_rects;
  bool clear = true;
  bool second_draw = false;  // the first quad once more, untextured
};

// A device of 16 x 12 on two threads, its buffers made once and filled every frame, as the
// program's are made once.
struct Rig {
  explicit Rig(platform::PresentTarget& target)
      : device(platform::MakeHandle<SoftDevice>(target, 16, 12, true, 2)),
        vb(device->CreateVertexBuffer(64 * sizeof(MeshVertex), 0, scene::kMeshVertexFormat, 0)),
        ib(device->CreateIndexBuffer(128, 0, platform::D3DFMT_INDEX16, 0)) {}
  SoftDevice& soft() { return static_cast<SoftDevice&>(*device); }
  void Record(const Scene& s) {
    const auto bytes = static_cast<std::uint32_t>(s.vertices.size() * sizeof(MeshVertex));
    ASSERT_EQ(vb->Fill(0, bytes, 0, s.vertices.data()), platform::D3D_OK);
    ASSERT_EQ(ib->Fill(0, static_cast<std::uint32_t>(s.indices.size() * 2), 0, s.indices.data()),
              platform::D3D_OK);
    device->SetRenderState(platform::D3DRS_CULLMODE, s.cull);
    device->SetRenderState(platform::D3DRS_ZENABLE, s.zenable);
    device->SetRenderState(platform::D3DRS_LIGHTING, s.lighting);
    device->SetRenderState(platform::D3DRS_AMBIENT, s.ambient);
    device->SetTextureStageState(0, platform::D3DTSS_MAGFILTER, s.filter);
    device->SetVertexShader(scene::kMeshVertexFormat);
    device->SetTransform(platform::D3DTS_WORLD, s.world);
    if (s.clear) {
      device->Clear(static_cast<std::uint32_t>(s.clear_rects.size()), s.clear_rects.data(),
                    platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER, s.clear_colour,
                    s.clear_z, 0);
    }
    device->BeginScene();
    device->SetTexture(0, s.texture);
    device->SetStreamSource(0, vb, sizeof(MeshVertex));
    device->SetIndices(ib, -1);
    device->DrawIndexedPrimitive(platform::D3DPT_TRIANGLELIST, 1,
                                 static_cast<std::uint32_t>(s.vertices.size()), 0, s.triangles);
    if (s.second_draw) {
      device->SetTexture(0, {});
      device->DrawIndexedPrimitive(platform::D3DPT_TRIANGLELIST, 1, 4, 0, 2);
    }
    device->EndScene();
  }
  void Frame(const Scene& s) {
    Record(s);
    device->Present(nullptr, nullptr, 0, nullptr);
  }
  platform::Handle<platform::Direct3DDevice8> device;
  platform::Handle<platform::Direct3DVertexBuffer8> vb;
  platform::Handle<platform::Direct3DIndexBuffer8> ib;
};

// The scene drawn on a device of its own into a capture target, which takes every frame.
std::vector<std::uint16_t> Picture(const Scene& s) {
  platform::soft::CaptureTarget target;
  Rig rig(target);
  rig.Frame(s);
  return target.last().pixels;
}

// The same frame again is shown again, not drawn; each change draws it, and the picture
// shown is the changed scene's.
TEST(RepeatedFrame, IsShownAgainUntilAnythingItIsDrawnFromChanges) {
  using Change = std::function<void(Scene&)>;
  const std::vector<std::pair<const char*, Change>> changes = {
      {"a vertex's x by its last bit",
       [](Scene& s) { s.vertices[0].x = std::nextafter(s.vertices[0].x, 1.0f); }},
      {"a texture coordinate", [](Scene& s) { s.vertices[1].tu = 0.5f; }},
      {"two corners swapped", [](Scene& s) { std::swap(s.indices[1], s.indices[2]); }},
      {"one triangle fewer", [](Scene& s) { s.triangles = 3; }},
      {"the world transform", [](Scene& s) { s.world.m[3][0] = 0.125f; }},
      {"the culling", [](Scene& s) { s.cull = 2; }},
      {"the depth test", [](Scene& s) { s.zenable = 0; }},
      {"the lighting", [](Scene& s) { s.lighting = 1; }},
      {"the filter", [](Scene& s) { s.filter = platform::D3DTEXF_LINEAR; }},
      {"another texture of the same texels",
       [](Scene& s) {
         s.texture = platform::soft::MakeTexture(16, 16, Checks(0xFF0000, 0x0000FF));
       }},
      {"the texture's texels rewritten",
       [](Scene& s) { s.texture->Rewrite(Expanded(Checks(0x00FF00, 0x0000FF))); }},
      {"the clear colour", [](Scene& s) { s.clear_colour = 0xFF00; }},
      {"the clear depth", [](Scene& s) { s.clear_z = 0.375f; }},
      {"a clear rectangle",
       [](Scene& s) {
         s.clear_rects = {{0, 0, 8, 6}};
       }},
      {"a second draw", [](Scene& s) { s.second_draw = true; }},
  };
  for (const auto& [what, change] : changes) {
    RepeatTarget target;
    Rig rig(target);
    Scene scene;
    rig.Frame(scene);
    rig.Frame(scene);
    ASSERT_EQ(target.presented(), 1) << what;
    ASSERT_EQ(target.again, 1) << what;
    change(scene);
    rig.Frame(scene);
    EXPECT_EQ(target.presented(), 2) << what << " is drawn";
    EXPECT_EQ(target.again, 1) << what;
    EXPECT_EQ(target.last().pixels, Picture(scene)) << what;
    rig.Frame(scene);
    EXPECT_EQ(target.again, 2) << what << ", then the same again";
  }
}

// A frame shown again, then asked for (the window was exposed): it is drawn, and the picture
// is that frame's, not what the discarded back buffer held (the frame before).
TEST(RepeatedFrame, AskedForAgainIsDrawnWithTheRightPicture) {
  RepeatTarget target;
  Rig rig(target);
  Scene a, b;
  b.clear_colour = 0xFF00;
  b.vertices[0].tu = 0.5f;
  rig.Frame(a);
  rig.Frame(b);
  rig.Frame(b);
  ASSERT_EQ(target.again, 1);
  target.shows_again = false;
  rig.Frame(b);
  EXPECT_EQ(target.presented(), 3);
  EXPECT_EQ(target.last().pixels, Picture(b));
  target.shows_again = true;
  rig.Frame(b);
  EXPECT_EQ(target.again, 2);
  rig.Frame(a);
  EXPECT_EQ(target.presented(), 4);
  EXPECT_EQ(target.last().pixels, Picture(a));
}

// What the comparison cannot see is drawn: a frame part of which ran when its picture was read
// mid-frame, frames while coverage is counted, and frames of no commands.
TEST(RepeatedFrame, IsDrawnAfterAMidFrameReadWhileCountingAndWhenEmpty) {
  RepeatTarget target;
  Rig rig(target);
  Scene scene, no_clear, red;
  no_clear.clear = false;
  red.clear_colour = 0xFF0000;
  rig.Frame(scene);
  rig.Frame(no_clear);  // drawn over what the discarded back buffer held
  ASSERT_EQ(target.presented(), 2);
  // Cleared red, read, then the rest of the frame: the whole of the frame before.
  rig.device->Clear(0, nullptr, platform::D3DCLEAR_TARGET | platform::D3DCLEAR_ZBUFFER, 0xFF0000,
                    1.0f, 0);
  EXPECT_EQ(rig.soft().back_buffer()[0], To565(0xFF0000));
  rig.Frame(no_clear);
  EXPECT_EQ(target.presented(), 3) << "read mid-frame";
  EXPECT_EQ(target.last().pixels, Picture(red));
  rig.Frame(no_clear);  // compared with a frame that was not run whole
  EXPECT_EQ(target.presented(), 4);
  rig.Frame(no_clear);
  EXPECT_EQ(target.again, 1);

  rig.soft().CountCoverage();
  rig.Frame(scene);
  rig.Frame(scene);
  EXPECT_EQ(target.presented(), 6) << "while counting coverage";
  EXPECT_EQ(target.again, 1);

  RepeatTarget empty_target;
  Rig empty(empty_target);
  for (int i = 0; i < 2; ++i) empty.device->Present(nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(empty_target.presented(), 2) << "frames of no commands";
  EXPECT_EQ(empty_target.again, 0);
}

}  // namespace
