// capture_target.h -- a presentation target that keeps what is presented, and writes frames
// as PNG pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/present_target.h"

namespace platform::soft {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // R5G6B5
  std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class CaptureTarget : public PresentTarget {
 public:
  void Present(const std::uint16_t* pixels, int width, int height) override;
  // The frame is kept by swapping buffers with the device: presenting copies nothing.
  bool TakeFrame(std::vector<std::uint16_t>& pixels, int width, int height) override;
  // The last frame presented; empty before the first.
  const Frame& last() const { return last_; }
  int presented() const { return presented_; }

 private:
  Frame last_;
  int presented_ = 0;
};

// Writes an R5G6B5 frame as an 8-bit RGB PNG; returns an empty string or the reason it failed.
std::string WritePng(const Frame& frame, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG into R5G6B5; returns false with the reason in `error`.
bool ReadPng(const std::string& path, Frame& frame, std::string& error);

}  // namespace platform::soft
