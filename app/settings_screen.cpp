/*
 * Lists the settings that can be changed while the program runs and keeps the state of the screen
 * that shows them. An entry reads its value from an Options as text and changes it either by steps
 * or by binding a key. Press and Wheel end in Change, which steps the value or, on a key's entry,
 * sets `waiting_` until Bind is given the key. The options belong to the caller, and true from
 * these calls means that a value's text has changed. Such entries are marked in `changed_`, by the
 * same index as `entries_`, and Changed returns them with their current values.
 */
#include "app/settings_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/command_line.h"
#include "platform/dinput8.h"

namespace app {

// The field is a pointer to a member, so one entry works on whichever Options it is handed.
SettingEntry Toggle(std::string name, bool Options::*field) {
  return {std::move(name),
          [field](const Options& o) { return o.*field ? "yes" : "no"; },
          [field](Options& o, int steps) {
            // An even number of steps cancels out, so two wheel notches leave the value alone. The
            // test is against 0 because -1 % 2 is -1 in C++, not 1.
            if (steps % 2 != 0) o.*field = !(o.*field);
          },
          {}};
}

SettingEntry Stepped(std::string name, double Options::*field, double step, double low,
                     double high) {
  return {std::move(name),
          [field](const Options& o) { return platform::NumberText(o.*field); },
          [=](Options& o, int steps) {
            // On the step's multiples, so that a value read from the file lines up and
            // steps up and down again do not pile up rounding.
            const double stepped = std::round(o.*field / step + steps) * step;
            // Clamping comes after rounding: a field of view of 118 with step 5 goes up to 125 and
            // is held at 120. For the mouse's sensitivity the low end of 0.05 also keeps out 0,
            // which the options table refuses.
            o.*field = std::clamp(stepped, low, high);
          },
          {}};
}

SettingEntry Stepped(std::string name, int Options::*field, int step, int low, int high) {
  return {std::move(name),
          [field](const Options& o) { return std::to_string(o.*field); },
          [=](Options& o, int steps) {
            // The division must be in floating point: 87 with step 10, one step down, is 8.7 - 1 =
            // 7.7, which rounds to 8 and gives 80. Whole-number division would give 70.
            const long stepped =
                std::lround(static_cast<double>(o.*field) / step + steps) * static_cast<long>(step);
            o.*field = static_cast<int>(std::clamp<long>(stepped, low, high));
          },
          {}};
}

namespace {

// The frame cap's steps: the display's pace, the usual refresh rates, and none at all.
SettingEntry FrameCapSteps() {
  using platform::FrameCap;
  using Kind = FrameCap::Kind;
  // The list is static because the entry's functions use it long after this call has returned. Its
  // ranks must rise from start to end, or the search below stops too early.
  static const std::vector<FrameCap> kLadder = {
      {Kind::kDisplay, 0}, {Kind::kRate, 30},  {Kind::kRate, 60},  {Kind::kRate, 75},
      {Kind::kRate, 90},   {Kind::kRate, 120}, {Kind::kRate, 144}, {Kind::kRate, 165},
      {Kind::kRate, 240},  {Kind::kRate, 360}, {Kind::kOff, 0}};
  // In the ladder's order: the display's pace first, none last.
  const auto rank = [](const FrameCap& cap) {
    // 1 << 20 is 1048576, far above the 1000 frames a second that the option allows, so "off"
    // ranks behind every rate.
    return cap.kind == Kind::kDisplay ? 0 : cap.kind == Kind::kOff ? 1 << 20 : cap.per_second;
  };
  return {"frame-cap",
          [](const Options& o) {
            const FrameCap& cap = o.frame_cap;
            return cap.kind == Kind::kDisplay ? std::string("display")
                   : cap.kind == Kind::kOff   ? std::string("off")
                                              : std::to_string(cap.per_second);
          },
          [rank](Options& o, int steps) {
            const int now = rank(o.frame_cap);
            // A rate between two steps (read from the file) moves to the one on its side.
            long at = 0;
            while (at + 1 < static_cast<long>(kLadder.size()) && rank(kLadder[at + 1]) <= now) ++at;
            // From 100 the search stops at 90. One step up then gives 120; one step down first
            // moves on to 120 and from there back to 90. Without this line, down would skip 90 and
            // land on 75.
            if (rank(kLadder[at]) != now && steps < 0) ++at;
            at = std::clamp<long>(at + steps, 0, static_cast<long>(kLadder.size()) - 1);
            o.frame_cap = kLadder[at];
          },
          {}};
}

}  // namespace

// A key's entry has no step function, and calling an empty std::function throws. Change therefore
// has to test `bind` before it steps.
SettingEntry Binding(std::string name, std::function<std::string(const Options&)> value,
                     std::function<bool(Options&, std::uint8_t, std::string&)> bind) {
  return {std::move(name), std::move(value), {}, std::move(bind)};
}

namespace {

// An action's line: the key pressed becomes its one key, unless another action holds it.
SettingEntry KeyOf(Action action) {
  return Binding(
      std::string(ActionName(action)),
      [action](const Options& o) { return KeysText(o.keys.keys(action)); },
      [action](Options& o, std::uint8_t key, std::string& why) {
        return o.keys.Set(action, {key}, why);
      });
}

}  // namespace

// The entries are built on the first call and live until the program ends, so the span stays
// valid. Their order is the order on the screen.
std::span<const SettingEntry> SettingEntries() {
  // The ranges are the options table's (options.cpp); the tests check that they agree.
  static const SettingEntry kEntries[] = {
      Stepped("mouse-sensitivity", &Options::mouse_sensitivity, 0.05, 0.05, 100),
      Toggle("invert-mouse", &Options::invert_mouse),
      Stepped("fov", &Options::field_of_view, 5, 30, 120),
      Stepped("volume", &Options::volume, 10, 0, 100),
      Toggle("grab-mouse", &Options::grab_mouse),
      FrameCapSteps(),
      Toggle("solid-walls", &Options::solid_walls),
      Stepped("stick-dead-zone", &Options::stick_dead_zone, 5, 0, 90),
      Stepped("stick-turn-speed", &Options::stick_turn_speed, 10, 10, 1000),
      Stepped("stick-curve", &Options::stick_curve, 0.25, 1, 3),
      Toggle("invert-stick", &Options::invert_stick),
      KeyOf(Action::kForward),
      KeyOf(Action::kBack),
      KeyOf(Action::kLeft),
      KeyOf(Action::kRight),
      KeyOf(Action::kScreenshot),
      KeyOf(Action::kFrameRate),
      KeyOf(Action::kWindowMode),
  };
  return kEntries;
}

bool SettingsScreen::Press(ScreenKey key, Options& options) {
  switch (key) {
    case ScreenKey::kUp:
      if (chosen_ > 0) --chosen_;
      return false;
    case ScreenKey::kDown:
      // Adding 1 on the left also holds for an empty list, where size() - 1 would wrap round to a
      // huge number.
      if (chosen_ + 1 < entries_.size()) ++chosen_;
      return false;
    case ScreenKey::kLeft:
      return Change(-1, options);
    case ScreenKey::kRight:
      return Change(1, options);
  }
  return false;
}

bool SettingsScreen::Wheel(int notches, Options& options) {
  // Zero notches must stop here, because on a key's entry Change would start waiting for a key
  // whatever the number of steps.
  return notches != 0 && Change(notches, options);
}

bool SettingsScreen::Bind(std::uint8_t key, Options& options) {
  // The wait ends first, so every way out below, refusals included, leaves the screen no longer
  // waiting. The chosen entry must be one with a `bind`, as it is after Change has started the
  // wait.
  waiting_ = false;
  const SettingEntry& entry = entries_[chosen_];
  if (key == platform::DIK_ESCAPE || key == platform::DIK_F1) {
    status_ =
        std::string(key == platform::DIK_F1 ? "F1 opens this screen" : "Escape ends the walk") +
        ": it is bound to nothing else";
    return false;
  }
  const std::string before = entry.value(options);
  std::string why;
  if (!entry.bind(options, key, why)) {
    status_ = "Not bound: " + why;
    return false;
  }
  status_ = entry.name + " = " + entry.value(options);
  // Pressing the key that is already the only one bound succeeds and shows its status, but counts
  // as no change.
  if (entry.value(options) == before) return false;
  changed_[chosen_] = true;
  return true;
}

bool SettingsScreen::Change(int steps, Options& options) {
  // With no entries `chosen_` has nothing to point at, so this test must come before the lookup.
  if (chosen_ >= entries_.size()) return false;
  const SettingEntry& entry = entries_[chosen_];
  if (entry.bind) {
    waiting_ = true;
    status_ = "Press the key for " + entry.name;
    return false;
  }
  const std::string before = entry.value(options);
  entry.change(options, steps);
  // At a limit nothing moves: volume 100 stepped up is still 100, so the entry is not marked.
  if (entry.value(options) == before) return false;
  changed_[chosen_] = true;
  return true;
}

std::vector<ConfigSetting> SettingsScreen::Changed(const Options& options) const {
  std::vector<ConfigSetting> settings;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (changed_[i]) settings.push_back({entries_[i].name, entries_[i].value(options)});
  return settings;
}

std::vector<std::string> SettingsScreen::Lines(const Options& options) const {
  std::size_t width = 0;
  for (const SettingEntry& entry : entries_) width = std::max(width, entry.name.size());
  std::vector<std::string> lines = {"Settings", ""};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::string line = i == chosen_ ? "> " : "  ";
    line += entries_[i].name;
    // `width` is the longest name's length, so the subtraction cannot go below 2. With
    // "mouse-sensitivity" at 17 letters, "fov" is followed by 16 spaces and the values line up.
    line.append(width + 2 - entries_[i].name.size(), ' ');
    line += entries_[i].value(options);
    lines.push_back(std::move(line));
  }
  lines.push_back("");
  lines.push_back("Up Down choose, Left Right or the wheel change");
  lines.push_back("F1 or Esc closes");
  if (!status_.empty()) lines.push_back(status_);
  return lines;
}

}  // namespace app
