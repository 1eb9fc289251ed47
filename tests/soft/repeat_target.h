// repeat_target.h -- a presentation target that takes frames as the capture target does and
// shows the last one again when asked, while told to: it counts both.
#pragma once

#include "platform/soft/capture_target.h"

namespace testing_support {

class RepeatTarget : public platform::soft::CaptureTarget {
 public:
  bool ShowsFramesAgain() const override { return true; }
  bool PresentAgain(int width, int height) override {
    if (!shows_again || presented() == 0 || width != last().width || height != last().height)
      return false;
    ++again;
    return true;
  }
  bool shows_again = true;  // false: asks for the pixels, as an exposed window does
  int again = 0;            // frames shown again
};

}  // namespace testing_support
