#include "platform/sdl/sdl_system.h"

#include <chrono>
#include <cstring>
#include <iostream>

#include "platform/sdl/sdl_sound.h"
#include "platform/soft/render_queue.h"
#include "platform/soft/soft_d3dx.h"
#include "platform/soft/soft_device.h"

namespace platform::sdl {
namespace {

constexpr const char* kCaption = "Form1";
constexpr const char* kMessageTitle = "walkthrough";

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

WindowPresenter::~WindowPresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void WindowPresenter::Present(const std::uint16_t* pixels, int width, int height) {
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      throw FailureStatus(E_FAIL,
                          std::string("Present: no renderer for the window: ") + SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  }
  if (texture_ == nullptr || width != width_ || height != height_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (texture_ == nullptr) throw FailureStatus(E_FAIL, std::string("Present: ") + SDL_GetError());
    width_ = width;
    height_ = height;
    // Scaled to the window with the aspect kept; the bars are the renderer's clear colour.
    SDL_RenderSetLogicalSize(renderer_, width, height);
  }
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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  video_ = true;
  // SDL quietly falls back to drivers that show nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
    error = std::string("no display: SDL found only its \"") + (driver ? driver : "none") +
            "\" video driver (is DISPLAY or WAYLAND_DISPLAY set?)";
    return false;
  }
  return true;
}

void SdlSystem::Run(WindowEvents& window) {
  events_ = &window;
  // The window of Form1: no border, no taskbar button, covering the desktop (maximised, with
  // no change of display mode), hidden until start-up shows it.
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                                 SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (window_ == nullptr)
    throw FailureStatus(E_FAIL, std::string("cannot create the window: ") + SDL_GetError());
  presenter_ = std::make_unique<WindowPresenter>(window_);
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
    const bool close_request =
        event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
    if (close_request) {
      std::int16_t cancel = 0;
      events_->Form_Unload(cancel);  // ends the process from in here
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
        input_->mouse_acquired) {
      // Capture again what the focus loss let go of; the pointer's jump back is not a turn.
      SDL_SetRelativeMouseMode(SDL_TRUE);
      input_->discard_next_motion = true;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      input_->down.fill(false);  // keys released elsewhere would stay down otherwise
    }
  }
}

void SdlSystem::MsgBox(const std::string& text) {
  std::cerr << text << '\n';
  // A box on the desktop waits for OK; the window, if shown, must not hold the mouse meanwhile.
  const bool captured = SDL_GetRelativeMouseMode();
  if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_ShowSimpleMessageBox(0, kMessageTitle, text.c_str(), nullptr);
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
