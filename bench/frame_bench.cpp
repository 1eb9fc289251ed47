// frame_bench.cpp -- frames per second of the program's own scene at 800 x 600 through the
// software device: the render step from the projection to Present, into a capture target.
//
//   frame-bench [--threads N] [--seconds S] [--media DIR]
//
// Without --threads it measures one thread and then all the machine's cores. On each, the
// scalar span shader is the baseline of the same run, beside the AVX2 one where the CPU has it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/soft/rasterizer.h"
#include "tools/camera_pose.h"
#include "tools/harness.h"

namespace {

// Milliseconds a frame from one pose: the median of ten batches, which a busy machine
// disturbs less than a mean.
double MedianFrameMs(app::Form1& form, const tools::CameraPose& pose, double seconds) {
  using Clock = std::chrono::steady_clock;
  tools::ShowPose(form, pose);
  for (int warm = 0; warm < 20; ++warm) form.Render();
  std::vector<double> batch_ms;
  for (int batch = 0; batch < 10; ++batch) {
    long frames = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds / 10) {
      form.Render();
      ++frames;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    batch_ms.push_back(1000 * elapsed / frames);
  }
  std::sort(batch_ms.begin(), batch_ms.end());
  return (batch_ms[4] + batch_ms[5]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> thread_counts;
  double seconds = 1.0;
  std::string media = platform::ExecutableDir(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      thread_counts.push_back(std::max(1, std::atoi(argv[++i])));
    } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--media") && i + 1 < argc) {
      media = argv[++i];
    } else {
      std::fprintf(stderr, "usage: frame-bench [--threads N] [--seconds S] [--media DIR]\n");
      return 2;
    }
  }
  if (thread_counts.empty()) {
    thread_counts = {1};
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores > 1) thread_counts.push_back(cores);
  }
  struct Variant {
    const char* name;
    bool vector;
  };
  std::vector<Variant> variants = {{"scalar", false}};
  if (platform::soft::VectorSpansAvailable()) variants.push_back({"avx2", true});

  std::printf("# 800 x 600, R5G6B5 with 16-bit depth, median of 10 batches over %.1f s a pose\n",
              seconds);
  for (const int threads : thread_counts) {
    tools::Harness harness(media, threads);
    try {
      harness.Init();
    } catch (const platform::Error& error) {
      std::fprintf(stderr, "frame-bench: set-up failed: %s\n", error.what());
      return 1;
    }
    for (const Variant& variant : variants) {
      platform::soft::SetVectorSpansEnabled(variant.vector);
      double sum_ms = 0;
      for (const tools::CameraPose& pose : tools::kBenchmarkPoses) {
        const double ms = MedianFrameMs(harness.form(), pose, seconds);
        sum_ms += ms;
        std::printf("%s/%d-thread%s/%s %.0f fps (%.3f ms a frame)\n", variant.name, threads,
                    threads == 1 ? "" : "s", pose.name, 1000 / ms, ms);
      }
      const double ms = sum_ms / std::size(tools::kBenchmarkPoses);
      std::printf("%s/%d-thread%s/overall %.0f fps (%.3f ms a frame)\n", variant.name, threads,
                  threads == 1 ? "" : "s", 1000 / ms, ms);
    }
  }
  return 0;
}
