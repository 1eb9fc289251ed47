/*
 * Stands in the path of each presented frame: copies it for a screenshot when one was asked for,
 * brings the panel's lines up to date, and passes the pixels on to the panel's target. Handle only
 * records what a key press asks for; the next Present or PresentAgain acts on it. A waiting
 * screenshot makes PresentAgain decline, so that the device comes back through Present with the
 * pixels.
 */
#include "platform/sdl/frame_keys.h"

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_input.h"

namespace platform::sdl {

std::vector<std::string> FrameRateLines(const FrameStats& stats) {
  if (stats.seconds() == 0) return {"-- fps", "-- ms CPU a frame"};
  char fps[32], cpu[48];
  std::snprintf(fps, sizeof fps, "%.0f fps", FramesPerSecond(stats.last_second()));
  std::snprintf(cpu, sizeof cpu, "%.1f ms CPU a frame", CpuMsPerFrame(stats.last_second()));
  return {fps, cpu};
}

bool Pressed(const std::vector<std::uint8_t>& keys, const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
  // A code of 0 counts as no key, so it matches nothing even if `keys` holds a 0.
  const std::uint8_t code = ToSet1(event.key.keysym.scancode);
  return code != 0 && std::find(keys.begin(), keys.end(), code) != keys.end();
}

bool IsWindowModeSwitch(const SDL_Event& event, const FrameKeyBindings& keys) {
  if (Pressed(keys.window_mode, event)) return true;
  if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return false;
  const SDL_Scancode key = event.key.keysym.scancode;
  return (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) &&
         (event.key.keysym.mod & KMOD_ALT) != 0;
}

void FrameKeys::Handle(const SDL_Event& event) {
  if (Pressed(keys_.frame_rate, event)) frame_rate_shown_ = !frame_rate_shown_;
  if (Pressed(keys_.screenshot, event)) {
#if defined(__EMSCRIPTEN__)
    // A page has neither a pictures folder nor a thread to write one on.
    std::fprintf(stderr, "walkthrough: screenshots are not taken in a browser\n");
#else
    // Named by this moment; the frame presented next is saved, at most a frame later.
    screenshot_asked_ = std::time(nullptr);
#endif
  }
}

void FrameKeys::Present(const std::uint16_t* pixels, int width, int height) {
  if (screenshot_asked_) {
    // A copy, because `pixels` is valid only during this call and the writer's thread uses the
    // frame after it.
    soft::Frame frame{width, height, {pixels, pixels + static_cast<std::size_t>(width) * height}};
    writer_.Save(std::move(frame), *screenshot_asked_);
    screenshot_asked_.reset();
  }
  UpdatePanel();
  panel_.Present(pixels, width, height);
}

bool FrameKeys::PresentAgain(int width, int height) {
  if (screenshot_asked_) return false;
  // Comes before asking the panel, so that its answer is about the lines due now.
  UpdatePanel();
  return panel_.PresentAgain(width, height);
}

void FrameKeys::UpdatePanel() {
  if (!lines_.empty()) {
    panel_second_ = -1;  // the frame rate's lines are made again once these go
    panel_.Show(lines_);
  } else if (!frame_rate_shown_) {
    panel_second_ = -1;
    panel_.Show({});
  } else if (panel_second_ != stats_.seconds()) {
    // The lines are made once for each new second, not for each frame: from -1, the first pass at
    // 0 seconds shows the dashes, and they stay until the count reaches 1.
    panel_second_ = stats_.seconds();
    panel_.Show(FrameRateLines(stats_));
  }
}

}  // namespace platform::sdl
