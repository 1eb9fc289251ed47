// median_frame.h -- how the benchmarks time a frame, so that ours and the peer are measured
// alike: twenty frames to warm up, then the median of ten batches, which a busy machine
// disturbs less than a mean.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// Milliseconds a call of `draw_frame`, over about `seconds` in all.
template <typename DrawFrame>
double MedianFrameMs(double seconds, DrawFrame&& draw_frame) {
  using Clock = std::chrono::steady_clock;
  for (int warm = 0; warm < 20; ++warm) draw_frame();
  std::vector<double> batch_ms;
  for (int batch = 0; batch < 10; ++batch) {
    long frames = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds / 10) {
      draw_frame();
      ++frames;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    batch_ms.push_back(1000 * elapsed / frames);
  }
  std::sort(batch_ms.begin(), batch_ms.end());
  return (batch_ms[4] + batch_ms[5]) / 2;
}

}  // namespace bench
