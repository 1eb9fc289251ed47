/*
 * Translates between key names and scan codes and keeps the keys bound to each action. Text is
 * read by ReadKeys, which also applies the rules on reserved and repeated keys; Set sends its
 * codes through the same reader and then compares them with the other actions' keys. Held answers
 * for the walk, while FrameKeys hands the remaining bindings to the platform.
 */
#include "app/key_bindings.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/command_line.h"

namespace app {
namespace {

// Indexed by the action's value, so the order must follow the enum. A name left out would still
// compile and leave an empty one at the end.
constexpr std::array<std::string_view, kActionCount> kNames = {
    "forward", "back", "left", "right", "screenshot", "frame-rate", "window-mode"};

// Why no binding may take `code`, or empty.
std::string_view Reserved(std::uint8_t code) {
  if (code == platform::DIK_ESCAPE) return "it always ends the walk";
  if (code == platform::DIK_F1) return "it opens the settings";
  return {};
}

bool Has(const Keys& keys, std::uint8_t code) {
  return std::find(keys.begin(), keys.end(), code) != keys.end();
}

}  // namespace

std::string_view ActionName(Action action) {
  return kNames[static_cast<std::size_t>(action)];
}

std::optional<Action> ActionNamed(std::string_view name) {
  for (const Action action : kActions)
    if (ActionName(action) == name) return action;
  return std::nullopt;
}

// The result must be readable by ReadKeys: W and the comma key give "W, ,", which reads back as
// the same two keys.
std::string KeysText(const Keys& keys) {
  std::string text;
  for (const std::uint8_t code : keys) {
    if (!text.empty()) text += ", ";
    text += platform::NameOfKey(code);
  }
  return text;
}

// `keys` is assigned only once the whole text is accepted, so a refusal leaves the caller's list
// as it was.
bool ReadKeys(const std::string& text, Keys& keys, std::string& why) {
  Keys read;
  // Names between commas; an item that starts with a comma is the comma key.
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::string name;
    if (at < text.size() && text[at] == ',') {
      name = ",";
      ++at;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      // After the comma key only a separator or the end may follow: ", W" is refused, while ",, W"
      // is the comma key and W.
      if (at < text.size() && text[at] != ',') {
        why = "wants key names between commas, not " + platform::Quoted(text);
        return false;
      }
    } else {
      const std::size_t comma = text.find(',', at);
      // With no further comma the count is huge, and substr cuts it to the rest of the text.
      name = platform::Trimmed(std::string_view(text).substr(at, comma - at));
      at = comma == std::string::npos ? text.size() : comma;
    }
    if (name.empty()) {
      why = "wants one key or more, such as W, Up, not " + platform::Quoted(text);
      return false;
    }
    const std::uint8_t code = platform::KeyCode(name);
    if (code == 0) {
      why =
          "wants SDL's names of keys (W, Up, Left Shift, Keypad 8), not " + platform::Quoted(name);
      return false;
    }
    if (const std::string_view reserved = Reserved(code); !reserved.empty()) {
      why = "cannot take " + std::string(platform::NameOfKey(code)) + ": " + std::string(reserved);
      return false;
    }
    if (!Has(read, code)) read.push_back(code);
    // Here `at` is at the end or on a separator. "W," therefore goes round once more and is
    // refused for its empty last name.
    if (at == text.size()) break;
    ++at;  // the comma
  }
  keys = std::move(read);
  return true;
}

// The lists stand in the order of kNames, since Clash pairs keys_ with kActions by position.
KeyBindings::KeyBindings() {
  const platform::FrameKeyBindings frame;
  keys_ = {Keys{platform::DIK_W}, Keys{platform::DIK_S}, Keys{platform::DIK_A},
           Keys{platform::DIK_D}, frame.screenshot,      frame.frame_rate,
           frame.window_mode};
}

bool KeyBindings::Held(Action action, const platform::DIKEYBOARDSTATE& state) const {
  const Keys& bound = keys(action);
  return std::any_of(bound.begin(), bound.end(),
                     [&](std::uint8_t code) { return state[code] != 0; });
}

std::optional<Action> KeyBindings::ActionOf(std::uint8_t code) const {
  for (const Action action : kActions)
    if (Has(keys(action), code)) return action;
  return std::nullopt;
}

bool KeyBindings::Set(Action action, const Keys& keys, std::string& why) {
  // The same words as the file's: the keys' text read back.
  Keys read;
  for (const std::uint8_t code : keys) {
    // A code without a name must stop here: placed before W it would add nothing to the text, and
    // ReadKeys would accept W alone.
    if (platform::NameOfKey(code).empty()) {
      why = "cannot take key code " + std::to_string(code) + ": no key has it";
      return false;
    }
  }
  if (!ReadKeys(KeysText(keys), read, why)) return false;
  for (const std::uint8_t code : read) {
    const std::optional<Action> other = ActionOf(code);
    // A key this action already has is no conflict, so a list may repeat current keys.
    if (other && *other != action) {
      why = "cannot take " + std::string(platform::NameOfKey(code)) + ": it is " +
            std::string(ActionName(*other)) + "'s key";
      return false;
    }
  }
  Replace(action, std::move(read));
  return true;
}

// Starting `second` after `first` compares each pair of actions once and no action with itself;
// the first shared key found is returned.
std::optional<KeyBindings::Shared> KeyBindings::Clash() const {
  for (std::size_t first = 0; first < kActionCount; ++first)
    for (std::size_t second = first + 1; second < kActionCount; ++second)
      for (const std::uint8_t code : keys_[first])
        if (Has(keys_[second], code)) return Shared{code, kActions[first], kActions[second]};
  return std::nullopt;
}

platform::FrameKeyBindings KeyBindings::FrameKeys() const {
  return {keys(Action::kScreenshot), keys(Action::kFrameRate), keys(Action::kWindowMode)};
}

}  // namespace app
