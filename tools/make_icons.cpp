// make_icons.cpp -- draws the program's icon, the textured cube in the room, with the software
// device and writes it where the desktop looks for it: 48 and 256 pixels square as PNG, and
// the scalable one as an SVG that holds the 256-pixel picture, so that every size shows the
// same pixels. Each PNG is drawn at four times its size and averaged down, since the device
// does not smooth edges.
//
//   make-icons MEDIA_DIR ICONS_DIR APP_ID [ICO_FILE]
//
// writes ICONS_DIR/hicolor/{48x48,256x256,scalable}/apps/APP_ID.{png,svg}, and when named
// ICO_FILE, the Windows icon of the same two pictures.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/media/colour.h"
#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/program_start.h"
#include "platform/soft/capture_target.h"
#include "tools/harness.h"

namespace {

namespace fs = std::filesystem;

// From near a corner, looking down at the cube with two walls and the floor behind it.
constexpr tools::CameraPose kIconPose{"icon", -3.6f, 3.4f, -3.6f, 45, -30};
constexpr int kOversampling = 4;

// Each square of kOversampling pixels averaged into one.
platform::media::Frame Reduce(const platform::media::Frame& large) {
  platform::media::Frame small{large.width / kOversampling, large.height / kOversampling, {}};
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

// A Windows icon file of the pictures, each as a 32-bit device-independent bitmap, the form
// every Windows reads: the bitmap's header (with twice the height, for the mask that
// follows), its rows bottom up in BGRA, then an empty transparency mask of one bit a pixel.
bool WriteIco(const std::vector<platform::media::Frame>& pictures, const fs::path& ico) {
  std::vector<unsigned char> header, data;
  const auto put = [](std::vector<unsigned char>& to, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  put(header, 0, 2);  // reserved
  put(header, 1, 2);  // an icon, not a cursor
  put(header, static_cast<std::uint32_t>(pictures.size()), 2);
  const std::size_t first = 6 + 16 * pictures.size();
  for (const platform::media::Frame& picture : pictures) {
    const auto side = static_cast<std::uint32_t>(picture.width);
    const std::uint32_t mask_row = (side + 31) / 32 * 4;
    const std::uint32_t bytes = 40 + side * side * 4 + mask_row * side;
    put(header, side % 256, 1);  // width, 0 for 256
    put(header, side % 256, 1);  // height
    put(header, 0, 2);           // no palette, reserved
    put(header, 1, 2);           // planes
    put(header, 32, 2);          // bits a pixel
    put(header, bytes, 4);
    put(header, static_cast<std::uint32_t>(first + data.size()), 4);
    put(data, 40, 4);  // BITMAPINFOHEADER
    put(data, side, 4);
    put(data, 2 * side, 4);
    put(data, 1, 2);
    put(data, 32, 2);
    for (int i = 0; i < 6; ++i) put(data, 0, 4);  // uncompressed, sizes and palette unset
    for (int y = picture.height - 1; y >= 0; --y)
      for (int x = 0; x < picture.width; ++x)
        put(data, platform::media::Rgb565ToArgb(picture.At(x, y)) | 0xFF000000u, 4);
    data.insert(data.end(), static_cast<std::size_t>(mask_row) * side, 0);
  }
  std::ofstream out(ico, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "make-icons");
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: make-icons MEDIA_DIR ICONS_DIR APP_ID [ICO_FILE]\n";
    return 2;
  }
  const fs::path icons = platform::FilePath(argv[2]) / "hicolor";
  const std::string name = argv[3];
  try {
    fs::path largest;
    std::vector<platform::media::Frame> pictures;
    for (const int size : {48, 256}) {
      tools::Harness harness(argv[1], 4);
      harness.SetBackBuffer(size * kOversampling, size * kOversampling);
      harness.Init();
      const fs::path dir = icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      fs::create_directories(dir);
      largest = dir / (name + ".png");
      pictures.push_back(Reduce(harness.Render(kIconPose)));
      const std::string error = platform::media::WritePng(pictures.back(), largest.string());
      if (!error.empty()) {
        std::cerr << "make-icons: cannot write " << error << '\n';
        return 1;
      }
    }
    if (argc == 5 && !WriteIco(pictures, platform::FilePath(argv[4]))) {
      std::cerr << "make-icons: cannot write " << argv[4] << '\n';
      return 1;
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
