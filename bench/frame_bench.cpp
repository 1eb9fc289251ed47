// frame_bench.cpp -- frames per second of the program's own scene through the software device:
// the render step from the projection to Present, into a capture target. The default size and
// the room as it is, unless --size and --triangles ask for more pixels or more triangles.
//
// Without --threads it measures one thread and then all the machine's cores. On each, the
// scalar span shader is the baseline of the same run, beside the AVX2 one where the CPU has it
// (or, built for WebAssembly, the 128-bit SIMD one). Each pose's line ends with a digest of its
// picture, to tell a faster build from a different one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/median_frame.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "platform/picture_size.h"
#include "platform/program_start.h"
#include "platform/soft/rasterizer.h"
#include "tools/camera_pose.h"
#include "tools/command_line.h"
#include "tools/harness.h"
#include "tools/room_grid.h"

namespace {

// FNV-1a of the frame's pixels: two builds, shaders or thread counts that print the same
// digests drew the same pictures.
std::uint64_t PictureDigest(const platform::soft::Frame& frame) {
  std::uint64_t digest = 0xcbf29ce484222325u;
  for (const std::uint16_t pixel : frame.pixels) {
    digest = (digest ^ (pixel & 0xFF)) * 0x100000001b3u;
    digest = (digest ^ (pixel >> 8)) * 0x100000001b3u;
  }
  return digest;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "frame-bench");
  std::vector<int> thread_counts;
  double seconds = 1.0;
  int width = platform::kDefaultWidth, height = platform::kDefaultHeight;
  int room_cells = 1;
  std::string media = platform::MediaDir(argv[0]);
  const platform::CommandLine line{
      "frame-bench",
      "[--threads N]... [--seconds S] [--size WxH] [--triangles N]\n [--media DIR]",
      {
          {"threads", "N",
           "measure on N render threads, 1 to 64 (repeatable); without it, one\n"
           "thread and then all the machine's cores",
           [&thread_counts](const std::string& value, std::string& why) {
             long threads = 0;
             if (!platform::ReadWhole(value, 1, 64, threads, why)) return false;
             thread_counts.push_back(static_cast<int>(threads));
             return true;
           }},
          {"seconds", "S",
           "measuring time a pose, more than 0 and at most 3600 (default " +
               platform::NumberText(seconds) + ")",
           platform::Number(seconds, 0, 3600, true)},
          {"size", "WxH",
           "the back buffer, 1 to 4096 a side (default " + platform::DefaultSizeText() + ")",
           platform::Size(width, height)},
          {"triangles", "N",
           "about N triangles in the scene, 24 to 120000, the room's faces cut into\n"
           "grids (default 24: the room and the cube as they are)",
           tools::TrianglesValue(room_cells)},
          {"media", "DIR",
           "the folder of the five media files (default: beside the benchmark,\n"
           "else ../share/walkthrough from it)",
           platform::Text(media, "a folder")},
      },
      "Exit status: 0 done, 1 the program's set-up failed, 2 a command line refused.\n",
  };
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv)) return *end;
  if (thread_counts.empty()) {
    thread_counts = {1};
    const int cores = std::min(64, static_cast<int>(std::thread::hardware_concurrency()));
    if (cores > 1) thread_counts.push_back(cores);
  }
  struct Variant {
    const char* name;
    bool vector;
  };
  std::vector<Variant> variants = {{"scalar", false}};
#if defined(__wasm_simd128__)
  constexpr char kVectorSpans[] = "simd128";
#else
  constexpr char kVectorSpans[] = "avx2";
#endif
  if (platform::soft::VectorSpansAvailable()) variants.push_back({kVectorSpans, true});

  std::printf(
      "# %d x %d, %ld triangles, R5G6B5 with 16-bit depth, median of 10 batches over %.1f s a "
      "pose\n",
      width, height, tools::SceneTriangles(room_cells), seconds);
  for (const int threads : thread_counts) {
    tools::Harness harness(media, threads);
    harness.SetBackBuffer(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    try {
      harness.Init();
      if (room_cells > 1) harness.CutRoom(room_cells);
    } catch (const platform::Error& error) {
      std::fprintf(stderr, "frame-bench: set-up failed: %s\n", error.what());
      return platform::kExitFailed;
    }
    for (const Variant& variant : variants) {
      platform::soft::SetVectorSpansEnabled(variant.vector);
      double sum_ms = 0;
      for (const tools::CameraPose& pose : tools::kBenchmarkPoses) {
        tools::ShowPose(harness.form(), pose);
        const double ms = bench::MedianFrameMs(seconds, [&harness] { harness.form().Render(); });
        sum_ms += ms;
        std::printf("%s/%d-thread%s/%s %.0f fps (%.3f ms a frame), picture %016llx\n", variant.name,
                    threads, threads == 1 ? "" : "s", pose.name, 1000 / ms, ms,
                    static_cast<unsigned long long>(PictureDigest(harness.capture().last())));
      }
      const double ms = sum_ms / std::size(tools::kBenchmarkPoses);
      std::printf("%s/%d-thread%s/overall %.0f fps (%.3f ms a frame)\n", variant.name, threads,
                  threads == 1 ? "" : "s", 1000 / ms, ms);
    }
  }
  return platform::kExitDone;
}
