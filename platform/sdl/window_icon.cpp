/*
 * Decodes the icon file and lends its pixels to SDL through a short-lived surface.
 */
#include "platform/sdl/window_icon.h"

#include <string>

#include "platform/media/png.h"
#include "platform/paths.h"

namespace platform::sdl {

void SetWindowIcon(SDL_Window* window) {
  media::Frame icon;
  std::string error;
  if (!media::ReadPng(WindowIconPath(nullptr), icon, error)) return;
  // The surface borrows icon.pixels, so icon must outlive it; the pitch is in bytes, two a pixel.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.pixels.data(), icon.width, icon.height, 16, icon.width * 2, SDL_PIXELFORMAT_RGB565);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace platform::sdl
