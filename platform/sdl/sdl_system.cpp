#include "platform/sdl/sdl_system.h"

#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/signal_watch.h"
#include "platform/sdl/x11_watch.h"
#include "platform/soft/render_queue.h"
#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"

namespace platform::sdl {
namespace {

constexpr const char* kCaption = "Form1";
constexpr const char* kMessageTitle = "walkthrough";
// The device's back buffer, which the window shows scaled.
constexpr int kFrameWidth = 800, kFrameHeight = 600;

// Raises ProcessEnded when a signal has asked the program to end.
void EndIfSignalled() {
  if (const int signal = signal_watch::Pending())
    throw ProcessEnded{signal_watch::StatusFor(signal)};
}

// The window of Form1: no border, no taskbar button, covering the desktop (no change of display
// mode), hidden until start-up shows it. It is made at the desktop's size, since without a
// window manager nobody answers the request for full screen and the window keeps the size it
// was made with. SDL's default renderer draws through OpenGL, so the window is made for it.
SDL_Window* MakeWindow() {
  SDL_Rect desktop{0, 0, kFrameWidth, kFrameHeight};
  SDL_GetDisplayBounds(0, &desktop);
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                       SDL_WINDOW_FULLSCREEN_DESKTOP;
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = driver != nullptr && SDL_strcasecmp(driver, "software") == 0;
  // SDL's software renderer draws into the window's surface, which SDL would otherwise back
  // with an OpenGL renderer of its own, re-creating the window for it.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = nullptr;
  if (!software) {
    window = SDL_CreateWindow(kCaption, desktop.x, desktop.y, desktop.w, desktop.h,
                              flags | SDL_WINDOW_OPENGL);
  }
  if (window == nullptr)  // no OpenGL here: the renderer will be SDL's software one
    window = SDL_CreateWindow(kCaption, desktop.x, desktop.y, desktop.w, desktop.h, flags);
  if (window == nullptr)
    throw FailureStatus(E_FAIL, std::string("cannot create the window: ") + SDL_GetError());
  return window;
}

class SdlDirectX : public DirectX8 {
 public:
  SdlDirectX(std::shared_ptr<InputState> input, soft::TargetLookup lookup)
      : input_(std::move(input)), lookup_(std::move(lookup)) {}
  Handle<DirectInput8> DirectInputCreate() override { return MakeHandle<SdlInput>(input_); }
  Handle<DirectSound8> DirectSoundCreate(const std::string& device_id) override {
    if (!device_id.empty()) return {};  // only the default device is known here
    return OpenDefaultSound();
  }
  Handle<Direct3D8> Direct3DCreate() override {
    return MakeHandle<soft::SoftDirect3D8>(lookup_, soft::DefaultRenderThreads());
  }

 private:
  std::shared_ptr<InputState> input_;
  soft::TargetLookup lookup_;
};

}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window) {
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr)
    throw FailureStatus(E_FAIL, std::string("no renderer for the window: ") + SDL_GetError());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  MakeTexture(kFrameWidth, kFrameHeight);
}

WindowPresenter::~WindowPresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void WindowPresenter::MakeTexture(int width, int height) {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) throw FailureStatus(E_FAIL, std::string("Present: ") + SDL_GetError());
  width_ = width;
  height_ = height;
  // Scaled to the window with the aspect kept; the bars are the renderer's clear colour.
  SDL_RenderSetLogicalSize(renderer_, width, height);
}

void WindowPresenter::Present(const std::uint16_t* pixels, int width, int height) {
  if (width != width_ || height != height_) MakeTexture(width, height);
  SDL_UpdateTexture(texture_, nullptr, pixels, width * 2);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

SdlSystem::SdlSystem() : input_(std::make_shared<InputState>()) {}

SdlSystem::~SdlSystem() {
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  if (video_) SDL_Quit();
}

bool SdlSystem::Open(std::string& error) {
  // A full-screen window that loses the focus stays where it is instead of minimising, so
  // that the picture is there when the user comes back.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Signals are watched by signal_watch; SDL's own handlers would turn only two of them into
  // close requests, and none while a message box waits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  video_ = started;
  // SDL quietly falls back to drivers that show nothing.
  const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver != nullptr && std::strcmp(driver, "offscreen") && std::strcmp(driver, "dummy"))
    return true;
  const std::string unreachable = x11_watch::ConnectionProblem();
  if (!unreachable.empty()) {
    error = "no display: " + unreachable;
  } else if (!started) {
    error = std::string("no display: ") + SDL_GetError();
  } else {
    error = std::string("no display: SDL found only its \"") + driver +
            "\" video driver (is DISPLAY or WAYLAND_DISPLAY set?)";
  }
  return false;
}

void SdlSystem::Run(WindowEvents& window) {
  events_ = &window;
  window_ = MakeWindow();
  x11_watch::WatchWindow(window_);
  presenter_ = std::make_unique<WindowPresenter>(window_);
  // The window that a user or a window manager sees from now on is the one that lives to the
  // end; a close request sent to it waits for the first yield.
  x11_watch::WatchWindow(window_);
  window.Form_Load();
}

void SdlSystem::ShowWindow() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void SdlSystem::DoEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (input_->Handle(event)) continue;
    if (x11_watch::IsDestroyed(event)) x11_watch::EndForLostWindow();
    const bool close_request =
        event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
    if (close_request) {
      std::int16_t cancel = 0;
      events_->Form_Unload(cancel);  // ends the process from in here
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
        input_->mouse_acquired) {
      // Capture again what the focus loss let go of.
      SDL_SetRelativeMouseMode(SDL_TRUE);
    }
  }
  // A signal to end takes the way of a close request.
  if (signal_watch::Pending()) {
    std::int16_t cancel = 0;
    events_->Form_Unload(cancel);
  }
}

void SdlSystem::MsgBox(const std::string& text) {
  std::cerr << text << '\n';
  // A box on the desktop waits for OK; the window, if shown, must not hold the mouse meanwhile.
  const bool captured = SDL_GetRelativeMouseMode();
  if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  signal_watch::SetBoxOpen(true);
  if (!signal_watch::Pending()) SDL_ShowSimpleMessageBox(0, kMessageTitle, text.c_str(), nullptr);
  signal_watch::SetBoxOpen(false);
  EndIfSignalled();  // the box was ended by a signal, or never shown
  if (captured) SDL_SetRelativeMouseMode(SDL_TRUE);
}

void SdlSystem::UnloadWindow() {
  std::int16_t cancel = 0;
  events_->Form_Unload(cancel);
}

void SdlSystem::EndProcess() {
  throw ProcessEnded{0};
}

WindowHandle SdlSystem::hWnd() {
  return static_cast<WindowHandle>(SDL_GetWindowID(window_));
}

std::string SdlSystem::AppPath() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return ".";
  std::string path = base;
  SDL_free(base);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::int32_t SdlSystem::GetTickCount() {
  // Milliseconds of the monotonic clock (since boot on Linux), wrapping at 32 bits.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

Handle<DirectX8> SdlSystem::CreateDirectX8() {
  const WindowHandle own = hWnd();
  soft::PresentTarget* presenter = presenter_.get();
  return MakeHandle<SdlDirectX>(input_, [own, presenter](WindowHandle window) {
    return window == own ? presenter : nullptr;
  });
}

Handle<D3DX8> SdlSystem::CreateD3DX8() {
  return MakeHandle<soft::SoftD3DX8>();
}

}  // namespace platform::sdl
