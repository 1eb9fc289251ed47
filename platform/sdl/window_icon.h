// window_icon.h -- the window carries the program's icon (_NET_WM_ICON on X11).
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Gives the window the installed 48-pixel icon. An icon that is missing or unreadable leaves
// the window without one: the walk-through does not need it.
void SetWindowIcon(SDL_Window* window);

}  // namespace platform::sdl
