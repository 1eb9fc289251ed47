// sdl_system.h -- the window system on SDL2: the program's one borderless full-screen window,
// its events, the message box, time, and the DirectX root with SDL input and sound and the
// software device presenting into the window.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/sdl_input.h"
#include "platform/soft/present_target.h"
#include "platform/system.h"

namespace platform::sdl {

// Shows 800 x 600 frames on the window, scaled to the desktop with the aspect kept and black
// bars, at the display's refresh (vertical sync), as a full-screen device presents.
class WindowPresenter : public soft::PresentTarget {
 public:
  // Makes the renderer and its streaming texture at once, while the window is still hidden:
  // a renderer that needs other window flags makes SDL destroy the window and create another,
  // and what was sent to the first (a close request) would be lost.
  explicit WindowPresenter(SDL_Window* window);
  ~WindowPresenter() override;
  void Present(const std::uint16_t* pixels, int width, int height) override;

 private:
  void MakeTexture(int width, int height);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
};

class SdlSystem : public System {
 public:
  SdlSystem();
  ~SdlSystem() override;
  // Starts SDL's video; false, with the reason, when there is no display to show a window on.
  bool Open(std::string& error);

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

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPresenter> presenter_;
  std::shared_ptr<InputState> input_;
  WindowEvents* events_ = nullptr;
  bool video_ = false;
};

}  // namespace platform::sdl
