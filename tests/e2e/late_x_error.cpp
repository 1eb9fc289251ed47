// late_x_error.cpp -- preloaded into the walk-through by an end-to-end test, it makes certain
// what a loaded machine makes happen now and then: a message for a window, sent over another
// of the program's X connections (SDL's wake-ups go over a second one), served by the server
// only after the window's destruction. Its BadWindow error waits unread in that connection
// until the connection is closed at the end.
//
// Once the program destroys a window, such a message follows over every other connection it
// has open, and a line on stderr says so.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<Display*> open_displays;

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" Display* XOpenDisplay(const char* name) {
  static const auto real = Next<Display* (*)(const char*)>("XOpenDisplay");
  Display* display = real(name);
  if (display != nullptr) open_displays.push_back(display);
  return display;
}

extern "C" int XCloseDisplay(Display* display) {
  static const auto real = Next<int (*)(Display*)>("XCloseDisplay");
  std::erase(open_displays, display);
  return real(display);
}

extern "C" int XDestroyWindow(Display* display, Window window) {
  static const auto real = Next<int (*)(Display*, Window)>("XDestroyWindow");
  const int result = real(display, window);
  XSync(display, False);  // destroyed before the message is served
  for (Display* other : open_displays) {
    if (other == display) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(other, "_SDL_WAKEUP", False);
    event.xclient.format = 8;
    XSendEvent(other, window, False, NoEventMask, &event);
    XFlush(other);
    std::fprintf(stderr, "late_x_error: a message for the destroyed window 0x%lx\n", window);
  }
  return result;
}
