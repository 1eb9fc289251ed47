/*
 * Translates between key codes and key names in both directions by scanning one constant table
 * from its top. KeyNames exposes the table itself, while KeyCode and NameOfKey answer from the
 * first row that matches, so a code or name entered twice would be answered by its earlier row.
 * The table never changes at run time, so the calls depend on no order and share no mutable state.
 */
#include "platform/key_names.h"

#include <array>

#include "platform/ascii.h"

namespace platform {
namespace {

// SDL_GetScancodeName's words for the keys the SDL platform reports (sdl_input.cpp). The key
// left of Z on ISO keyboards (DIK_OEM_102) has no name there, so it is not bound by one.
constexpr KeyName kNames[] = {
    {DIK_ESCAPE, "Escape"},
    {DIK_1, "1"},
    {DIK_2, "2"},
    {DIK_3, "3"},
    {DIK_4, "4"},
    {DIK_5, "5"},
    {DIK_6, "6"},
    {DIK_7, "7"},
    {DIK_8, "8"},
    {DIK_9, "9"},
    {DIK_0, "0"},
    {DIK_MINUS, "-"},
    {DIK_EQUALS, "="},
    {DIK_BACK, "Backspace"},
    {DIK_TAB, "Tab"},
    {DIK_Q, "Q"},
    {DIK_W, "W"},
    {DIK_E, "E"},
    {DIK_R, "R"},
    {DIK_T, "T"},
    {DIK_Y, "Y"},
    {DIK_U, "U"},
    {DIK_I, "I"},
    {DIK_O, "O"},
    {DIK_P, "P"},
    {DIK_LBRACKET, "["},
    {DIK_RBRACKET, "]"},
    {DIK_RETURN, "Return"},
    {DIK_LCONTROL, "Left Ctrl"},
    {DIK_A, "A"},
    {DIK_S, "S"},
    {DIK_D, "D"},
    {DIK_F, "F"},
    {DIK_G, "G"},
    {DIK_H, "H"},
    {DIK_J, "J"},
    {DIK_K, "K"},
    {DIK_L, "L"},
    {DIK_SEMICOLON, ";"},
    {DIK_APOSTROPHE, "'"},
    {DIK_GRAVE, "`"},
    {DIK_LSHIFT, "Left Shift"},
    {DIK_BACKSLASH, "\\"},
    {DIK_Z, "Z"},
    {DIK_X, "X"},
    {DIK_C, "C"},
    {DIK_V, "V"},
    {DIK_B, "B"},
    {DIK_N, "N"},
    {DIK_M, "M"},
    {DIK_COMMA, ","},
    {DIK_PERIOD, "."},
    {DIK_SLASH, "/"},
    {DIK_RSHIFT, "Right Shift"},
    {DIK_MULTIPLY, "Keypad *"},
    {DIK_LMENU, "Left Alt"},
    {DIK_SPACE, "Space"},
    {DIK_CAPITAL, "CapsLock"},
    {DIK_F1, "F1"},
    {DIK_F2, "F2"},
    {DIK_F3, "F3"},
    {DIK_F4, "F4"},
    {DIK_F5, "F5"},
    {DIK_F6, "F6"},
    {DIK_F7, "F7"},
    {DIK_F8, "F8"},
    {DIK_F9, "F9"},
    {DIK_F10, "F10"},
    {DIK_NUMLOCK, "Numlock"},
    {DIK_SCROLL, "ScrollLock"},
    {DIK_NUMPAD7, "Keypad 7"},
    {DIK_NUMPAD8, "Keypad 8"},
    {DIK_NUMPAD9, "Keypad 9"},
    {DIK_SUBTRACT, "Keypad -"},
    {DIK_NUMPAD4, "Keypad 4"},
    {DIK_NUMPAD5, "Keypad 5"},
    {DIK_NUMPAD6, "Keypad 6"},
    {DIK_ADD, "Keypad +"},
    {DIK_NUMPAD1, "Keypad 1"},
    {DIK_NUMPAD2, "Keypad 2"},
    {DIK_NUMPAD3, "Keypad 3"},
    {DIK_NUMPAD0, "Keypad 0"},
    {DIK_DECIMAL, "Keypad ."},
    {DIK_F11, "F11"},
    {DIK_F12, "F12"},
    {DIK_F13, "F13"},
    {DIK_F14, "F14"},
    {DIK_F15, "F15"},
    {DIK_NUMPADEQUALS, "Keypad ="},
    {DIK_NUMPADENTER, "Keypad Enter"},
    {DIK_RCONTROL, "Right Ctrl"},
    {DIK_DIVIDE, "Keypad /"},
    {DIK_SYSRQ, "PrintScreen"},
    {DIK_RMENU, "Right Alt"},
    {DIK_PAUSE, "Pause"},
    {DIK_HOME, "Home"},
    {DIK_UP, "Up"},
    {DIK_PRIOR, "PageUp"},
    {DIK_LEFT, "Left"},
    {DIK_RIGHT, "Right"},
    {DIK_END, "End"},
    {DIK_DOWN, "Down"},
    {DIK_NEXT, "PageDown"},
    {DIK_INSERT, "Insert"},
    {DIK_DELETE, "Delete"},
    {DIK_LWIN, "Left GUI"},
    {DIK_RWIN, "Right GUI"},
    {DIK_APPS, "Application"},
};

}  // namespace

// The span views the table in place, not a copy. The table has static storage and its names are
// string literals, so both the span and the names stay valid for the life of the program.
std::span<const KeyName> KeyNames() {
  return kNames;
}

// The whole name has to match, with only letter case set aside: "left shift" finds "Left Shift",
// while "Shift" alone finds no row.
std::uint8_t KeyCode(std::string_view name) {
  for (const KeyName& key : kNames)
    if (SameIgnoringCase(key.name, name)) return key.code;
  // 0 is free to mean no key because DirectInput's codes start at 1, with Escape; a row holding 0
  // could not be told from a miss.
  return 0;
}

std::string_view NameOfKey(std::uint8_t code) {
  for (const KeyName& key : kNames)
    if (key.code == code) return key.name;
  // An empty view marks the miss, so no row may have an empty name. Codes without a row, such as
  // DIK_OEM_102, end here.
  return {};
}

}  // namespace platform
