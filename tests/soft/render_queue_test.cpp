// The render queue's tiles: each thread draws whole tiles, and a triangle's pixels do not
// depend on the tiles, so the picture depends on neither the tiles nor the threads. And the
// last run kept, which a frame must match bit for bit to be taken for it.
#include "platform/soft/render_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/soft/soft_d3dx.h"
#include "raster_target.h"

namespace {

using platform::soft::ClipVertex;
using platform::soft::DrawState;
using platform::soft::RenderQueue;
using testing_support::Lcg;
using testing_support::Target;

struct VectorSpans {
  explicit VectorSpans(bool on) { platform::soft::SetVectorSpansEnabled(on); }
  ~VectorSpans() { platform::soft::SetVectorSpansEnabled(true); }
};

void Record(RenderQueue& queue, const DrawState& state, const std::vector<ClipVertex>& triangles) {
  RenderQueue::Draw& draw = queue.AddDraw();
  draw.state = state;
  draw.vertices.assign(triangles.begin(), triangles.end());
  for (std::uint32_t i = 0; i < triangles.size(); ++i) draw.corners.push_back(i);
}

// Textured, overlapping perspective triangles, some beyond the target's sides, over a cleared
// rectangle: drawn through the queue on 1 ... 12, 15 and 64 threads and tiles of several shapes
// (one pixel; cuts through spans of sixteen and through groups of eight; tiles larger than the
// target; the queue's own, chosen for the threads), they draw the colour, depth and coverage that
// drawing them one by one straight into the target draws. A jittered mesh is drawn exactly once
// whatever the tiles.
TEST(RenderQueueTiles, DrawWhatTheTrianglesDrawOneByOne) {
  Lcg random{5};
  std::vector<std::uint32_t> texels(16 * 16);
  for (auto& texel : texels) texel = random.Next();
  const auto texture = platform::soft::MakeTexture(16, 16, texels);
  std::vector<ClipVertex> scattered;
  for (int n = 0; n < 60; ++n) {
    const float w = 0.5f + 2 * random.Unit();
    scattered.push_back({(random.Unit() * 3 - 1.5f) * w, (random.Unit() * 3 - 1.5f) * w,
                         random.Unit() * w, w, random.Unit() * 4, random.Unit() * 4});
  }
  DrawState bilinear, modulated;
  bilinear.texture = texture->view(true);
  modulated.texture = texture->view(false);
  modulated.color = 0x7BEF;

  for (const bool vector : {false, true}) {
    if (vector && !platform::soft::VectorSpansAvailable()) continue;
    const VectorSpans scope(vector);
    Target reference(45, 11);
    {
      const auto mesh = testing_support::JitteredMesh(reference, 5, 77);
      for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
        reference.Draw(DrawState{}, mesh[i], mesh[i + 1], mesh[i + 2]);
      }
      for (int y = 2; y < 9; ++y) {
        for (int x = 3; x < 40; ++x) {
          reference.colour[y * 45 + x] = 0x1234;
          reference.depth[y * 45 + x] = 0x8000;
        }
      }
      for (const DrawState* state : {&bilinear, &modulated}) {
        for (std::size_t i = 0; i + 2 < scattered.size(); i += 3) {
          reference.Draw(*state, scattered[i], scattered[i + 1], scattered[i + 2]);
        }
      }
    }
    struct Tiles {
      int width, height;
    };
    for (const Tiles tiles : {Tiles{1, 1}, Tiles{5, 3}, Tiles{13, 2}, Tiles{20, 11}, Tiles{64, 64},
                              Tiles{RenderQueue::kTileWidth, RenderQueue::kTileHeight},
                              Tiles{RenderQueue::kTileWidth, RenderQueue::kTileHeightForThreads}}) {
      // More threads than tiles, and shares of no tile, among them.
      for (const int threads : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 64}) {
        RenderQueue queue(threads, tiles.width, tiles.height);
        ASSERT_EQ(queue.threads(), threads);
        Target t(45, 11);
        Record(queue, DrawState{}, testing_support::JitteredMesh(t, 5, 77));
        queue.Flush(t.view());
        const std::string where = std::to_string(tiles.width) + " x " +
                                  std::to_string(tiles.height) + " tiles, " +
                                  std::to_string(threads) + " threads" + (vector ? ", vector" : "");
        ASSERT_EQ(t.NotOnce(), "") << where;

        queue.Clear(true, true, 0x1234, 0x8000, {3, 2, 40, 9});
        Record(queue, bilinear, scattered);
        Record(queue, modulated, scattered);  // at the same depths: less-or-equal draws it again
        queue.Flush(t.view());
        ASSERT_EQ(t.colour, reference.colour) << where;
        ASSERT_EQ(t.depth, reference.depth) << where;
        ASSERT_EQ(t.coverage, reference.coverage) << where;
      }
    }
  }
}

// Frames one after another, as the device flushes them: threads that wake late for one frame
// or join the next must neither miss a tile nor draw into the wrong frame.
TEST(RenderQueueTiles, FramesInARowEachDrawTheirOwnPicture) {
  RenderQueue queue(8, 16, 2);
  for (std::uint32_t frame = 0; frame < 200; ++frame) {
    Target t(40, 24), reference(40, 24);
    const auto mesh = testing_support::JitteredMesh(t, 3 + frame % 4, frame);
    DrawState state;
    state.color = static_cast<std::uint16_t>(frame * 977);
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
      reference.Draw(state, mesh[i], mesh[i + 1], mesh[i + 2]);
    }
    Record(queue, state, mesh);
    queue.Flush(t.view());
    ASSERT_EQ(t.colour, reference.colour) << "frame " << frame;
    ASSERT_EQ(t.coverage, reference.coverage) << "frame " << frame;
  }
}

// A frame of a clear and two textured draws, and each field of it changed on its own: the
// same frame on a target of the same size is the last run; any change, a vertex coordinate
// by its last bit included, is not. Dropping a recording keeps the last run.
TEST(RenderQueueLast, OnlyTheSameCommandsOnTheSameSizeAreTheLastRun) {
  const auto texture =
      platform::soft::MakeTexture(16, 16, std::vector<std::uint32_t>(256, 0x804020));
  const auto other = platform::soft::MakeTexture(16, 16, std::vector<std::uint32_t>(256, 0x804020));
  struct Frame {
    bool colour = true, depth = true;
    std::uint16_t colour16 = 0x1234, depth16 = 0xFFFF;
    platform::D3DRECT rect{0, 0, 20, 10};
    DrawState state;
    const platform::soft::SoftTexture* texture = nullptr;
    std::uint64_t version = 3;
    std::vector<ClipVertex> vertices{{-1, -1, 0.5f, 1, 0, 0},
                                     {1, -1, 0.5f, 1, 1, 0},
                                     {-1, 1, 0.5f, 1, 0, 1},
                                     {1, 1, 0.25f, 2, 1, 1}};
    std::vector<std::uint32_t> corners{0, 1, 2, 2, 1, 3};
    bool clear_last = false;  // the clear after the draws
    int width = 20, height = 10;
  };
  const auto record = [&](RenderQueue& queue, const Frame& f) {
    const auto clear = [&] { queue.Clear(f.colour, f.depth, f.colour16, f.depth16, f.rect); };
    if (!f.clear_last) clear();
    for (int n = 0; n < 2; ++n) {
      RenderQueue::Draw& draw = queue.AddDraw();
      draw.state = f.state;
      if (n == 1 && f.texture != nullptr) {
        draw.state.texture = f.texture->view(false);
        draw.texture = platform::Handle<platform::Direct3DBaseTexture8>(
            f.texture == texture.get() ? texture : other);
        draw.texture_version = f.version;
      }
      draw.vertices.assign(f.vertices.begin(), f.vertices.end());
      draw.corners.assign(f.corners.begin(), f.corners.end());
    }
    if (f.clear_last) clear();
  };
  Frame base;
  base.texture = texture.get();
  using Change = std::function<void(Frame&)>;
  const auto ulp = [](float& x) { x = std::nextafter(x, INFINITY); };
  const std::vector<std::pair<const char*, Change>> changes = {
      {"the clear's colour flag", [](Frame& f) { f.colour = false; }},
      {"the clear's depth flag", [](Frame& f) { f.depth = false; }},
      {"the clear's colour", [](Frame& f) { f.colour16 = 0x1235; }},
      {"the clear's depth", [](Frame& f) { f.depth16 = 0xFFFE; }},
      {"the clear's left side", [](Frame& f) { f.rect.x1 = 1; }},
      {"the clear's top", [](Frame& f) { f.rect.y1 = 1; }},
      {"the clear's right side", [](Frame& f) { f.rect.x2 = 19; }},
      {"the clear's bottom", [](Frame& f) { f.rect.y2 = 9; }},
      {"the commands' order", [](Frame& f) { f.clear_last = true; }},
      {"x of a vertex", [&](Frame& f) { ulp(f.vertices[3].x); }},
      {"y of a vertex", [&](Frame& f) { ulp(f.vertices[3].y); }},
      {"z of a vertex", [&](Frame& f) { ulp(f.vertices[3].z); }},
      {"w of a vertex", [&](Frame& f) { ulp(f.vertices[3].w); }},
      {"u of a vertex", [&](Frame& f) { ulp(f.vertices[0].u); }},
      {"v of a vertex", [&](Frame& f) { ulp(f.vertices[0].v); }},
      {"one vertex more", [](Frame& f) { f.vertices.push_back(f.vertices[0]); }},
      {"a corner", [](Frame& f) { f.corners[4] = 0; }},
      {"one triangle fewer", [](Frame& f) { f.corners.resize(3); }},
      {"the lit colour", [](Frame& f) { f.state.color = 0xFFFE; }},
      {"the depth test", [](Frame& f) { f.state.depth_test = false; }},
      {"the culling", [](Frame& f) { f.state.cull = 3; }},
      {"the filter", [](Frame& f) { f.state.texture.bilinear = true; }},
      {"the texture", [&](Frame& f) { f.texture = other.get(); }},
      {"the texture's contents", [](Frame& f) { ++f.version; }},
      {"the target's width", [](Frame& f) { f.width = 21; }},
      {"the target's height", [](Frame& f) { f.height = 11; }},
  };
  // The untextured draw's state takes the filter and sizes; the textured one's view is set.
  for (const auto& [what, change] : changes) {
    RenderQueue queue(2);
    Target t(21, 11);
    EXPECT_FALSE(queue.SameAsLast(20, 10)) << "nothing run yet";
    record(queue, base);
    platform::soft::RenderTarget view = t.view();
    view.width = base.width;
    view.height = base.height;
    queue.Flush(view);
    record(queue, base);
    EXPECT_TRUE(queue.SameAsLast(base.width, base.height)) << what << ": the same frame";
    queue.Forget();
    Frame changed = base;
    change(changed);
    record(queue, changed);
    EXPECT_FALSE(queue.SameAsLast(changed.width, changed.height)) << what;
    queue.Forget();
    record(queue, base);
    EXPECT_TRUE(queue.SameAsLast(base.width, base.height)) << what << ": dropped, then the same";
    queue.Forget();
  }
}

}  // namespace
