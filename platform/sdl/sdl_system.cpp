#include "platform/sdl/sdl_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "platform/paths.h"
#include "platform/picture_size.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/signal_watch.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_watch.h"

namespace platform::sdl {
namespace {

constexpr const char* kCaption = "Form1";
constexpr const char* kMessageTitle = "walkthrough";
// The device's back buffer, which the window shows scaled.
constexpr int kFrameWidth = kDefaultWidth, kFrameHeight = kDefaultHeight;
// Built for a web page, where the window is the page's canvas.
#if defined(__EMSCRIPTEN__)
constexpr bool kInAPage = true;
#else
constexpr bool kInAPage = false;
#endif

// Raises ProcessEnded when a signal has asked the program to end.
void EndIfSignalled() {
  if (const int signal = signal_watch::Pending())
    throw ProcessEnded{signal_watch::StatusFor(signal)};
}

// Which way to present, and why. Measured under a virtual X server with no GPU, SDL's
// OpenGL renderer runs on Mesa's llvmpipe: about 13 ms of CPU a frame to present, 290 ms of
// start-up to load it, and a crash in glXCreateContext under a 1 GiB address-space limit;
// the window's surface costs a fraction of that. So OpenGL is used only where the X server
// offers direct rendering (a GPU driver) and the renderer it gives is not a software one.
struct PathChoice {
  PresentPath path;
  std::string reason;
  bool forced = false;
};

PathChoice ChoosePath(const char* video, const x11_watch::DisplayOffers& offers) {
  if (const char* forced = SDL_getenv("WALKTHROUGH_PRESENT"); forced != nullptr && *forced) {
    if (SDL_strcasecmp(forced, "gl") == 0)
      return {PresentPath::kRenderer, "WALKTHROUGH_PRESENT=gl", true};
    if (SDL_strcasecmp(forced, "surface") == 0)
      return {PresentPath::kSurface, "WALKTHROUGH_PRESENT=surface", true};
    std::cerr << "walkthrough: WALKTHROUGH_PRESENT is gl or surface, not \"" << forced
              << "\"; choosing by the display\n";
  }
#if defined(_WIN32)
  // SDL would take Direct3D, which draws on OpenGL under Wine (Mesa's llvmpipe on a machine
  // without a GPU) and does not say so: its OpenGL renderer names its renderer, so the rule
  // below holds here too. A driver the user names comes first.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_DEFAULT);
#endif
  // SDL's Wayland driver has no window surface of its own: it would make one of a renderer's
  // texture, so the renderer is taken directly, software OpenGL or not.
  if (video != nullptr && std::strcmp(video, "wayland") == 0)
    return {PresentPath::kRenderer, "Wayland: the window's only surface is a renderer's", true};
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver != nullptr && SDL_strcasecmp(driver, "software") == 0)
    return {PresentPath::kSurface, "SDL_RENDER_DRIVER=software"};
  if (!offers.direct_rendering)
    return {PresentPath::kSurface,
            "the X server offers no direct rendering: OpenGL would be software"};
  return {PresentPath::kRenderer, "the display offers direct rendering"};
}

SDL_Rect DisplayBounds(int display) {
  SDL_Rect bounds{0, 0, kFrameWidth, kFrameHeight};
  SDL_GetDisplayBounds(display, &bounds);
  return bounds;
}

// The decorated window's place: its size, within the display, centred on it.
SDL_Rect DecoratedPlace(int display, int width, int height) {
  const SDL_Rect desktop = DisplayBounds(display);
  width = std::min(width, desktop.w);
  height = std::min(height, desktop.h);
  return {desktop.x + (desktop.w - width) / 2, desktop.y + (desktop.h - height) / 2, width, height};
}

// The window of Form1: no border, no taskbar button, covering the desktop (no change of display
// mode), hidden until start-up shows it. It is made at the desktop's size, since without a
// window manager nobody answers the request for full screen and the window keeps the size it
// was made with; there it is not asked for full screen at all, since SDL would wait 100 ms
// for the answer. Asked for, it starts instead as a decorated, resizable window of 800 x 600.
// For the renderer it is made for OpenGL; where that cannot be, the surface path is taken,
// since a renderer that needs OpenGL later would make SDL re-create the window.
SDL_Window* MakeWindow(PathChoice& choice, const x11_watch::DisplayOffers& offers,
                       const WindowChoice& start) {
  const SDL_Rect place = start.windowed ? DecoratedPlace(start.display, kFrameWidth, kFrameHeight)
                                        : DisplayBounds(start.display);
  const Uint32 mode =
      start.windowed
          ? SDL_WINDOW_RESIZABLE
          : SDL_WINDOW_BORDERLESS | (offers.window_manager ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Covering the desktop it has no taskbar button; as a window of the desktop's it has one.
  // Where the desktop scales windows (Wayland's output scale), it is drawn at its own pixels.
  // Not in a page: SDL's surface there keeps the canvas's size in points, not its pixels.
  const Uint32 flags = SDL_WINDOW_HIDDEN | (start.windowed ? 0 : SDL_WINDOW_SKIP_TASKBAR) | mode |
                       (kInAPage ? 0 : SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Window* window = nullptr;
  if (choice.path == PresentPath::kRenderer) {
    window =
        SDL_CreateWindow(kCaption, place.x, place.y, place.w, place.h, flags | SDL_WINDOW_OPENGL);
    if (window == nullptr) choice = {PresentPath::kSurface, "no OpenGL window"};
  }
  if (window == nullptr)
    window = SDL_CreateWindow(kCaption, place.x, place.y, place.w, place.h, flags);
  if (window == nullptr)
    throw FailureStatus(E_FAIL, std::string("cannot create the window: ") + SDL_GetError());
  return window;
}

// The renderer's OpenGL implementation when it is one known to draw on the CPU, or nothing.
std::string SoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return "";
  if (SDL_strcasecmp(info.name, "software") == 0) return "SDL's software renderer";
  if (SDL_strncasecmp(info.name, "opengl", 6) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return "";
  const std::string renderer_name(reinterpret_cast<const char*>(name));
  // "GDI Generic" is Windows' own OpenGL 1.1 where no GPU driver is installed.
  for (const char* software :
       {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast", "GDI Generic"})
    if (renderer_name.find(software) != std::string::npos) return renderer_name;
  return "";
}

// Any input that could change the next picture; a key's auto-repeat is not.
bool IsFreshInput(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return event.key.repeat == 0;
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return true;
    default:
      return false;
  }
}

// The display's refresh period, 60 Hz when it does not say.
std::int64_t RefreshPeriodNs(SDL_Window* window) {
  SDL_DisplayMode mode{};
  int hz = 0;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0) hz = mode.refresh_rate;
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if ((hz < 24 || hz > 500) && SDL_GetCurrentDisplayMode(display, &mode) == 0)
    hz = mode.refresh_rate;
  if (hz < 24 || hz > 500) hz = 60;
  return 1'000'000'000 / hz;
}

class SdlDirectX : public DirectX8 {
 public:
  SdlDirectX(std::shared_ptr<InputState> input, std::shared_ptr<Graphics> graphics,
             TargetLookup lookup, MasterGain volume)
      : input_(std::move(input)),
        graphics_(std::move(graphics)),
        lookup_(std::move(lookup)),
        volume_(std::move(volume)) {}
  Handle<DirectInput8> DirectInputCreate() override { return MakeHandle<SdlInput>(input_); }
  Handle<DirectSound8> DirectSoundCreate(const std::string& device_id) override {
    if (!device_id.empty()) return {};  // only the default device is known here
    return OpenDefaultSound(volume_);
  }
  Handle<Direct3D8> Direct3DCreate() override { return graphics_->Direct3DCreate(lookup_); }

 private:
  std::shared_ptr<InputState> input_;
  std::shared_ptr<Graphics> graphics_;
  TargetLookup lookup_;
  MasterGain volume_;
};

}  // namespace

WindowPresenter::WindowPresenter(SDL_Window* window, PresentPath path, std::string reason,
                                 bool forced, FrameStats& stats)
    : window_(window), path_(path), reason_(std::move(reason)), stats_(stats) {
  if (path_ == PresentPath::kRenderer && !OpenRenderer(forced)) {
    path_ = PresentPath::kSurface;
  }
  if (path_ == PresentPath::kSurface) {
    // SDL would otherwise back the surface with an OpenGL renderer of its own, re-creating
    // the window for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_ClearError();
    if (SDL_GetWindowSurface(window_) == nullptr) {
      // SDL says nothing when the video driver has no surface of its own (Wayland, KMSDRM):
      // only a renderer can show the frames there.
      std::string why = SDL_GetError();
      if (!why.empty()) throw FailureStatus(E_FAIL, "no surface for the window: " + why);
      const char* video = SDL_GetCurrentVideoDriver();
      why = std::string("SDL's \"") + (video ? video : "?") + "\" video driver has none";
      SDL_ClearError();
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
      if (renderer_ == nullptr)
        throw FailureStatus(
            E_FAIL, "no surface for the window: " + why + ", and no renderer: " + SDL_GetError());
      path_ = PresentPath::kRenderer;
      reason_ = why;
      SetUpRenderer();
    }
  }
}

// False when the renderer would draw in software and another path should be taken instead.
bool WindowPresenter::OpenRenderer(bool forced) {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ != nullptr && !forced) {
    if (const std::string software = SoftwareGl(renderer_); !software.empty()) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      reason_ = "the renderer is " + software;
      return false;
    }
  }
  if (renderer_ == nullptr) {
    if (!forced) {
      reason_ = std::string("no renderer: ") + SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr)
    throw FailureStatus(E_FAIL, std::string("no renderer for the window: ") + SDL_GetError());
  SetUpRenderer();
  return true;
}

void WindowPresenter::SetUpRenderer() {
  ReadVsync();
  waited_ = synced_;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  MakeTexture(kFrameWidth, kFrameHeight);
}

void WindowPresenter::ReadVsync() {
  SDL_RendererInfo info{};
  synced_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

void WindowPresenter::SetVsync(bool on) {
  // The renderer is made asking for it, so the default cap changes nothing.
  if (renderer_ == nullptr || on == vsync_asked_) return;
  vsync_asked_ = on;
  SDL_RenderSetVSync(renderer_, on ? 1 : 0);
  ReadVsync();
  waited_ = waited_ && synced_;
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
}

void WindowPresenter::Present(const std::uint16_t* pixels, int width, int height) {
  stats_.PresentBegins();
  if (path_ == PresentPath::kSurface) {
    PresentToSurface(pixels, width, height);
  } else {
    if (width != width_ || height != height_) MakeTexture(width, height);
    SDL_UpdateTexture(texture_, nullptr, pixels, width * 2);
    // Scaled to the drawable, in pixels, with the aspect kept; the bars are the clear colour.
    int drawable_w = 0, drawable_h = 0;
    SDL_GetRendererOutputSize(renderer_, &drawable_w, &drawable_h);
    picture_ = FitPicture(width, height, drawable_w, drawable_h);
    const SDL_Rect place{picture_.x, picture_.y, picture_.w, picture_.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &place);
    SDL_RenderPresent(renderer_);
    whole_ = false;
  }
  waited_ = synced_;
  stats_.PresentEnds();
}

bool WindowPresenter::PresentAgain(int width, int height) {
  if (whole_) return false;
  if (path_ == PresentPath::kSurface) {
    // A resize makes SDL give the window a new surface, which holds nothing yet.
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface != surface_ || surface->w != surface_w_ ||
        surface->h != surface_h_ || width != frame_w_ || height != frame_h_)
      return false;
  } else if (width != width_ || height != height_) {
    return false;
  }
  // A page counts the pictures put on its canvas (its first frame, its frame rate): there the
  // kept surface is put on it again, and only the drawing is spared.
  if (kInAPage && path_ != PresentPath::kSurface) return false;
  stats_.PresentBegins();
  if (kInAPage) SDL_UpdateWindowSurface(window_);
  waited_ = kInAPage && synced_;
  stats_.PresentEnds();
  return true;
}

void WindowPresenter::PresentToSurface(const std::uint16_t* pixels, int width, int height) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) throw FailureStatus(E_FAIL, std::string("Present: ") + SDL_GetError());
  if (surface != surface_ || surface->w != surface_w_ || surface->h != surface_h_ ||
      surface->format->format != surface_format_ || width != frame_w_ || height != frame_h_) {
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    surface_format_ = surface->format->format;
    frame_w_ = width;
    frame_h_ = height;
    const PixelFormat format{surface->format->BytesPerPixel, surface->format->Rmask,
                             surface->format->Gmask, surface->format->Bmask};
    own_scaler_ = FrameScaler::Supports(format);
    scaler_.Configure(width, height, surface->w, surface->h, format);
    whole_ = true;
  }
  picture_ = scaler_.picture();
  const SDL_Rect rect{picture_.x, picture_.y, picture_.w, picture_.h};
  if (own_scaler_) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (whole_) scaler_.Clear(surface->pixels, surface->pitch);
    scaler_.Scale(pixels, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {  // a rare pixel format: SDL's slower blit does the conversion
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint16_t*>(pixels), width, height, 16, width * 2, SDL_PIXELFORMAT_RGB565);
    if (frame == nullptr) throw FailureStatus(E_FAIL, std::string("Present: ") + SDL_GetError());
    if (whole_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect target = rect;
    SDL_BlitScaled(frame, nullptr, surface, &target);
    SDL_FreeSurface(frame);
  }
  // Only the picture changes from frame to frame: the bars stay as sent.
  const bool sent = whole_ ? SDL_UpdateWindowSurface(window_) == 0
                           : SDL_UpdateWindowSurfaceRects(window_, &rect, 1) == 0;
  whole_ = !sent;
}

SdlSystem::SdlSystem(std::shared_ptr<Graphics> graphics)
    : graphics_(std::move(graphics)), input_(std::make_shared<InputState>()) {}

SdlSystem::~SdlSystem() {
  frame_keys_.reset();  // first: it writes the screenshots still queued
  presenter_.reset();
  x11_watch::ForgetWindow();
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
  // The window's class names the desktop entry (StartupWMClass, Wayland's app id).
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", AppId(), 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId(), 0);
  x11_watch::HandleErrors();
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

// In a browser the window is the page's canvas, which keeps its place and size there: the
// browser's full screen would stretch it without bars.
constexpr bool kCanCoverDesktop = !kInAPage;

bool SdlSystem::ChooseWindow(const WindowChoice& choice, std::string& error) {
  const int displays = SDL_GetNumVideoDisplays();
  if (choice.display >= displays) {
    error = "--display " + std::to_string(choice.display) + ": there " +
            (displays == 1 ? "is one display, 0"
                           : "are " + std::to_string(displays) + " displays, 0 to " +
                                 std::to_string(displays - 1));
    return false;
  }
  choice_ = choice;
  choice_.windowed = choice.windowed || !kCanCoverDesktop;
  return true;
}

DisplaySize SdlSystem::NativeSize() const {
  const SDL_Rect bounds = DisplayBounds(choice_.display);
  // A larger display is drawn at the largest size of its shape that the device takes.
  constexpr int kLargest = 4096;
  const double shrink = std::min(
      {1.0, static_cast<double>(kLargest) / bounds.w, static_cast<double>(kLargest) / bounds.h});
  return {std::max(1, static_cast<int>(bounds.w * shrink)),
          std::max(1, static_cast<int>(bounds.h * shrink))};
}

void SdlSystem::ToggleWindowMode() {
  if (!kCanCoverDesktop) return;
  choice_.windowed = !choice_.windowed;
  if (choice_.windowed)
    ShowDecorated();
  else
    CoverDesktop();
  x11_watch::SkipTaskbar(window_, !choice_.windowed, window_manager_);
  if (presenter_) presenter_->Invalidate();
}

void SdlSystem::CoverDesktop() {
  SDL_SetWindowResizable(window_, SDL_FALSE);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  const SDL_Rect desktop = DisplayBounds(display);
  if (window_manager_) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowPosition(window_, desktop.x, desktop.y);
    SDL_SetWindowSize(window_, desktop.w, desktop.h);
  }
}

void SdlSystem::ShowDecorated() {
  if (window_manager_) SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowBordered(window_, SDL_TRUE);
  SDL_SetWindowResizable(window_, SDL_TRUE);
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  const SDL_Rect place = DecoratedPlace(display, windowed_w_, windowed_h_);
  SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
}

void SdlSystem::Run(WindowEvents& window) {
  events_ = &window;
  const char* video = SDL_GetCurrentVideoDriver();
  const x11_watch::DisplayOffers offers = video != nullptr && std::strcmp(video, "x11") == 0
                                              ? x11_watch::AskDisplay()
                                              : x11_watch::DisplayOffers{};
  PathChoice choice = ChoosePath(video, offers);
  window_manager_ = offers.window_manager;
  window_ = MakeWindow(choice, offers, choice_);
  x11_watch::WatchWindow(window_);
  // Only once the window is watched: another program may already have destroyed it, and the
  // icon's property change then ends the program with the message that says so.
  SetWindowIcon(window_);
  presenter_ =
      std::make_unique<WindowPresenter>(window_, choice.path, choice.reason, choice.forced, stats_);
  frame_keys_ = std::make_unique<FrameKeys>(*presenter_, stats_);
  frame_keys_->ShowFrameRate(frame_rate_shown_);
  frame_keys_->Bind(frame_key_bindings_);
  display_period_ns_ = RefreshPeriodNs(window_);
  SetFrameCap(frame_cap_);
  frame_keys_->ShowLines(panel_);
  if (stats_.enabled()) {
    if (presenter_->path() == PresentPath::kSurface && pacing_.period_ns == 0)
      std::printf("present: surface, unpaced (%s)\n", presenter_->reason().c_str());
    else if (presenter_->path() == PresentPath::kSurface)
      std::printf("present: surface, paced to %.0f Hz (%s)\n",
                  1e9 / static_cast<double>(pacing_.period_ns), presenter_->reason().c_str());
    else if (presenter_->synced() && pacing_.after_vsync)
      std::printf("present: gl, vertical sync, at most %d a second (%s)\n", frame_cap_.per_second,
                  presenter_->reason().c_str());
    else
      std::printf("present: gl, %s (%s)\n",
                  presenter_->synced()     ? "vertical sync"
                  : pacing_.period_ns == 0 ? "unpaced"
                                           : "paced",
                  presenter_->reason().c_str());
    std::fflush(stdout);
  }
  // The window that a user or a window manager sees from now on is the one that lives to the
  // end; a close request sent to it waits for the first yield.
  x11_watch::WatchWindow(window_);
  window.Form_Load();
}

void SdlSystem::SetFrameCap(const FrameCap& cap) {
  frame_cap_ = cap;
  pacing_ = PacingFor(cap, display_period_ns_);
  if (!presenter_) return;  // Run comes back here once the window is made
  presenter_->SetVsync(pacing_.vsync);
  pacer_.SetPeriod(pacing_.period_ns);
}

void SdlSystem::SetFrameKeys(const FrameKeyBindings& keys) {
  frame_key_bindings_ = keys;
  if (frame_keys_) frame_keys_->Bind(keys);
}

void SdlSystem::GrabMouse(bool grab) {
  if (input_->grab == grab) return;
  input_->grab = grab;
  // A mouse in use is held or let go at once; otherwise its acquiring or the focus coming back
  // does it.
  if (input_->mouse_acquired && input_->focused) {
    SDL_SetRelativeMouseMode(grab ? SDL_TRUE : SDL_FALSE);
    input_->discard_next_motion = grab;
  }
}

void SdlSystem::ShowPanel(std::vector<std::string> lines) {
  panel_ = std::move(lines);
  if (frame_keys_) frame_keys_->ShowLines(panel_);
}

void SdlSystem::ShowWindow() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void SdlSystem::Dispatch(const SDL_Event& event) {
  if (IsWindowModeSwitch(event, frame_key_bindings_)) ToggleWindowMode();
  if (frame_keys_) frame_keys_->Handle(event);
  if (input_->Handle(event)) {
    if (IsFreshInput(event)) fresh_input_ = true;
    return;
  }
  if (x11_watch::IsDestroyed(event)) x11_watch::EndForLostWindow();
  if (x11_watch::IsManagerChange(event)) {
    window_manager_ = x11_watch::AskDisplay().window_manager;
    // Alone on the display the window takes the input back, as SDL does when it shows a
    // window with no manager there.
    if (!window_manager_) SDL_SetWindowInputFocus(window_);
  }
  const bool close_request =
      event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
  if (close_request) {
    std::int16_t cancel = 0;
    events_->Form_Unload(cancel);  // ends the process from in here
  }
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Capture again what the focus loss let go of.
      if (input_->mouse_acquired && input_->grab) SDL_SetRelativeMouseMode(SDL_TRUE);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (choice_.windowed && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
        windowed_w_ = event.window.data1;
        windowed_h_ = event.window.data2;
      }
      [[fallthrough]];
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      if (presenter_) presenter_->Invalidate();
      break;
    default:
      break;
  }
}

// Waits, dispatching events, until the pacer says the next frame is due, or input on a
// still picture starts it early.
void SdlSystem::WaitForFrame() {
  std::int64_t now = MonotonicNs();
  const std::int64_t due = pacer_.Due(now);
  bool still = !fresh_input_;
  for (const bool down : input_->down) still = still && !down;
  bool early = false;
  while (!signal_watch::Pending()) {
    // Whole milliseconds, rounded down, for the wait on events; the rest is slept below.
    const auto ms = static_cast<int>((due - now) / 1'000'000);
    if (ms <= 0) break;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) {
      Dispatch(event);
      early = fresh_input_ && pacer_.InputStartsFrame(MonotonicNs(), still);
      if (early) break;
    }
    now = MonotonicNs();
  }
  // Less than a millisecond: slept off, so that frames keep the period to the microsecond.
  if (!early && !signal_watch::Pending() && (now = MonotonicNs()) < due)
    std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
  pacer_.FrameStarts();
}

void SdlSystem::DoEvents() {
  if (presenter_ && (!presenter_->waited() || pacing_.after_vsync)) WaitForFrame();
  SDL_Event event;
  while (SDL_PollEvent(&event)) Dispatch(event);
  // A signal to end takes the way of a close request.
  if (signal_watch::Pending()) {
    std::int16_t cancel = 0;
    events_->Form_Unload(cancel);
  }
  fresh_input_ = false;
  stats_.FrameStarts();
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
  return MediaDir(nullptr);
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
  PresentTarget* presenter = frame_keys_.get();
  return MakeHandle<SdlDirectX>(
      input_, graphics_,
      [own, presenter](WindowHandle window) { return window == own ? presenter : nullptr; },
      volume_);
}

Handle<D3DX8> SdlSystem::CreateD3DX8() {
  return graphics_->CreateD3DX8();
}

}  // namespace platform::sdl
