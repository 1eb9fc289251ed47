// The render queue's bands: each thread draws the rows of its own band, so the picture does
// not depend on how many threads share the target.
#include "platform/soft/render_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/soft/soft_d3dx.h"
#include "raster_target.h"

namespace {

using platform::soft::ClipVertex;
using platform::soft::DrawState;
using platform::soft::RenderQueue;
using testing_support::Lcg;
using testing_support::Target;

void Record(RenderQueue& queue, const DrawState& state, const std::vector<ClipVertex>& triangles) {
  RenderQueue::Draw& draw = queue.AddDraw();
  draw.state = state;
  draw.vertices = triangles;
  for (std::uint32_t i = 0; i < triangles.size(); ++i) draw.corners.push_back(i);
}

// 11 rows on 1 ... 12 threads: band boundaries fall after every row for one count or another,
// and with twelve threads a band is empty. A jittered mesh is drawn exactly once whatever the
// bands; then textured, overlapping perspective triangles over a cleared rectangle draw the
// same colour, depth and coverage as on one thread.
TEST(RenderQueueBands, DrawWhatOneThreadDraws) {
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
  Target reference(29, 11);
  for (int threads = 1; threads <= 12; ++threads) {
    RenderQueue queue(threads);
    ASSERT_EQ(queue.threads(), threads);
    Target t(29, 11);
    Record(queue, DrawState{}, testing_support::JitteredMesh(t, 5, 77));
    queue.Flush(t.view());
    EXPECT_EQ(t.NotOnce(), "") << threads << " threads";

    queue.Clear(true, true, 0x1234, 0x8000, {3, 2, 20, 9});
    DrawState state;
    state.texture = texture->view(true);
    Record(queue, state, scattered);
    state.texture = texture->view(false);
    state.color = 0x7BEF;
    Record(queue, state, scattered);  // at the same depths: less-or-equal draws it again
    queue.Flush(t.view());
    if (threads == 1) {
      reference = t;
      continue;
    }
    EXPECT_EQ(t.colour, reference.colour) << threads << " threads";
    EXPECT_EQ(t.depth, reference.depth) << threads << " threads";
    EXPECT_EQ(t.coverage, reference.coverage) << threads << " threads";
  }
}

}  // namespace
