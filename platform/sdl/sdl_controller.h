// sdl_controller.h -- the game controllers SDL finds, opened and closed as they are plugged in
// and out, read together as one device.
#pragma once

#include <SDL.h>

#include <array>
#include <map>

#include "platform/dinput8.h"

namespace platform::sdl {

// Fed by the event pump; opens each controller SDL reports added and closes each it reports
// removed, so that an unplugged one lets go of its sticks and buttons at once.
class Controllers {
 public:
  Controllers() = default;
  Controllers(const Controllers&) = delete;
  Controllers& operator=(const Controllers&) = delete;
  ~Controllers() { CloseAll(); }

  // The controllers there already: SDL reports them added only to the first to start its
  // controller subsystem.
  void OpenAttached();
  // Feeds one SDL event; returns true when it was a controller's.
  bool Handle(const SDL_Event& event);
  // Every controller plugged in at once: each stick is the one deflected furthest, each
  // button down when down on any. A press since the last read counts as down.
  void Read(DIPADSTATE& state);
  void CloseAll();
  std::size_t count() const { return open_.size(); }

 private:
  void Open(int device_index);

  std::map<SDL_JoystickID, SDL_GameController*> open_;
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> pressed_since_read_{};
};

}  // namespace platform::sdl
