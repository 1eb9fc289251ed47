// xprobe.cpp -- looks at and acts on top-level windows by name for the end-to-end tests,
// polling the X server so that a test waits for a state instead of sleeping.
//
//   xprobe wait NAME [--mapped|--gone] [--timeout MS] [--pid PID]
//                                                  prints the window's id once it exists
//                                                  (mapped: is shown; gone: no longer exists);
//                                                  with --pid, only a window of that process
//                                                  counts, since X hands a new client the
//                                                  window ids of one that left
//   xprobe close NAME [--after MS]                 once the window exists, waits MS and asks
//                                                  it to close, as a window manager's close
//                                                  button does (WM_DELETE_WINDOW)
//   xprobe destroy NAME [--after MS]               the same, but destroys the window outright,
//                                                  as a crashing window manager or xdotool's
//                                                  windowclose does
//   xprobe manager [--timeout MS]                  once a window manager answers requests:
//                                                  it has set up and reached its event loop
//
// The display is $DISPLAY. Exit status 0 on success, 1 on time-out, 2 on bad usage.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// Windows vanish between listing and asking; such errors only mean "not this one".
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// WM_NAME may be a STRING or, as SDL's message box sets it, a UTF8_STRING; XFetchName
// reads only the first, so the bytes are compared as they are (the names here are ASCII).
bool HasName(Display* display, Window window, const char* name) {
  XTextProperty property{};
  if (!XGetWMName(display, window, &property) || !property.value) return false;
  const bool same = property.format == 8 && property.nitems == std::strlen(name) &&
                    std::memcmp(property.value, name, property.nitems) == 0;
  XFree(property.value);
  return same;
}

pid_t wanted_pid = 0;  // 0: any process

// Whether the window belongs to that process, as the X server knows its client (SDL's
// message box sets no _NET_WM_PID).
bool OfWantedProcess(Display* display, Window window) {
  if (wanted_pid == 0) return true;
  XResClientIdSpec owner{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display, 1, &owner, &count, &ids) != Success) return false;
  bool same = false;
  for (long i = 0; i < count; ++i) same = same || XResGetClientPid(&ids[i]) == wanted_pid;
  XResClientIdsDestroy(count, ids);
  return same;
}

// The window with this exact name among the root's children and, since a window manager
// puts each window in a frame of its own, their children; 0 when there is none.
Window FindInTree(Display* display, Window parent_window, const char* name, int depth) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent_window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (HasName(display, children[i], name) && OfWantedProcess(display, children[i]))
      found = children[i];
    else if (depth > 1)
      found = FindInTree(display, children[i], name, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

Window Find(Display* display, const char* name, bool& mapped) {
  const Window window = FindInTree(display, DefaultRootWindow(display), name, 2);
  XWindowAttributes attributes;
  mapped = window && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
  return window;
}

enum class Want { kExists, kMapped, kGone };

// Polls every millisecond until the state holds; the window (0 for gone), or 0 on time-out.
bool WaitFor(Display* display, const char* name, Want want, int timeout_ms, Window& window) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    bool mapped = false;
    window = Find(display, name, mapped);
    if (want == Want::kExists && window) return true;
    if (want == Want::kMapped && mapped) return true;
    if (want == Want::kGone && !window) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A window manager sets _NET_SUPPORTING_WM_CHECK before it has loaded its configuration and
// theme, and a window mapped in that gap may never be shown: openbox 3.6 reads the pending
// MapRequest into its own queue late in start-up, then sleeps on the socket until some other
// event comes. So readiness is an answer, not a property: the manager sets _NET_FRAME_EXTENTS
// on a window that asks with _NET_REQUEST_FRAME_EXTENTS, even one it does not manage. The
// request is sent again every 100 ms: one sent before the manager listens reaches nobody, and
// a repeat wakes a loop that swallowed an earlier one.
bool WaitForManager(Display* display, int timeout_ms) {
  const Window root = DefaultRootWindow(display);
  const Window asker = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  auto answered = [&] {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool set = XGetWindowProperty(display, asker, extents, 0, 4, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return set;
  };
  bool ready = false;
  while (!ready && Clock::now() < deadline) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = asker;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    const auto next = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
    while (!(ready = answered()) && Clock::now() < next)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XDestroyWindow(display, asker);
  XSync(display, False);
  return ready;
}

}  // namespace

int main(int argc, char** argv) {
  Want want = Want::kExists;
  int timeout_ms = 10000, after_ms = 0;
  std::vector<std::string> named;  // the options given, each for some commands only
  const auto noted = [&named](const char* name, platform::TakeValue take) {
    return [&named, name, take](const std::string& value, std::string& why) {
      named.push_back(name);
      return take(value, why);
    };
  };
  bool want_mapped = false, want_gone = false;
  const platform::CommandLine line{
      "xprobe",
      "wait NAME [--mapped|--gone] [--timeout MS] [--pid PID]\n"
      "close|destroy NAME [--after MS]\n"
      "manager [--timeout MS]",
      {
          {"mapped", "", "wait: until the window is shown",
           noted("mapped", platform::Switch(want_mapped))},
          {"gone", "", "wait: until no window of the name is left",
           noted("gone", platform::Switch(want_gone))},
          {"timeout", "MS",
           "wait, manager: give up after MS, 0 to 600000 (default " + std::to_string(timeout_ms) +
               ")",
           noted("timeout", platform::WholeNumber(timeout_ms, 0, 600000))},
          {"pid", "PID", "wait: only a window of that process counts",
           noted("pid",
                 [](const std::string& value, std::string& why) {
                   long pid = 0;
                   if (!platform::ReadWhole(value, 1, std::numeric_limits<pid_t>::max(), pid, why))
                     return false;
                   wanted_pid = static_cast<pid_t>(pid);
                   return true;
                 })},
          {"after", "MS", "close, destroy: wait MS once the window is there, 0 to 600000",
           noted("after", platform::WholeNumber(after_ms, 0, 600000))},
      },
      "The display is $DISPLAY. Exit status: 0 done, 1 timed out, 2 a command line refused.\n",
  };
  // The command and the window's name come first, then the options.
  const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::size_t first_option = 0;
  std::string command, name_given;
  if (!args.empty() && args[0][0] != '-') command = args[first_option++];
  if (!command.empty() && command != "manager" && args.size() > 1 && args[1][0] != '-')
    name_given = args[first_option++];
  std::string error;
  switch (platform::ReadCommandLine(line, args.subspan(first_option), error)) {
    case platform::LineRead::kHelp:
      std::fputs(platform::Usage(line).c_str(), stdout);
      return platform::kExitDone;
    case platform::LineRead::kRefused:
      return platform::Refuse(line, error);
    case platform::LineRead::kRun:
    case platform::LineRead::kAnswered:
      break;
  }
  const std::vector<std::string> takes =
      command == "wait"      ? std::vector<std::string>{"mapped", "gone", "timeout", "pid"}
      : command == "manager" ? std::vector<std::string>{"timeout"}
                             : std::vector<std::string>{"after"};
  if (command.empty())
    return platform::Refuse(line, "wants a command: wait, close, destroy or manager");
  if (command != "wait" && command != "close" && command != "destroy" && command != "manager")
    return platform::Refuse(line, "unknown command " + platform::Quoted(command));
  if (command != "manager" && name_given.empty())
    return platform::Refuse(line, command + " wants a window's name");
  for (const std::string& option : named)
    if (std::find(takes.begin(), takes.end(), option) == takes.end())
      return platform::Refuse(line, "--" + option + " is not an option of " + command);
  if (want_mapped && want_gone)
    return platform::Refuse(line, "--mapped and --gone wait for opposites");
  if (want_mapped) want = Want::kMapped;
  if (want_gone) want = Want::kGone;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xprobe: cannot connect to X display %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  if (command == "manager") {
    if (WaitForManager(display, timeout_ms)) return 0;
    std::fprintf(stderr, "xprobe: no window manager answered within %d ms\n", timeout_ms);
    return 1;
  }
  const char* name = name_given.c_str();
  Window window = 0;
  if (command == "wait") {
    if (!WaitFor(display, name, want, timeout_ms, window)) {
      std::fprintf(stderr, "xprobe: window %s not %s within %d ms\n", name,
                   want == Want::kGone     ? "gone"
                   : want == Want::kMapped ? "shown"
                                           : "there",
                   timeout_ms);
      return 1;
    }
    std::printf("0x%lx\n", window);
    return 0;
  }
  if (!WaitFor(display, name, Want::kExists, 10000, window)) {
    std::fprintf(stderr, "xprobe: no window named %s within 10 s\n", name);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
  bool mapped = false;
  window = Find(display, name, mapped);  // the one there now
  if (!window) {
    std::fprintf(stderr, "xprobe: window %s went away before the %s\n", name, command.c_str());
    return 1;
  }
  if (command == "destroy") {
    XDestroyWindow(display, window);
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XSync(display, False);
  std::printf("0x%lx %s\n", window, mapped ? "shown" : "hidden");
  XCloseDisplay(display);
  return 0;
}
