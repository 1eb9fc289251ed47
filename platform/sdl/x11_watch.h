// x11_watch.h -- what SDL leaves to its X11 users: a window that another program destroyed
// (xdotool windowclose, a crashing window manager), and a display that cannot be reached.
// Elsewhere these do nothing.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::sdl::x11_watch {

// Call before SDL's video starts: from then on no X error ends the program through Xlib's
// default handler, which exits. SDL's own handler goes in front of this one and hands every
// error on to it; only an error about the watched window ends the program (see below). A
// connection to the X server that breaks (the server died) ends it with our message and
// status 1 instead of Xlib's.
void HandleErrors();

// Watches `window` from now on. Once the X server reports it gone, through its destroy
// event or through an error of a request on it, the program ends: it says so on stderr and
// exits with status 1. Without this, SDL dies of the X error, or waits forever for the window
// to be mapped. Call again when SDL may have replaced the X window.
void WatchWindow(SDL_Window* window);

// The program is about to destroy the watched window itself: errors about it no longer mean
// that another program did.
void ForgetWindow();

// True for the event that tells that the watched window was destroyed (needs WatchWindow).
bool IsDestroyed(const SDL_Event& event);

// True for the event that tells that the window manager went or a new one came (needs
// WatchWindow): AskDisplay then says which. A window manager that dies hands the focus to
// nobody, and no other program will give it to the window again.
bool IsManagerChange(const SDL_Event& event);

[[noreturn]] void EndForLostWindow();

// Whether taskbars, pagers and Alt+Tab leave the window out (_NET_WM_STATE_SKIP_TASKBAR and
// _SKIP_PAGER), which SDL sets only when it creates a window: asked of the window manager
// while the window is shown under one, else written on the window for a manager to read.
void SkipTaskbar(SDL_Window* window, bool skip, bool window_manager);

// "cannot connect to X display :N" when DISPLAY names a display that does not answer, or
// nothing.
std::string ConnectionProblem();

// What the X display offers, asked over a connection of its own before any window or OpenGL
// exists. Where the display is not X11's, both are taken to be there.
struct DisplayOffers {
  // DRI2 or DRI3, which a GPU's OpenGL needs; without it OpenGL is software.
  bool direct_rendering = true;
  // A window manager (EWMH's _NET_SUPPORTING_WM_CHECK), which answers requests for full
  // screen; without one SDL waits 100 ms for an answer when the window is shown.
  bool window_manager = true;
};
DisplayOffers AskDisplay();

}  // namespace platform::sdl::x11_watch
