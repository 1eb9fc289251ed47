// settings_screen.h -- the settings the user changes while walking (F1): a line each with its
// value, one chosen, drawn as the panel's lines over the picture. Adding a setting to the
// screen is one entry of SettingEntries().
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/config_writer.h"
#include "app/options.h"

namespace app {

struct SettingEntry {
  std::string name;  // the option's, as the file and the command line write it
  // The value as the options table reads it.
  std::function<std::string(const Options&)> value;
  // Steps the value up (positive) or down, kept within what the option takes.
  std::function<void(Options&, int steps)> change;
  // A key binding's instead of `change`: binds the key pressed (a PC set-1 scan code, never
  // Escape or F1), or is false with why not (another action holds it).
  std::function<bool(Options&, std::uint8_t key, std::string& why)> bind;
};

// A yes-or-no option: any step turns it over.
SettingEntry Toggle(std::string name, bool Options::*field);
// A number changed in steps of `step`, landing on its multiples, within [low, high].
SettingEntry Stepped(std::string name, double Options::*field, double step, double low,
                     double high);
SettingEntry Stepped(std::string name, int Options::*field, int step, int low, int high);

// A key binding: its keys as the file writes them, and what binds one more (see `bind`).
SettingEntry Binding(std::string name, std::function<std::string(const Options&)> value,
                     std::function<bool(Options&, std::uint8_t key, std::string& why)> bind);

// The screen's settings, in the order shown.
std::span<const SettingEntry> SettingEntries();

// What the screen does with one frame's input.
enum class ScreenKey { kUp, kDown, kLeft, kRight };

class SettingsScreen {
 public:
  explicit SettingsScreen(std::span<const SettingEntry> entries = SettingEntries())
      : entries_(entries) {}

  bool is_open() const { return open_; }
  void Open() { open_ = true; }
  void Close() { open_ = waiting_ = false; }
  // Up and down choose a line (they stop at the ends); left and right change the chosen
  // value, or on a key binding's line wait for the key to bind. True when `options` changed.
  bool Press(ScreenKey key, Options& options);
  // Waiting for a key to bind: the next key pressed goes to Bind, not to Press.
  bool waiting_for_key() const { return waiting_; }
  // Binds `key` (a PC set-1 scan code) to the chosen line, or refuses it with a line of why
  // (Escape and F1 always); either way the wait ends. True when `options` changed.
  bool Bind(std::uint8_t key, Options& options);
  // One wheel notch changes the chosen value a step, as right (away from the user) or left.
  bool Wheel(int notches, Options& options);
  std::size_t chosen() const { return chosen_; }

  // The settings changed here since the program started, with their values now.
  std::vector<ConfigSetting> Changed(const Options& options) const;
  // A line under the settings: where they are saved, or why they could not be.
  void SetStatus(std::string status) { status_ = std::move(status); }
  // The panel: a title, a line a setting (the chosen one marked), the keys and the status.
  std::vector<std::string> Lines(const Options& options) const;

 private:
  bool Change(int steps, Options& options);

  std::span<const SettingEntry> entries_;
  bool open_ = false;
  bool waiting_ = false;
  std::size_t chosen_ = 0;
  std::vector<bool> changed_ = std::vector<bool>(entries_.size(), false);
  std::string status_;
};

}  // namespace app
