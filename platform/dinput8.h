// dinput8.h -- the keyboard, the mouse and the game controllers as polled DirectInput 8
// devices.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/d3d8.h"

namespace platform {

// One byte per PC set-1 scan code; non-zero means the key is down.
struct DIKEYBOARDSTATE {
  std::array<std::uint8_t, 256> key{};
  std::uint8_t& operator[](std::size_t scan_code) { return key[scan_code]; }
  std::uint8_t operator[](std::size_t scan_code) const { return key[scan_code]; }
};

struct DIMOUSESTATE {
  std::int32_t lX = 0;  // counts to the right since the previous read
  std::int32_t lY = 0;  // counts towards the user since the previous read
  std::int32_t lZ = 0;  // wheel
  std::array<std::uint8_t, 4> buttons{};
};

// The game controllers, every one plugged in, read as one: sticks from -1 to 1 (x to the
// right, y towards the user, as the mouse counts), and the buttons SDL's game controller API
// names by their place (A the lowest of the four, B the right one). Idle when none is
// plugged in.
struct DIPADSTATE {
  float left_x = 0, left_y = 0;    // the walking stick
  float right_x = 0, right_y = 0;  // the looking stick
  bool dpad_up = false, dpad_down = false, dpad_left = false, dpad_right = false;
  bool a = false, b = false;
  bool back = false;   // Back, Select or View: ends the walk as Escape does
  bool start = false;  // Start, Menu or Options
  bool operator==(const DIPADSTATE&) const = default;
};

inline constexpr std::uint8_t DIK_ESCAPE = 0x01;
inline constexpr std::uint8_t DIK_W = 0x11;
inline constexpr std::uint8_t DIK_A = 0x1E;
inline constexpr std::uint8_t DIK_S = 0x1F;
inline constexpr std::uint8_t DIK_D = 0x20;

inline constexpr std::int32_t DIFORMAT_KEYBOARD = 1;
inline constexpr std::int32_t DIFORMAT_MOUSE = 2;
inline constexpr std::int32_t DIFORMAT_PAD = 3;
inline constexpr std::int32_t DISCL_NONEXCLUSIVE = 2;
inline constexpr std::int32_t DISCL_BACKGROUND = 8;

class DirectInputDevice8 {
 public:
  virtual ~DirectInputDevice8() = default;
  virtual void SetCommonDataFormat(std::int32_t format) = 0;
  virtual void SetCooperativeLevel(WindowHandle window, std::int32_t flags) = 0;
  virtual void Acquire() = 0;
  virtual void GetDeviceStateKeyboard(DIKEYBOARDSTATE& state) = 0;
  virtual void GetDeviceStateMouse(DIMOUSESTATE& state) = 0;
  // A button pressed and let go between two reads is seen down at the next.
  virtual void GetDeviceStatePad(DIPADSTATE& state) = 0;
};

class DirectInput8 {
 public:
  virtual ~DirectInput8() = default;
  // "GUID_SysKeyboard", "guid_SysMouse" or "GUID_GameController", in any letter case; empty
  // when the device is missing. The controllers' device stands for those plugged in and
  // those plugged in later, so it is there with none plugged in; a platform without them
  // has none.
  virtual Handle<DirectInputDevice8> CreateDevice(const std::string& device_name) = 0;
};

}  // namespace platform
