// capture_target.h -- a presentation target that keeps what is presented.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/png.h"
#include "platform/present_target.h"

namespace platform::soft {

using media::Frame;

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

}  // namespace platform::soft
