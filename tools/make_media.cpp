// make_media.cpp -- writes the five media files of the walk-through into a folder: three
// bitmaps and two wave files, drawn and synthesised here, the same bytes on every run.
//
//   make-media DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/media/little_endian.h"
#include "platform/paths.h"
#include "platform/program_start.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rng {  // a fixed linear congruential generator: the same media on every machine
  std::uint32_t state;
  std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  double Unit() { return (Next() >> 8) / 16777216.0; }
};

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = platform::OpenFile(path, "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

struct Rgb {
  std::uint8_t r, g, b;
};

// Bottom-up BMP with a BITMAPINFOHEADER: 24-bit, or 8-bit with a palette.
std::vector<std::uint8_t> Bmp(int w, int h, int bpp, const std::vector<Rgb>& palette,
                              const std::vector<std::uint8_t>& rows_top_down) {
  const std::uint32_t stride = ((w * bpp + 31) / 32) * 4;
  const std::uint32_t palette_bytes = static_cast<std::uint32_t>(palette.size()) * 4;
  const std::uint32_t offset = 14 + 40 + palette_bytes;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * h);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, bpp);
  Put32(out, 0);
  Put32(out, stride * h);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(palette.size()));
  Put32(out, 0);
  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  const int bytes_per_pixel = bpp / 8;
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* row =
        rows_top_down.data() + static_cast<std::size_t>(y) * w * bytes_per_pixel;
    for (int i = 0; i < w * bytes_per_pixel; ++i) out.push_back(row[i]);
    for (std::uint32_t pad = w * bytes_per_pixel; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> Rgb24(int w, int h, const std::vector<Rgb>& pixels) {
  std::vector<std::uint8_t> rows;
  for (const Rgb& c : pixels) {
    rows.push_back(c.b);
    rows.push_back(c.g);
    rows.push_back(c.r);
  }
  return Bmp(w, h, 24, {}, rows);
}

// UVMAP: a grid of 8 x 8 cells whose red grows with u (to the right) and green with v
// (downwards); the top-left cell carries a white "F", which reads wrongly when mirrored.
std::vector<std::uint8_t> UvMap() {
  constexpr int kSize = 256, kCell = 32;
  std::vector<Rgb> px(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int cu = x / kCell, cv = y / kCell;
      Rgb c{static_cast<std::uint8_t>(40 + cu * 30), static_cast<std::uint8_t>(40 + cv * 30),
            static_cast<std::uint8_t>(((cu + cv) % 2) ? 200 : 120)};
      if (x % kCell < 2 || y % kCell < 2) c = {20, 20, 30};
      px[y * kSize + x] = c;
    }
  }
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px[y * kSize + x] = {255, 255, 255};
  };
  fill(8, 6, 12, 28);    // the F's stem
  fill(12, 6, 26, 10);   // its top bar
  fill(12, 15, 22, 19);  // its middle bar
  return Rgb24(kSize, kSize, px);
}

// Floor: 4 x 4 square tiles in two tones with grout, and a little grain.
std::vector<std::uint8_t> Floor() {
  constexpr int kSize = 256, kTile = 64;
  Rng rng{7};
  std::vector<Rgb> px(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool dark = ((x / kTile) + (y / kTile)) % 2 == 1;
      const int grain = static_cast<int>(rng.Unit() * 16) - 8;
      int r = dark ? 120 : 196, g = dark ? 82 : 170, b = dark ? 56 : 128;
      if (x % kTile < 3 || y % kTile < 3) r = g = b = 70;
      auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      px[y * kSize + x] = {clamp(r + grain), clamp(g + grain), clamp(b + grain)};
    }
  }
  return Rgb24(kSize, kSize, px);
}

// Stucco: 8-bit paletted value noise in warm greys, tiling seamlessly.
std::vector<std::uint8_t> Stucco() {
  constexpr int kSize = 256;
  Rng rng{11};
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<std::uint8_t>(110 + i * 120 / 255),
                  static_cast<std::uint8_t>(100 + i * 115 / 255),
                  static_cast<std::uint8_t>(90 + i * 100 / 255)};
  }
  auto octave = [&](int cells) {
    std::vector<double> lattice(cells * cells);
    for (double& v : lattice) v = rng.Unit();
    std::vector<double> out(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const double fx = x * cells / double(kSize), fy = y * cells / double(kSize);
        const int x0 = int(fx), y0 = int(fy);
        const double tx = fx - x0, ty = fy - y0;
        auto at = [&](int i, int j) { return lattice[(j % cells) * cells + (i % cells)]; };
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        out[y * kSize + x] = top + (bottom - top) * sy;
      }
    }
    return out;
  };
  const auto coarse = octave(8), middle = octave(32), fine = octave(128);
  std::vector<std::uint8_t> rows(kSize * kSize);
  for (int i = 0; i < kSize * kSize; ++i) {
    const double v = 0.45 * coarse[i] + 0.35 * middle[i] + 0.20 * fine[i];
    rows[i] = static_cast<std::uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255));
  }
  return Bmp(kSize, kSize, 8, palette, rows);
}

std::vector<std::uint8_t> Wav(int rate, const std::vector<double>& samples) {
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  Put32(out, 36 + data_bytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate * 2);
  Put16(out, 2);
  Put16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  Put32(out, data_bytes);
  for (double s : samples) {
    const long v = std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 32767);
    Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  return out;
}

// A two-note chime falling a fifth, each note with a soft attack and a bell-like decay.
std::vector<std::uint8_t> StartChime() {
  constexpr int kRate = 22050;
  std::vector<double> s(static_cast<std::size_t>(kRate * 1.1));
  const double notes[2][2] = {{659.25, 0.0}, {440.0, 0.28}};  // E5, then A4
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (const auto& note : notes) {
      const double local = t - note[1];
      if (local < 0) continue;
      const double envelope = std::fmin(1.0, local / 0.01) * std::exp(-local * 4.0);
      v += envelope *
           (std::sin(2 * kPi * note[0] * local) + 0.3 * std::sin(4 * kPi * note[0] * local));
    }
    s[i] = 0.35 * v;
  }
  return Wav(kRate, s);
}

// A footstep: a low thump under a short burst of filtered noise (the scuff of a sole). It is
// recorded at 11025 samples per second so that at the 7540 it is played at, it is a heavier,
// slower step of about a quarter of a second.
std::vector<std::uint8_t> Footstep() {
  constexpr int kRate = 11025;
  Rng rng{3};
  std::vector<double> s(static_cast<std::size_t>(kRate * 0.17));
  double low = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double noise = rng.Unit() * 2 - 1;
    low += (noise - low) * 0.25;  // one-pole low-pass
    const double scuff = low * std::exp(-t * 38.0) * 1.6;
    const double thump =
        std::sin(2 * kPi * 95 * t) * std::exp(-t * 30.0) * std::fmin(1.0, t / 0.003);
    s[i] = 0.6 * (scuff + thump);
  }
  return Wav(kRate, s);
}

}  // namespace

int main(int argc, char** argv) {
  const platform::ProgramStart start(argc, argv, "make-media");
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-media DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = Write(dir + "/UVMAP.bmp", UvMap()) && Write(dir + "/floor.bmp", Floor()) &&
                  Write(dir + "/stucco8.bmp", Stucco()) &&
                  Write(dir + "/logoff.wav", StartChime()) && Write(dir + "/step.wav", Footstep());
  return ok ? 0 : 1;
}
