// frame_keys.h -- the keys that act on the picture rather than the walk: F3 shows and hides the
// frame-rate panel, F12 and PrintScreen take a screenshot, unless bound to others. Sits
// between the device and the window as the target the device presents to.
#pragma once

#include <SDL.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_names.h"
#include "platform/sdl/frame_stats.h"
#include "platform/sdl/screenshots.h"
#include "platform/soft/text_overlay.h"

namespace platform::sdl {

// The panel's lines for the last whole second: "60 fps", "2.3 ms CPU a frame"; dashes before
// the first second is over.
std::vector<std::string> FrameRateLines(const FrameStats& stats);

// Whether the event is a press (not a repeat) of one of `keys` (codes as ToSet1 gives them).
bool Pressed(const std::vector<std::uint8_t>& keys, const SDL_Event& event);

// A press of a window-mode key (F11 unless bound otherwise) or of Alt+Enter (either Enter),
// which is a chord rather than a key a binding names, and what desktop programs switch by.
bool IsWindowModeSwitch(const SDL_Event& event, const FrameKeyBindings& keys);

class FrameKeys : public PresentTarget {
 public:
  // Frames go on to `window`; screenshots to the pictures folder `folders` names.
  FrameKeys(PresentTarget& window, const FrameStats& stats,
            UserFolders folders = SystemUserFolders())
      : stats_(stats), panel_(window), writer_(std::move(folders), stdout, stderr) {}
  void ShowFrameRate(bool shown) { frame_rate_shown_ = shown; }
  // The keys of the screenshot and the panel from now on; the window mode's are the system's.
  void Bind(const FrameKeyBindings& keys) { keys_ = keys; }
  // The program's own lines (its settings), shown instead of the frame rate while there are any.
  void ShowLines(std::vector<std::string> lines) { lines_ = std::move(lines); }
  // Acts on a key pressed, not on its repeats. The event still goes to the keyboard state:
  // the walk reads none of these keys.
  void Handle(const SDL_Event& event);
  // The screenshot is the back buffer as presented, without the panel.
  void Present(const std::uint16_t* pixels, int width, int height) override;
  // Not while a screenshot waits for the pixels, nor when the panel's lines change.
  bool PresentAgain(int width, int height) override;
  bool ShowsFramesAgain() const override { return panel_.ShowsFramesAgain(); }

 private:
  void UpdatePanel();

  const FrameStats& stats_;
  FrameKeyBindings keys_;
  soft::PanelTarget panel_;
  ScreenshotWriter writer_;
  bool frame_rate_shown_ = false;
  std::vector<std::string> lines_;
  std::int64_t panel_second_ = -1;  // the second the panel's lines are of
  std::optional<std::time_t> screenshot_asked_;
};

}  // namespace platform::sdl
