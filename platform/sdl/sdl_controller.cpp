#include "platform/sdl/sdl_controller.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {
namespace {

// SDL's axes run from -32768 to 32767; full deflection either way is 1.
float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f);
}

// The stick deflected furthest, so that a second controller at rest leaves the first its walk
// and two held together walk no faster than one.
void Furthest(float& x, float& y, float other_x, float other_y) {
  if (std::hypot(other_x, other_y) > std::hypot(x, y)) {
    x = other_x;
    y = other_y;
  }
}

}  // namespace

void Controllers::Open(int device_index) {
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (pad == nullptr) return;  // gone again, or not a controller SDL can map
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  if (!open_.emplace(id, pad).second) SDL_GameControllerClose(pad);  // open already
}

void Controllers::OpenAttached() {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_IsGameController(index)) Open(index);
  }
}

bool Controllers::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Also sent for those OpenAttached found: each is opened once.
      Open(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto found = open_.find(event.cdevice.which);
      if (found != open_.end()) {
        SDL_GameControllerClose(found->second);
        open_.erase(found);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (event.cbutton.button < pressed_since_read_.size())
        pressed_since_read_[event.cbutton.button] = true;
      return true;
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

void Controllers::Read(DIPADSTATE& state) {
  state = DIPADSTATE{};
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> down = pressed_since_read_;
  pressed_since_read_.fill(false);
  for (const auto& [id, pad] : open_) {
    Furthest(state.left_x, state.left_y, Axis(pad, SDL_CONTROLLER_AXIS_LEFTX),
             Axis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    Furthest(state.right_x, state.right_y, Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX),
             Axis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    for (std::size_t button = 0; button < down.size(); ++button) {
      if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0)
        down[button] = true;
    }
  }
  state.dpad_up = down[SDL_CONTROLLER_BUTTON_DPAD_UP];
  state.dpad_down = down[SDL_CONTROLLER_BUTTON_DPAD_DOWN];
  state.dpad_left = down[SDL_CONTROLLER_BUTTON_DPAD_LEFT];
  state.dpad_right = down[SDL_CONTROLLER_BUTTON_DPAD_RIGHT];
  state.a = down[SDL_CONTROLLER_BUTTON_A];
  state.b = down[SDL_CONTROLLER_BUTTON_B];
  state.back = down[SDL_CONTROLLER_BUTTON_BACK];
  state.start = down[SDL_CONTROLLER_BUTTON_START];
}

void Controllers::CloseAll() {
  // After SDL_Quit the controllers are SDL's to have freed.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
    for (const auto& [id, pad] : open_) SDL_GameControllerClose(pad);
  open_.clear();
  pressed_since_read_.fill(false);
}

}  // namespace platform::sdl
