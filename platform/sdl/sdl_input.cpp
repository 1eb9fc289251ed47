#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cctype>

namespace platform::sdl {

std::uint8_t ToSet1(SDL_Scancode scancode) {
  // Letters follow the rows of the keyboard, not the alphabet.
  static constexpr std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,   // A ... M
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};  // N ... Z
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return kLetters[scancode - SDL_SCANCODE_A];
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));  // 1 ... 9, 0
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return static_cast<std::uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return 0x01;
    case SDL_SCANCODE_MINUS:
      return 0x0C;
    case SDL_SCANCODE_EQUALS:
      return 0x0D;
    case SDL_SCANCODE_BACKSPACE:
      return 0x0E;
    case SDL_SCANCODE_TAB:
      return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0x1B;
    case SDL_SCANCODE_RETURN:
      return 0x1C;
    case SDL_SCANCODE_LCTRL:
      return 0x1D;
    case SDL_SCANCODE_SEMICOLON:
      return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
      return 0x28;
    case SDL_SCANCODE_GRAVE:
      return 0x29;
    case SDL_SCANCODE_LSHIFT:
      return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
      return 0x2B;
    case SDL_SCANCODE_COMMA:
      return 0x33;
    case SDL_SCANCODE_PERIOD:
      return 0x34;
    case SDL_SCANCODE_SLASH:
      return 0x35;
    case SDL_SCANCODE_RSHIFT:
      return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 0x37;
    case SDL_SCANCODE_LALT:
      return 0x38;
    case SDL_SCANCODE_SPACE:
      return 0x39;
    case SDL_SCANCODE_CAPSLOCK:
      return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 0x45;
    case SDL_SCANCODE_SCROLLLOCK:
      return 0x46;
    case SDL_SCANCODE_KP_7:
      return 0x47;
    case SDL_SCANCODE_KP_8:
      return 0x48;
    case SDL_SCANCODE_KP_9:
      return 0x49;
    case SDL_SCANCODE_KP_MINUS:
      return 0x4A;
    case SDL_SCANCODE_KP_4:
      return 0x4B;
    case SDL_SCANCODE_KP_5:
      return 0x4C;
    case SDL_SCANCODE_KP_6:
      return 0x4D;
    case SDL_SCANCODE_KP_PLUS:
      return 0x4E;
    case SDL_SCANCODE_KP_1:
      return 0x4F;
    case SDL_SCANCODE_KP_2:
      return 0x50;
    case SDL_SCANCODE_KP_3:
      return 0x51;
    case SDL_SCANCODE_KP_0:
      return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
      return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;
    case SDL_SCANCODE_F11:
      return 0x57;
    case SDL_SCANCODE_F12:
      return 0x58;
    // Extended keys: DirectInput sets the high bit.
    case SDL_SCANCODE_KP_ENTER:
      return 0x9C;
    case SDL_SCANCODE_RCTRL:
      return 0x9D;
    case SDL_SCANCODE_KP_DIVIDE:
      return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN:
      return 0xB7;
    case SDL_SCANCODE_RALT:
      return 0xB8;
    case SDL_SCANCODE_PAUSE:
      return 0xC5;
    case SDL_SCANCODE_HOME:
      return 0xC7;
    case SDL_SCANCODE_UP:
      return 0xC8;
    case SDL_SCANCODE_PAGEUP:
      return 0xC9;
    case SDL_SCANCODE_LEFT:
      return 0xCB;
    case SDL_SCANCODE_RIGHT:
      return 0xCD;
    case SDL_SCANCODE_END:
      return 0xCF;
    case SDL_SCANCODE_DOWN:
      return 0xD0;
    case SDL_SCANCODE_PAGEDOWN:
      return 0xD1;
    case SDL_SCANCODE_INSERT:
      return 0xD2;
    case SDL_SCANCODE_DELETE:
      return 0xD3;
    case SDL_SCANCODE_LGUI:
      return 0xDB;
    case SDL_SCANCODE_RGUI:
      return 0xDC;
    case SDL_SCANCODE_APPLICATION:
      return 0xDD;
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
      if (code == 0) return true;
      down[code] = event.type == SDL_KEYDOWN;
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
      if (!mouse_acquired || !focused) return true;
      if (discard_next_motion) {
        discard_next_motion = false;
        return true;
      }
      dx += event.motion.xrel;
      dy += event.motion.yrel;
      return true;
    case SDL_MOUSEWHEEL:
      if (focused) wheel += event.wheel.y * 120;  // DirectInput counts a notch as 120
      return true;
    default:
      return false;
  }
}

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
  dx = dy = wheel = 0;
  if (!focused) return;  // clicks in other programs are theirs
  const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  state.buttons[0] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
  state.buttons[1] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
  state.buttons[2] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
}

namespace {

enum class Kind { kKeyboard, kMouse, kPad };

class SdlInputDevice : public DirectInputDevice8 {
 public:
  SdlInputDevice(std::shared_ptr<InputState> state, Kind kind)
      : state_(std::move(state)), kind_(kind) {}
  ~SdlInputDevice() override {
    if (kind_ == Kind::kMouse && state_->mouse_acquired) {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      state_->mouse_acquired = false;
    }
    if (kind_ == Kind::kPad) {
      if (--state_->pad_devices == 0) state_->pads.CloseAll();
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
      state_->discard_next_motion = state_->grab;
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
  std::shared_ptr<InputState> state_;
  Kind kind_;
  bool format_set_ = false;
  bool acquired_ = false;
};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Handle<DirectInputDevice8> SdlInput::CreateDevice(const std::string& device_name) {
  if (SameIgnoringCase(device_name, "GUID_SysKeyboard")) {
    return MakeHandle<SdlInputDevice>(state_, Kind::kKeyboard);
  }
  if (SameIgnoringCase(device_name, "GUID_SysMouse"))
    return MakeHandle<SdlInputDevice>(state_, Kind::kMouse);
  if (SameIgnoringCase(device_name, "GUID_GameController")) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return {};
    state_->pads.OpenAttached();
    ++state_->pad_devices;
    return MakeHandle<SdlInputDevice>(state_, Kind::kPad);
  }
  return {};
}

}  // namespace platform::sdl
