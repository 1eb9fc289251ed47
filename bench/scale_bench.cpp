// scale_bench.cpp -- the surface path's scaler alone: milliseconds to put a frame of the default
// size (R5G6B5) into window pixels of common sizes and formats (median of 200 runs each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/command_line.h"
#include "platform/picture_size.h"
#include "platform/program_start.h"
#include "platform/sdl/frame_scaler.h"

// Builds one synthetic source frame, then takes each target size and pixel format in turn,
// configures a scaler for it, times repeated scaling into a plain memory buffer and prints one
// line of result. The source frame is shared by the cases and only read from here on, while the
// scaler, the buffer and the timings start afresh for each.
int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "scale-bench");
  const platform::CommandLine line{"scale-bench", "", {}, ""};
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv)) return *end;
  using platform::sdl::FrameScaler;
  using platform::sdl::PixelFormat;
  struct Case {
    int w, h;
    PixelFormat format;
    const char* name;
  };
  constexpr PixelFormat kXrgb{4, 0xFF0000, 0x00FF00, 0x0000FF};
  constexpr PixelFormat kRgb565{2, 0xF800, 0x07E0, 0x001F};
  constexpr int kWidth = platform::kDefaultWidth, kHeight = platform::kDefaultHeight;
  std::vector<std::uint16_t> frame(kWidth * kHeight);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 7);  // no two rows alike
  for (const Case& c :
       {Case{kWidth, kHeight, kXrgb, "XRGB8888"}, Case{1280, 720, kXrgb, "XRGB8888"},
        Case{1920, 1080, kXrgb, "XRGB8888"}, Case{kWidth, kHeight, kRgb565, "RGB565"},
        Case{1920, 1080, kRgb565, "RGB565"}}) {
    // Configured before the clock starts, so the set-up cost stays out of the figures.
    FrameScaler scaler;
    scaler.Configure(kWidth, kHeight, c.w, c.h, c.format);
    // Bytes a row with no padding: 1280 pixels at 4 bytes give 5120, and the buffer below holds
    // exactly that times the height.
    const int pitch = c.w * c.format.bytes_per_pixel;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(pitch) *
                                     static_cast<std::size_t>(c.h));
    std::vector<double> ms;
    for (int run = 0; run < 200; ++run) {
      const auto start = std::chrono::steady_clock::now();
      scaler.Scale(frame.data(), window.data(), pitch);
      // The end time is read before push_back runs, so growth of the vector is not counted.
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(ms.begin(), ms.end());
    // With 200 sorted runs this is index 100, the upper of the two middle values, not their mean.
    std::printf("%4d x %4d %-8s %.3f ms\n", c.w, c.h, c.name, ms[ms.size() / 2]);
  }
  return 0;
}
