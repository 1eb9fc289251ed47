#include "platform/sdl/x11_watch.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace platform::sdl::x11_watch {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::atomic<unsigned long> watched{0};
XErrorHandler previous_handler = nullptr;

// Runs inside the X library, which must not be re-entered: only the end of the process.
int OnXError(Display* display, XErrorEvent* error) {
  const bool window_gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (window_gone && error->resourceid == watched.load()) EndForLostWindow();
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched.store(info.info.x11.window);
  // SDL's own handler stays behind ours for every other error.
  if (previous_handler == nullptr) previous_handler = XSetErrorHandler(OnXError);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool IsDestroyed(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == watched.load();
}

std::string ConnectionProblem() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "";
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return std::string("cannot connect to X display ") + name;
  XCloseDisplay(display);
  return "";
}

#else

void WatchWindow(SDL_Window*) {}
bool IsDestroyed(const SDL_Event&) {
  return false;
}
std::string ConnectionProblem() {
  return "";
}

#endif

void EndForLostWindow() {
  // Also reached from inside the X library: write and _exit only.
  static const char kMessage[] =
      "walkthrough: the window was destroyed by another program; ending\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

}  // namespace platform::sdl::x11_watch
