// send_close.cpp -- asks the window with the given name to close, as a window manager's close
// button does: a WM_DELETE_WINDOW client message.
//
//   send-close NAME      (the display is $DISPLAY)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

// Searches depth first, testing a window before its children, and returns the first exact match or
// 0. Starting from the root it also reaches windows that a window manager has put inside frames.
Window FindByName(Display* display, Window window, const char* name) {
  char* window_name = nullptr;
  if (XFetchName(display, window, &window_name) && window_name) {
    const bool match = std::strcmp(window_name, name) == 0;
    // Xlib allocated the name, so it is freed before either way out.
    XFree(window_name);
    if (match) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindByName(display, children[i], name);
  if (children) XFree(children);
  return found;
}

}  // namespace

// Exits with 0 once the request is sent, 1 when the display or window cannot be found and 2 on bad
// usage. It does not wait for the window to close.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send-close NAME\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "send-close: cannot open the display\n");
    return 1;
  }
  const Window window = FindByName(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    std::fprintf(stderr, "send-close: no window named %s\n", argv[1]);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Closing the display also flushes the queued event to the server.
  XCloseDisplay(display);
  return 0;
}
