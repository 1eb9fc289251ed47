// raster_target.h -- a small colour and depth target with a coverage counter, for drawing
// triangles straight into the rasterizer, and deterministic numbers for random geometry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/soft/rasterizer.h"

namespace testing_support {

// Pixel coordinates grow right and down; the colour starts black and the depth far.
struct Target {
  Target(int w, int h)
      : width(w), height(h), colour(w * h, 0), depth(w * h, 0xFFFF), coverage(w * h, 0) {}
  int width, height;
  std::vector<std::uint16_t> colour, depth, coverage;

  platform::soft::RenderTarget view() {
    return {colour.data(), depth.data(), width, height, coverage.data()};
  }
  // A vertex at pixel position (px, py) with w = 1; multiples of 1/16 are exact.
  platform::soft::ClipVertex At(float px, float py, float z = 0.5f, float u = 0,
                                float v = 0) const {
    return {px * 2 / width - 1, 1 - py * 2 / height, z, 1, u, v};
  }
  void Draw(const platform::soft::DrawState& state, const platform::soft::ClipVertex& a,
            const platform::soft::ClipVertex& b, const platform::soft::ClipVertex& c) {
    platform::soft::DrawTriangle(view(), state, a, b, c);
  }
  // The coverage counter as rows of digits, '.' for zero.
  std::string Art() const {
    std::string art;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int n = coverage[y * width + x];
        art += n == 0 ? '.' : static_cast<char>('0' + std::min(n, 9));
      }
      art += '\n';
    }
    return art;
  }
  // Pixels covered other than exactly once, for messages that say where.
  std::string NotOnce() const {
    std::string where;
    for (int i = 0; i < width * height; ++i) {
      if (coverage[i] != 1) {
        where += " (" + std::to_string(i % width) + "," + std::to_string(i / width) + ")x" +
                 std::to_string(coverage[i]);
      }
    }
    return where;
  }
  std::uint16_t Colour(int x, int y) const { return colour[y * width + x]; }
  std::uint16_t Depth(int x, int y) const { return depth[y * width + x]; }
};

// Deterministic numbers for random geometry.
struct Lcg {
  std::uint32_t seed;
  std::uint32_t Next() { return seed = seed * 1664525u + 1013904223u; }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // 0 ... 1
  int Below(int n) { return static_cast<int>((Next() >> 8) % static_cast<std::uint32_t>(n)); }
};

// A lattice of cells x cells quads over the whole target, inner corners jittered by up to two
// pixels in whole sixteenths (so that centres, edges and corners coincide often), each quad
// split along one diagonal or the other: three vertices a triangle, clockwise and not.
inline std::vector<platform::soft::ClipVertex> JitteredMesh(const Target& t, int cells,
                                                            std::uint32_t seed) {
  Lcg random{seed};
  std::vector<float> x((cells + 1) * (cells + 1)), y(x.size());
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const bool inner = i > 0 && i < cells && j > 0 && j < cells;
      const float jx = inner ? std::round((random.Unit() - 0.5f) * 64) / 16 : 0;
      const float jy = inner ? std::round((random.Unit() - 0.5f) * 64) / 16 : 0;
      x[j * (cells + 1) + i] = static_cast<float>(t.width) * i / cells + jx;
      y[j * (cells + 1) + i] = static_cast<float>(t.height) * j / cells + jy;
    }
  }
  auto at = [&](int i, int j) { return t.At(x[j * (cells + 1) + i], y[j * (cells + 1) + i]); };
  std::vector<platform::soft::ClipVertex> triangles;
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const auto a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
      if (random.Unit() < 0.5f) {
        triangles.insert(triangles.end(), {a, b, d, a, d, c});
      } else {
        triangles.insert(triangles.end(), {a, b, c, c, b, d});
      }
    }
  }
  return triangles;
}

}  // namespace testing_support
