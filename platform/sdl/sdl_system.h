// sdl_system.h -- the window system on SDL2: the program's one borderless full-screen window,
// its events, the message box, time, and the DirectX root with SDL input and sound and the
// caller's graphics presenting into the window.
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/picture_size.h"
#include "platform/present_target.h"
#include "platform/sdl/frame_keys.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/frame_scaler.h"
#include "platform/sdl/frame_stats.h"
#include "platform/sdl/sdl_input.h"
#include "platform/system.h"

namespace platform::sdl {

// How frames reach the screen. The renderer is SDL's accelerated one (OpenGL), cheap on a GPU
// and paced by its vertical sync; the surface is the window's own pixels (XShm on X11), which
// we scale into and pace ourselves, and which loads no OpenGL. On Wayland SDL's only surface
// is a renderer's texture: there the renderer is taken.
enum class PresentPath { kRenderer, kSurface };

// Shows 800 x 600 frames on the window, scaled to the desktop with the aspect kept and black
// bars, in the window's pixels (a high-DPI window has more of them than its size in points).
class WindowPresenter : public PresentTarget {
 public:
  // Makes the renderer and its streaming texture, or the window's surface, at once, while the
  // window is still hidden: a renderer that needs other window flags makes SDL destroy the
  // window and create another, and what was sent to the first (a close request) would be
  // lost. `reason` says why this path was chosen, for --stats. Unless `forced`, a renderer
  // that turns out to draw in software is given up for the surface, on the same window.
  WindowPresenter(SDL_Window* window, PresentPath path, std::string reason, bool forced,
                  FrameStats& stats);
  ~WindowPresenter() override;
  void Present(const std::uint16_t* pixels, int width, int height) override;
  // The window still shows the last frame unless it was invalidated since or its surface or
  // the frame's size changed: then the frame is asked for again. Counted as a frame shown.
  bool PresentAgain(int width, int height) override;
  bool ShowsFramesAgain() const override { return true; }

  PresentPath path() const { return path_; }
  const std::string& reason() const { return reason_; }
  // True when Present waits for the display's refresh itself.
  bool synced() const { return synced_; }
  // Asks the renderer to wait for the display's refresh or not; the surface never waits.
  void SetVsync(bool on);
  // Where the last frame went, in the window's pixels.
  const PictureRect& picture() const { return picture_; }
  // The last frame waited for the display's refresh: false after a frame shown again, which
  // waits for nothing, so that the loop paces itself and does not spin.
  bool waited() const { return waited_; }
  // The window's pixels were shown again or lost (exposed, resized): the next frame sends all.
  void Invalidate() { whole_ = true; }

 private:
  bool OpenRenderer(bool forced);
  void SetUpRenderer();
  void ReadVsync();
  void MakeTexture(int width, int height);
  void PresentToSurface(const std::uint16_t* pixels, int width, int height);

  SDL_Window* window_;
  PresentPath path_;
  std::string reason_;
  FrameStats& stats_;
  bool synced_ = false;
  bool vsync_asked_ = true;  // as the renderer is made
  bool waited_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  PictureRect picture_;
  // The surface path: the layout is made again when the surface or the frame changes.
  SDL_Surface* surface_ = nullptr;
  int surface_w_ = 0, surface_h_ = 0, frame_w_ = 0, frame_h_ = 0;
  Uint32 surface_format_ = 0;
  bool whole_ = true;  // nothing shown yet, or what was shown is lost
  bool own_scaler_ = true;
  FrameScaler scaler_;
};

// How the window starts: covering the desktop (borderless) or as a decorated, resizable
// window; and on which monitor.
struct WindowChoice {
  bool windowed = false;
  int display = 0;  // SDL's index
};

struct DisplaySize {
  int width = 0, height = 0;
};

class SdlSystem : public System {
 public:
  // `graphics` makes the device, which presents to the window.
  explicit SdlSystem(std::shared_ptr<Graphics> graphics);
  ~SdlSystem() override;
  // Starts SDL's video; false, with the reason, when there is no display to show a window on.
  bool Open(std::string& error);
  // Prints the present path, then a line a second of frames and their costs, on stdout.
  void ShowStats() { stats_.Enable(stdout); }
  // After Open: false, with the reason, when there is no such display.
  bool ChooseWindow(const WindowChoice& choice, std::string& error);
  // The chosen display's size in pixels, within what the device draws (4096 a side).
  DisplaySize NativeSize() const;
  // Starts with the frame-rate panel shown, as F3 would.
  void ShowFrameRate() { frame_rate_shown_ = true; }
  void SetVolume(float gain) override { volume_->store(gain); }
  // False: the mouse turns the view without holding the pointer in the window.
  void GrabMouse(bool grab) override;
  // How often frames start: before Run, or while the walk runs.
  void SetFrameCap(const FrameCap& cap) override;
  // In front of the frame rate's while there are lines.
  void ShowPanel(std::vector<std::string> lines) override;

  void Run(WindowEvents& window) override;
  void ShowWindow() override;
  void DoEvents() override;
  // Ends by ProcessEnded with the signal's status when a signal ends the box.
  void MsgBox(const std::string& text) override;
  void UnloadWindow() override;
  [[noreturn]] void EndProcess() override;
  WindowHandle hWnd() override;
  std::string AppPath() override;
  std::int32_t GetTickCount() override;
  Handle<DirectX8> CreateDirectX8() override;
  Handle<D3DX8> CreateD3DX8() override;
  // Before Run or while the walk runs: the screenshot, frame-rate and window-mode keys.
  void SetFrameKeys(const FrameKeyBindings& keys) override;

 private:
  void Dispatch(const SDL_Event& event);
  void WaitForFrame();
  // Alt+Enter and F11: the desktop-covering window and a decorated one, by turns.
  void ToggleWindowMode();
  void CoverDesktop();
  void ShowDecorated();

  std::shared_ptr<Graphics> graphics_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPresenter> presenter_;
  // What the device presents to: F3's panel and screenshots, in front of the presenter.
  std::unique_ptr<FrameKeys> frame_keys_;
  bool frame_rate_shown_ = false;
  FrameKeyBindings frame_key_bindings_;
  std::shared_ptr<std::atomic<float>> volume_ = std::make_shared<std::atomic<float>>(1.0f);
  std::vector<std::string> panel_;
  std::shared_ptr<InputState> input_;
  WindowEvents* events_ = nullptr;
  bool video_ = false;
  WindowChoice choice_;
  bool window_manager_ = false;
  // The decorated window's size, kept from one switch to the next.
  int windowed_w_ = kDefaultWidth, windowed_h_ = kDefaultHeight;
  FrameStats stats_;
  // Pacing where Present does not wait for the display, and whether input came in since the
  // frame began.
  FramePacer pacer_{1'000'000'000 / 60};
  bool fresh_input_ = false;
  FrameCap frame_cap_;
  Pacing pacing_;
  std::int64_t display_period_ns_ = 1'000'000'000 / 60;
};

}  // namespace platform::sdl
