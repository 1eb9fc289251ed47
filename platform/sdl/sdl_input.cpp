/*
 * Turns SDL events into the state that three kinds of DirectInput device are polled for. The event
 * pump feeds InputState::Handle, which translates keys through ToSet1 and gathers presses, mouse
 * motion and wheel turns; the Read methods hand these over and clear what was gathered.
 * SdlInput::CreateDevice makes devices that share one InputState, so a device holds little beyond
 * its kind and whether it is ready. A device needs SetCommonDataFormat, then Acquire, before its
 * state can be read.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>

#include "platform/ascii.h"

namespace platform::sdl {

std::uint8_t ToSet1(SDL_Scancode scancode) {
  // Letters follow the rows of the keyboard, not the alphabet.
  static constexpr std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,   // A ... M
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};  // N ... Z
  // The table is indexed by distance from A, relying on SDL numbering the letters consecutively: C
  // is 2 past A and gives kLetters[2], 0x2E.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return kLetters[scancode - SDL_SCANCODE_A];
  // Both numberings run 1 to 9 and then 0, so one offset serves all ten: 0 is 9 past 1 in each.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(DIK_1 + (scancode - SDL_SCANCODE_1));  // 1 ... 9, 0
  }
  // The run stops at F10 because the set-1 codes jump after it (F10 is 0x44, F11 is 0x57); F11 to
  // F15 are matched one by one below.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return static_cast<std::uint8_t>(DIK_F1 + (scancode - SDL_SCANCODE_F1));
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return DIK_ESCAPE;
    case SDL_SCANCODE_MINUS:
      return DIK_MINUS;
    case SDL_SCANCODE_EQUALS:
      return DIK_EQUALS;
    case SDL_SCANCODE_BACKSPACE:
      return DIK_BACK;
    case SDL_SCANCODE_TAB:
      return DIK_TAB;
    case SDL_SCANCODE_LEFTBRACKET:
      return DIK_LBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET:
      return DIK_RBRACKET;
    case SDL_SCANCODE_RETURN:
      return DIK_RETURN;
    case SDL_SCANCODE_LCTRL:
      return DIK_LCONTROL;
    case SDL_SCANCODE_SEMICOLON:
      return DIK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE:
      return DIK_APOSTROPHE;
    case SDL_SCANCODE_GRAVE:
      return DIK_GRAVE;
    case SDL_SCANCODE_LSHIFT:
      return DIK_LSHIFT;
    case SDL_SCANCODE_BACKSLASH:
      return DIK_BACKSLASH;
    case SDL_SCANCODE_COMMA:
      return DIK_COMMA;
    case SDL_SCANCODE_PERIOD:
      return DIK_PERIOD;
    case SDL_SCANCODE_SLASH:
      return DIK_SLASH;
    case SDL_SCANCODE_RSHIFT:
      return DIK_RSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY:
      return DIK_MULTIPLY;
    case SDL_SCANCODE_LALT:
      return DIK_LMENU;
    case SDL_SCANCODE_SPACE:
      return DIK_SPACE;
    case SDL_SCANCODE_CAPSLOCK:
      return DIK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return DIK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:
      return DIK_SCROLL;
    case SDL_SCANCODE_KP_7:
      return DIK_NUMPAD7;
    case SDL_SCANCODE_KP_8:
      return DIK_NUMPAD8;
    case SDL_SCANCODE_KP_9:
      return DIK_NUMPAD9;
    case SDL_SCANCODE_KP_MINUS:
      return DIK_SUBTRACT;
    case SDL_SCANCODE_KP_4:
      return DIK_NUMPAD4;
    case SDL_SCANCODE_KP_5:
      return DIK_NUMPAD5;
    case SDL_SCANCODE_KP_6:
      return DIK_NUMPAD6;
    case SDL_SCANCODE_KP_PLUS:
      return DIK_ADD;
    case SDL_SCANCODE_KP_1:
      return DIK_NUMPAD1;
    case SDL_SCANCODE_KP_2:
      return DIK_NUMPAD2;
    case SDL_SCANCODE_KP_3:
      return DIK_NUMPAD3;
    case SDL_SCANCODE_KP_0:
      return DIK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
      return DIK_DECIMAL;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return DIK_OEM_102;
    case SDL_SCANCODE_F11:
      return DIK_F11;
    case SDL_SCANCODE_F12:
      return DIK_F12;
    case SDL_SCANCODE_F13:
      return DIK_F13;
    case SDL_SCANCODE_F14:
      return DIK_F14;
    case SDL_SCANCODE_F15:
      return DIK_F15;
    case SDL_SCANCODE_KP_EQUALS:
      return DIK_NUMPADEQUALS;
    // Extended keys: DirectInput sets the high bit.
    case SDL_SCANCODE_KP_ENTER:
      return DIK_NUMPADENTER;
    case SDL_SCANCODE_RCTRL:
      return DIK_RCONTROL;
    case SDL_SCANCODE_KP_DIVIDE:
      return DIK_DIVIDE;
    case SDL_SCANCODE_PRINTSCREEN:
      return DIK_SYSRQ;
    case SDL_SCANCODE_RALT:
      return DIK_RMENU;
    case SDL_SCANCODE_PAUSE:
      return DIK_PAUSE;
    case SDL_SCANCODE_HOME:
      return DIK_HOME;
    case SDL_SCANCODE_UP:
      return DIK_UP;
    case SDL_SCANCODE_PAGEUP:
      return DIK_PRIOR;
    case SDL_SCANCODE_LEFT:
      return DIK_LEFT;
    case SDL_SCANCODE_RIGHT:
      return DIK_RIGHT;
    case SDL_SCANCODE_END:
      return DIK_END;
    case SDL_SCANCODE_DOWN:
      return DIK_DOWN;
    case SDL_SCANCODE_PAGEDOWN:
      return DIK_NEXT;
    case SDL_SCANCODE_INSERT:
      return DIK_INSERT;
    case SDL_SCANCODE_DELETE:
      return DIK_DELETE;
    case SDL_SCANCODE_LGUI:
      return DIK_LWIN;
    case SDL_SCANCODE_RGUI:
      return DIK_RWIN;
    case SDL_SCANCODE_APPLICATION:
      return DIK_APPS;
    // 0 doubles as "no such key", which InputState::Handle relies on to drop the event; F16 ends
    // up here, for example.
    default:
      return 0;
  }
}

bool InputState::Handle(const SDL_Event& event) {
  if (pads.Handle(event)) return true;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const std::uint8_t code = ToSet1(event.key.keysym.scancode);
      // Still input, so it is consumed, but slot 0 is never marked and always reads as up.
      if (code == 0) return true;
      down[code] = event.type == SDL_KEYDOWN;
      // Kept apart from `down`, because the key-up may arrive before the next read and would
      // otherwise erase the press.
      if (event.type == SDL_KEYDOWN) pressed_since_read[code] = true;
      return true;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused = true;
        discard_next_motion = mouse_acquired && grab;  // the pointer's jump back into capture
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused = false;
        down.fill(false);  // keys released elsewhere would stay down otherwise
      }
      return false;
    case SDL_MOUSEMOTION:
      // Motion that does not count is dropped rather than stored, so nothing piles up to turn the
      // view later; the event is consumed all the same.
      if (!mouse_acquired || !focused) return true;
      if (discard_next_motion) {
        discard_next_motion = false;
        return true;
      }
      // Summed, since several motion events can arrive between two reads: 3 then -1 reads as 2.
      dx += event.motion.xrel;
      dy += event.motion.yrel;
      return true;
    case SDL_MOUSEWHEEL:
      // Two notches between reads add up to 240.
      if (focused) wheel += event.wheel.y * 120;  // DirectInput counts a notch as 120
      return true;
    default:
      return false;
  }
}

// A key tapped between reads shows 0x80 once: `down` is already false, but the latch is set, and
// it is cleared afterwards so the next read gives 0. A held key stays at 0x80 through `down`.
void InputState::ReadKeyboard(DIKEYBOARDSTATE& state) {
  for (std::size_t code = 0; code < 256; ++code) {
    state[code] = (down[code] || pressed_since_read[code]) ? 0x80 : 0;
  }
  pressed_since_read.fill(false);
}

void InputState::ReadMouse(DIMOUSESTATE& state) {
  state = DIMOUSESTATE{};
  state.lX = dx;
  state.lY = dy;
  state.lZ = wheel;
  // Cleared before the focus test, so motion is handed over once even when the window is in the
  // background.
  dx = dy = wheel = 0;
  if (!focused) return;  // clicks in other programs are theirs
  // Buttons are taken from SDL's state at the moment of the read; Handle does not track them.
  const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  state.buttons[0] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
  state.buttons[1] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
  state.buttons[2] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
}

namespace {

enum class Kind { kKeyboard, kMouse, kPad };

// One class serves all three kinds; `kind_` decides which format it accepts, what Acquire does and
// which of the state getters works.
class SdlInputDevice : public DirectInputDevice8 {
 public:
  SdlInputDevice(std::shared_ptr<InputState> state, Kind kind)
      : state_(std::move(state)), kind_(kind) {}
  ~SdlInputDevice() override {
    // InputState can outlive this device, so the capture is undone here; otherwise the pointer
    // would stay captured and motion would go on being gathered.
    if (kind_ == Kind::kMouse && state_->mouse_acquired) {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      state_->mouse_acquired = false;
    }
    if (kind_ == Kind::kPad) {
      // The controllers are shared by all pad devices, so only the last one closes them. That has
      // to come before the subsystem is quit, because CloseAll closes them only while it is still
      // running.
      if (--state_->pad_devices == 0) state_->pads.CloseAll();
      // Balances the SDL_InitSubSystem in CreateDevice; SDL counts these calls.
      SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
  }
  void SetCommonDataFormat(std::int32_t format) override {
    const std::int32_t expected = kind_ == Kind::kKeyboard ? DIFORMAT_KEYBOARD
                                  : kind_ == Kind::kMouse  ? DIFORMAT_MOUSE
                                                           : DIFORMAT_PAD;
    if (format != expected) {
      throw FailureStatus(E_FAIL, "SetCommonDataFormat: format " + std::to_string(format) +
                                      " does not suit this device");
    }
    format_set_ = true;
  }
  // Accepted and ignored; whether input counts in the background is settled by
  // InputState::focused.
  void SetCooperativeLevel(WindowHandle, std::int32_t) override {}
  void Acquire() override {
    if (!format_set_) throw FailureStatus(E_FAIL, "Acquire: no data format set");
    acquired_ = true;
    if (kind_ == Kind::kMouse) {
      // Relative motion while acquired; the first motion is the pointer's jump into capture.
      if (state_->grab && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
        throw FailureStatus(E_FAIL, std::string("Acquire: relative mouse mode: ") + SDL_GetError());
      }
      state_->mouse_acquired = true;
      // Without the grab the pointer is not captured and makes no jump, so the first motion is
      // real and is kept.
      state_->discard_next_motion = state_->grab;
      // Motion left unread from an earlier acquisition must not turn the view now.
      state_->dx = state_->dy = 0;
    }
  }
  void GetDeviceStateKeyboard(DIKEYBOARDSTATE& state) override {
    if (kind_ != Kind::kKeyboard || !acquired_) {
      throw FailureStatus(E_FAIL, "GetDeviceStateKeyboard: not an acquired keyboard");
    }
    state_->ReadKeyboard(state);
  }
  void GetDeviceStateMouse(DIMOUSESTATE& state) override {
    if (kind_ != Kind::kMouse || !acquired_) {
      throw FailureStatus(E_FAIL, "GetDeviceStateMouse: not an acquired mouse");
    }
    state_->ReadMouse(state);
  }
  void GetDeviceStatePad(DIPADSTATE& state) override {
    if (kind_ != Kind::kPad || !acquired_) {
      throw FailureStatus(E_FAIL, "GetDeviceStatePad: not acquired game controllers");
    }
    state_->pads.Read(state);
  }

 private:
  // Shared with the event pump's side and the other devices. Reading clears the gathered input, so
  // of two devices of one kind, whichever reads first takes it.
  std::shared_ptr<InputState> state_;
  Kind kind_;
  bool format_set_ = false;
  bool acquired_ = false;
};

}  // namespace

Handle<DirectInputDevice8> SdlInput::CreateDevice(const std::string& device_name) {
  if (SameIgnoringCase(device_name, "GUID_SysKeyboard")) {
    return MakeHandle<SdlInputDevice>(state_, Kind::kKeyboard);
  }
  if (SameIgnoringCase(device_name, "GUID_SysMouse"))
    return MakeHandle<SdlInputDevice>(state_, Kind::kMouse);
  if (SameIgnoringCase(device_name, "GUID_GameController")) {
    // Must come before OpenAttached, which asks the running subsystem for its controllers. On
    // failure no device exists and nothing was counted, so there is nothing to undo.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return {};
    state_->pads.OpenAttached();
    // Matched by the decrement in the device's destructor.
    ++state_->pad_devices;
    return MakeHandle<SdlInputDevice>(state_, Kind::kPad);
  }
  return {};
}

}  // namespace platform::sdl
