// make_icons.cpp -- draws the program's icon, the textured cube in the room, with the software
// device and writes it where the desktop looks for it: 48 and 256 pixels square as PNG, and
// the scalable one as an SVG that holds the 256-pixel picture, so that every size shows the
// same pixels. Each PNG is drawn at four times its size and averaged down, since the device
// does not smooth edges.
//
//   make-icons MEDIA_DIR ICONS_DIR APP_ID
//
// writes ICONS_DIR/hicolor/{48x48,256x256,scalable}/apps/APP_ID.{png,svg}.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/media/colour.h"
#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/soft/capture_target.h"
#include "tools/harness.h"

namespace {

namespace fs = std::filesystem;

// From near a corner, looking down at the cube with two walls and the floor behind it.
constexpr tools::CameraPose kIconPose{"icon", -3.6f, 3.4f, -3.6f, 45, -30};
constexpr int kOversampling = 4;

// Each square of kOversampling pixels averaged into one.
platform::soft::Frame Reduce(const platform::soft::Frame& large) {
  platform::soft::Frame small{large.width / kOversampling, large.height / kOversampling, {}};
  small.pixels.resize(static_cast<std::size_t>(small.width) * small.height);
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      std::uint32_t sum[3] = {};
      for (int dy = 0; dy < kOversampling; ++dy)
        for (int dx = 0; dx < kOversampling; ++dx) {
          const std::uint32_t argb = platform::media::Rgb565ToArgb(
              large.At(x * kOversampling + dx, y * kOversampling + dy));
          for (int c = 0; c < 3; ++c) sum[c] += (argb >> (16 - 8 * c)) & 0xFF;
        }
      constexpr std::uint32_t kCount = kOversampling * kOversampling;
      std::uint32_t argb = 0xFF000000u;
      for (int c = 0; c < 3; ++c) argb |= (sum[c] + kCount / 2) / kCount << (16 - 8 * c);
      small.pixels[static_cast<std::size_t>(y) * small.width + x] =
          platform::media::ArgbTo565(argb);
    }
  }
  return small;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
    text += kDigits[group >> 18];
    text += kDigits[(group >> 12) & 63];
    text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

// The PNG at `png` inside an SVG; false with the reason in `error`.
bool WriteSvg(const fs::path& png, const fs::path& svg, int size, std::string& error) {
  const platform::FileRead picture =
      platform::ReadWholeFile(png.string(), platform::media::kMaxPngFileBytes);
  if (!picture.ok()) {
    error = picture.error;
    return false;
  }
  std::ofstream out(svg);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
      << "\" viewBox=\"0 0 " << size << ' ' << size << "\">\n  <image width=\"" << size
      << "\" height=\"" << size << "\" href=\"data:image/png;base64," << Base64(picture.bytes)
      << "\"/>\n</svg>\n";
  out.close();
  if (!out.good()) error = "it could not be written";
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make-icons MEDIA_DIR ICONS_DIR APP_ID\n";
    return 2;
  }
  const fs::path icons = fs::path(argv[2]) / "hicolor";
  const std::string name = argv[3];
  try {
    fs::path largest;
    for (const int size : {48, 256}) {
      tools::Harness harness(argv[1], 4);
      harness.SetBackBuffer(size * kOversampling, size * kOversampling);
      harness.Init();
      const fs::path dir = icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      fs::create_directories(dir);
      largest = dir / (name + ".png");
      const std::string error =
          platform::media::WritePng(Reduce(harness.Render(kIconPose)), largest.string());
      if (!error.empty()) {
        std::cerr << "make-icons: cannot write " << error << '\n';
        return 1;
      }
    }
    const fs::path scalable = icons / "scalable" / "apps";
    fs::create_directories(scalable);
    std::string error;
    if (!WriteSvg(largest, scalable / (name + ".svg"), 256, error)) {
      std::cerr << "make-icons: cannot write " << (scalable / (name + ".svg")).string() << ": "
                << error << '\n';
      return 1;
    }
  } catch (const platform::Error& failure) {
    std::cerr << "make-icons: " << failure.what() << '\n';
    return 1;
  } catch (const fs::filesystem_error& failure) {
    std::cerr << "make-icons: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
