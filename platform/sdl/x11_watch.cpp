#include "platform/sdl/x11_watch.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace platform::sdl::x11_watch {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::atomic<unsigned long> watched{0};
// SDL's connection, the root's _NET_SUPPORTING_WM_CHECK and the window manager's window that
// it names, watched for its destruction (0 with no manager).
Display* sdl_display = nullptr;
Atom wm_check = None;
Window manager_window = 0;

// Runs inside the X library, which must not be re-entered: only the end of the process.
// Every other error is a request on something already gone, and is dropped: SDL's wake-up
// to a window that it destroys a moment later reaches the server over a connection of its
// own and may be served after the destruction, and its error is read only when SDL closes
// that connection at the end. Xlib's default handler would end the program there, and in a
// message box's forked process it would run the program's exit handlers.
int OnXError(Display*, XErrorEvent* error) {
  const bool window_gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (window_gone && error->resourceid != 0 && error->resourceid == watched.load())
    EndForLostWindow();
  return 0;
}

// The window that a root's or a window's _NET_SUPPORTING_WM_CHECK names, or 0.
Window SupportingWindow(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  // The length of 1 counts 32-bit units, one window id. Xlib hands back format 32 data as longs,
  // which is why it can be read as a Window.
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1)
    named = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return named;
}

// Xlib's default handler ends the process on an error, and AskDisplay may query a manager window
// that no longer exists. With the error swallowed, SupportingWindow returns 0.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// The manager's window may already be gone: an error about it, dropped by OnXError, only
// means that no manager is there.
void WatchManager() {
  const Window named = SupportingWindow(sdl_display, DefaultRootWindow(sdl_display), wm_check);
  manager_window =
      named != 0 && SupportingWindow(sdl_display, named, wm_check) == named ? named : 0;
  if (manager_window != 0) XSelectInput(sdl_display, manager_window, StructureNotifyMask);
  XFlush(sdl_display);
}

// Xlib ends the process when this returns; only write and _exit here.
int OnXConnectionLost(Display*) {
  static const char kMessage[] = "walkthrough: the display connection was lost\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

}  // namespace

void HandleErrors() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

void WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched.store(info.info.x11.window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (sdl_display == nullptr) {
    sdl_display = info.info.x11.display;
    wm_check = XInternAtom(sdl_display, "_NET_SUPPORTING_WM_CHECK", False);
    // A new manager announces itself on the root; SDL's own choice of the root's events stays.
    const Window root = DefaultRootWindow(sdl_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(sdl_display, root, &attributes);
    XSelectInput(sdl_display, root, attributes.your_event_mask | PropertyChangeMask);
    WatchManager();
  }
}

void ForgetWindow() {
  watched.store(0);
  sdl_display = nullptr;
}

bool IsDestroyed(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == watched.load();
}

bool IsManagerChange(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11 ||
      sdl_display == nullptr)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && manager_window != 0 && x.xdestroywindow.window == manager_window) {
    manager_window = 0;
    return true;
  }
  if (x.type == PropertyNotify && x.xproperty.window == DefaultRootWindow(sdl_display) &&
      x.xproperty.atom == wm_check) {
    WatchManager();
    return true;
  }
  return false;
}

void SkipTaskbar(SDL_Window* window, bool skip, bool window_manager) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skips[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                        XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, xwindow, &attributes);
  if (window_manager && attributes.map_state != IsUnmapped) {
    // EWMH: a managed window's state is the manager's, changed by a request to the root.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    request.xclient.data.l[1] = static_cast<long>(skips[0]);
    request.xclient.data.l[2] = static_cast<long>(skips[1]);
    request.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
  } else {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, xwindow, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32)
      atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    for (const Atom skip_atom : skips) {
      std::erase(atoms, skip_atom);
      if (skip) atoms.push_back(skip_atom);
    }
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
  }
  XFlush(display);
}

std::string ConnectionProblem() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "";
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return std::string("cannot connect to X display ") + name;
  XCloseDisplay(display);
  return "";
}

DisplayOffers AskDisplay() {
  DisplayOffers offers;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return offers;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return offers;
  int opcode = 0, event = 0, error = 0;
  offers.direct_rendering = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                            XQueryExtension(display, "DRI2", &opcode, &event, &error);
  // A manager that has gone leaves its root property behind: its window must name itself.
  const XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window manager = SupportingWindow(display, DefaultRootWindow(display), check);
  offers.window_manager = manager != 0 && SupportingWindow(display, manager, check) == manager;
  // Error handlers are process-wide: outstanding errors must arrive before the previous one
  // returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return offers;
}

#else

void HandleErrors() {}
void WatchWindow(SDL_Window*) {}
void ForgetWindow() {}
void SkipTaskbar(SDL_Window*, bool, bool) {}
bool IsDestroyed(const SDL_Event&) {
  return false;
}
bool IsManagerChange(const SDL_Event&) {
  return false;
}
std::string ConnectionProblem() {
  return "";
}
DisplayOffers AskDisplay() {
  return {};
}

#endif

void EndForLostWindow() {
  // Also reached from inside the X library: write and _exit only.
  static const char kMessage[] =
      "walkthrough: the window was destroyed by another program; ending\n";
  // The length leaves out the terminating zero. _exit runs no atexit handlers or static
  // destructors, which might call into X again.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(1);
}

}  // namespace platform::sdl::x11_watch
