// key_bindings.h -- which keys do what: the walk's four directions and the picture's keys
// (screenshot, frame rate, window mode), each bound to one key or more by the key's name.
// The options read them, Form1 walks by them, the window system's picture keys follow them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_names.h"

namespace app {

enum class Action { kForward, kBack, kLeft, kRight, kScreenshot, kFrameRate, kWindowMode };
inline constexpr std::size_t kActionCount = 7;
inline constexpr std::array<Action, kActionCount> kActions = {
    Action::kForward,    Action::kBack,      Action::kLeft,      Action::kRight,
    Action::kScreenshot, Action::kFrameRate, Action::kWindowMode};

// Key codes as the keyboard device reports them (platform/dinput8.h), in the order given.
using Keys = std::vector<std::uint8_t>;

// The option's name: "forward", "screenshot", "window-mode".
std::string_view ActionName(Action action);
std::optional<Action> ActionNamed(std::string_view name);

// "W, Up": the keys' names, as the configuration file holds them and the usage shows them.
std::string KeysText(const Keys& keys);

// Reads "W, Up" (names in any letter case; the comma key is ","), each key once. False with
// why, for a message after the option's name: a name that is no key, no key at all, or a key
// that no binding may take (Escape, F1).
bool ReadKeys(const std::string& text, Keys& keys, std::string& why);

class KeyBindings {
 public:
  KeyBindings();  // today's keys: W S A D, F12 and PrintScreen, F3, F11

  const Keys& keys(Action action) const { return keys_[static_cast<std::size_t>(action)]; }
  // Whether one of the action's keys is down in `state` (a key code's byte, non-zero: down).
  bool Held(Action action, const platform::DIKEYBOARDSTATE& state) const;
  // The action that has `code` among its keys, if one has.
  std::optional<Action> ActionOf(std::uint8_t code) const;

  // What the settings screen calls: the action's keys, or false with why (as ReadKeys, and a
  // key another action has), the bindings unchanged.
  bool Set(Action action, const Keys& keys, std::string& why);
  // Without the check against the other actions: for reading the file and the command line,
  // where a swap takes two lines; Clash says afterwards whether they agree.
  void Replace(Action action, Keys keys) {
    keys_[static_cast<std::size_t>(action)] = std::move(keys);
  }

  struct Shared {
    std::uint8_t key;
    Action first, second;
  };
  // A key that two actions have, if any.
  std::optional<Shared> Clash() const;

  // The picture's keys as the window system takes them.
  platform::FrameKeyBindings FrameKeys() const;

  bool operator==(const KeyBindings&) const = default;

 private:
  std::array<Keys, kActionCount> keys_;
};

}  // namespace app
