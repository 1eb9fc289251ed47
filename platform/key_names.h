// key_names.h -- the keys' names as a user writes them: SDL's names of the physical keys
// ("W", "Up", "Left Shift", "Keypad 7"), in any letter case, for the key codes the keyboard
// device reports (dinput8.h). Here rather than in the SDL platform so that the options and
// the tests on the fake read them without SDL; the SDL platform's tests check them against
// SDL_GetScancodeName.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dinput8.h"

namespace platform {

struct KeyName {
  std::uint8_t code;
  std::string_view name;
};

// Every key that has a name, in the order of their codes.
std::span<const KeyName> KeyNames();

// The code of the key of that name, in any letter case; 0 for none.
std::uint8_t KeyCode(std::string_view name);

// The name of the key of that code; empty for a code no key is named by.
std::string_view NameOfKey(std::uint8_t code);

// The picture's keys, as the window system takes them: each an action's keys, by code.
struct FrameKeyBindings {
  std::vector<std::uint8_t> screenshot{DIK_F12, DIK_SYSRQ};
  std::vector<std::uint8_t> frame_rate{DIK_F3};
  // Alt+Enter switches as well, whatever is bound here.
  std::vector<std::uint8_t> window_mode{DIK_F11};
  bool operator==(const FrameKeyBindings&) const = default;
};

}  // namespace platform
