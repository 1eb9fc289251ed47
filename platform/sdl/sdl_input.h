// sdl_input.h -- the keyboard, the mouse and the game controllers as DirectInput 8 devices,
// fed by SDL's events.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/dinput8.h"
#include "platform/sdl/sdl_controller.h"

namespace platform::sdl {

// PC set-1 scan code (extended keys as 0x80 | code, as DirectInput numbers them) of an SDL
// scan code, which names a physical key whatever the layout; 0 for keys with none.
std::uint8_t ToSet1(SDL_Scancode scancode);

// What the event pump has seen since the devices were last read.
struct InputState {
  std::array<bool, 256> down{};
  std::array<bool, 256> pressed_since_read{};  // a tap between two reads still counts
  std::int32_t dx = 0, dy = 0, wheel = 0;
  bool mouse_acquired = false;
  // The user's choice: false leaves the pointer free in the window, its motion still read.
  bool grab = true;
  bool discard_next_motion = false;  // the jump of the pointer being captured
  // SDL goes on reporting relative motion to a window without the focus: the mouse then moves
  // another program's pointer and must not turn the view.
  bool focused = false;
  // Open while the controllers' device is; SDL itself drops a controller's presses, not its
  // releases, while the window is in the background.
  Controllers pads;
  int pad_devices = 0;

  // Feeds one SDL event; returns true when it was input. Focus changes are noted and still
  // returned as false, for the window system to see.
  bool Handle(const SDL_Event& event);
  void ReadKeyboard(DIKEYBOARDSTATE& state);
  void ReadMouse(DIMOUSESTATE& state);
};

class SdlInput : public DirectInput8 {
 public:
  explicit SdlInput(std::shared_ptr<InputState> state) : state_(std::move(state)) {}
  // "GUID_SysKeyboard", "guid_SysMouse" and "GUID_GameController", in any letter case; any
  // other name yields none, and so do the controllers when SDL cannot look for them.
  Handle<DirectInputDevice8> CreateDevice(const std::string& device_name) override;

 private:
  std::shared_ptr<InputState> state_;
};

}  // namespace platform::sdl
