// picture_difference.h -- how far two R5G6B5 pictures of one size are apart, in 8-bit steps of
// the channel that differs most at each pixel.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "platform/soft/capture_target.h"

namespace testing_pictures {

struct Difference {
  double mean = 0;  // over all pixels
  long large = 0;   // pixels more than 48 steps apart: an edge moved, a texel shifted
};

inline Difference Compare(const platform::soft::Frame& got, const platform::soft::Frame& want) {
  Difference result;
  double total = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) {
    const int a = got.pixels[i], b = want.pixels[i];
    const int dr = std::abs((a >> 11) - (b >> 11)) * 8;
    const int dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) * 4;
    const int db = std::abs((a & 31) - (b & 31)) * 8;
    const int d = std::max({dr, dg, db});
    total += d;
    if (d > 48) ++result.large;
  }
  result.mean = got.pixels.empty() ? 0 : total / static_cast<double>(got.pixels.size());
  return result;
}

}  // namespace testing_pictures
