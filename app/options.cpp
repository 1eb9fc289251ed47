// options.cpp -- one table of options for the command line and the configuration file, read
// by the command-line reader every tool shares (platform/command_line.h); the file's lines
// go through the same table, so its errors can name the file and the line.
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/ascii.h"
#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/parse_number.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace app {
namespace {

using platform::Quoted;

// --window and --fullscreen both write `window_mode`, each with the two modes swapped: --window=no
// picks the desktop view just as --fullscreen=yes does, and whichever is read last wins. The
// function returned keeps a reference to `options`, so the options must outlive the table that
// holds it.
platform::TakeValue WindowModeSwitch(Options& options, WindowMode mode, WindowMode other) {
  return [&options, mode, other](const std::string& value, std::string& why) {
    const std::optional<bool> on = platform::SwitchValue(value);
    if (!on) {
      why = "is yes or no, not " + Quoted(value);
      return false;
    }
    options.window_mode = *on ? mode : other;
    return true;
  };
}

// A value that is yes or no, for an option whose default is on.
platform::TakeValue YesOrNo(bool& target) {
  return [&target](const std::string& value, std::string& why) {
    // An empty value is turned away here before SwitchValue sees it, so "grab-mouse =" in the file
    // is refused rather than read as a switch named on its own. A refusal leaves the target as it
    // was.
    const std::optional<bool> on = value.empty() ? std::nullopt : platform::SwitchValue(value);
    if (!on) {
      why = "is yes or no, not " + Quoted(value);
      return false;
    }
    target = *on;
    return true;
  };
}

platform::TakeValue Display(Options& options) {
  return [&options](const std::string& value, std::string& why) {
    // The range bounds only the number; whether a monitor with that number is connected is not
    // checked here.
    if (platform::ParseWhole(value, 0, 63, options.display)) return true;
    why = "wants a monitor's number from 0 to 63, not " + Quoted(value);
    return false;
  };
}

platform::TakeValue Resolution(Options& options) {
  return [&options](const std::string& value, std::string& why) {
    if (value == "native") {
      // Only the flag is set; width and height keep their earlier values, so whoever reads them
      // must look at the flag first.
      options.native_resolution = true;
      return true;
    }
    int width = 0, height = 0;
    // The sizes are parsed into locals and copied only when both are large enough, so a refused
    // value such as 63x48 leaves the options untouched.
    if (platform::ParseSize(value, width, height) && width >= 64 && height >= 48) {
      options.width = width;
      options.height = height;
      // A size given later must undo an earlier "native": with "resolution = native" in the file
      // and --resolution=800x600 on the command line, the flag would otherwise still win over the
      // size.
      options.native_resolution = false;
      return true;
    }
    why = "wants WxH, from 64x48 to 4096x4096, or native, not " + Quoted(value);
    return false;
  };
}

platform::TakeValue MouseSensitivity(Options& options) {
  return [&options](const std::string& value, std::string& why) {
    double degrees = 0;
    // ParseNumber's range takes in 0, so the second test is what shuts it out; at 0 degrees a
    // count the mouse would not turn the view at all.
    if (platform::ParseNumber(value, 0, 100, degrees) && degrees > 0) {
      options.mouse_sensitivity = degrees;
      return true;
    }
    why = "wants degrees a count, above 0 and at most 100, not " + Quoted(value);
    return false;
  };
}

platform::TakeValue FrameCapValue(platform::FrameCap& cap) {
  return [&cap](const std::string& value, std::string& why) {
    using Kind = platform::FrameCap::Kind;
    if (value == "off" || value == "display") {
      // The two words need no rate, so it is set to 0; the rate has a meaning only with kRate, and
      // readers must look at the kind first.
      cap = {value == "off" ? Kind::kOff : Kind::kDisplay, 0};
      return true;
    }
    int rate = 0;
    if (!platform::ParseWhole(value, platform::kMinFrameCap, platform::kMaxFrameCap, rate)) {
      // The limits in the message come from the constants used in the check above, so the two
      // cannot drift apart.
      why = "wants frames a second from " + std::to_string(platform::kMinFrameCap) + " to " +
            std::to_string(platform::kMaxFrameCap) + ", off or display, not " + Quoted(value);
      return false;
    }
    cap = {Kind::kRate, rate};
    return true;
  };
}

// An action's keys; `place` is the file's "PATH:LINE" being read, or none for the command line.
platform::TakeValue Binding(Options& options, Action action, const std::string* place) {
  // `place` is captured as a pointer and read when a value is taken, not when the table is built.
  // ReadConfigFile relies on this: it builds one table and rewrites the string before each line.
  // The string must therefore live as long as the table.
  return [&options, action, place](const std::string& value, std::string& why) {
    Keys keys;
    // The keys are read into a local, so a refused text leaves the action's bindings, origin and
    // order as they were.
    if (!ReadKeys(value, keys, why)) return false;
    options.keys.Replace(action, std::move(keys));
    const auto index = static_cast<std::size_t>(action);
    options.keys_from[index] = place ? *place : "--" + std::string(ActionName(action));
    // The next number is one above the highest so far, and 0 means never set. Binding forward,
    // back and forward again gives forward 3 and back 2. Because the file and then the command
    // line fill the same Options, a binding from the command line ranks above those from the file.
    options.keys_order[index] =
        *std::max_element(options.keys_order.begin(), options.keys_order.end()) + 1;
    return true;
  };
}

// The table's lines for the key bindings.
std::vector<platform::CommandOption> Bindings(Options& options, const std::string* place) {
  struct Line {
    Action action;
    const char* help;
  };
  // An action can be bound by the user only if it has a line here. The option's name comes from
  // ActionName, which also names the action in clash messages.
  static constexpr Line kLines[] = {
      {Action::kForward, "keys that walk forwards"},
      {Action::kBack, "keys that walk backwards"},
      {Action::kLeft, "keys that step to the left"},
      {Action::kRight, "keys that step to the right"},
      {Action::kScreenshot, "keys that save a screenshot"},
      {Action::kFrameRate, "keys that show or hide the frame rate"},
      {Action::kWindowMode, "keys that switch between the window and the\ndesktop-covering view"},
  };
  // The defaults come from a fresh KeyBindings, not from `options`, so the help shows the built-in
  // keys even when the options already hold others.
  const KeyBindings defaults;
  std::vector<platform::CommandOption> lines;
  for (const Line& line : kLines) {
    lines.push_back(
        {std::string(ActionName(line.action)), "KEYS",
         std::string(line.help) + " (default " + KeysText(defaults.keys(line.action)) + ")",
         Binding(options, line.action, place)});
  }
  return lines;
}

// The table but for the key bindings, its options setting `options`; --version sets `version`.
platform::CommandLine Table(Options& options, bool& version) {
  const std::string size =
      std::to_string(platform::kDefaultWidth) + " x " + std::to_string(platform::kDefaultHeight);
  // The entries hold references to `options` and `version`, so both must outlive the table. An
  // empty value name, the second field, marks an option that may stand alone; ReadConfigFile
  // depends on that. "help" has nothing to take a value with, and "version" is marked as one that
  // answers, which keeps both out of the file.
  return {
      "walkthrough",
      "[OPTION]...",
      {
          {"window", "", "start in a window (" + size + ", resizable)",
           WindowModeSwitch(options, WindowMode::kWindow, WindowMode::kDesktop)},
          {"fullscreen", "", "start covering the desktop (the default)",
           WindowModeSwitch(options, WindowMode::kDesktop, WindowMode::kWindow)},
          {"display", "N", "the monitor to use, counted from 0 (default 0)", Display(options)},
          {"resolution", "WxH|native",
           "draw at this size (default " + platform::DefaultSizeText() +
               "; native: the\ndisplay's own)",
           Resolution(options)},
          {"mouse-sensitivity", "DEGREES",
           "degrees a mouse count turns (default " +
               platform::NumberText(camera::kMouseSensitivity) + ")",
           MouseSensitivity(options)},
          {"fov", "DEGREES",
           "the view's height in degrees, 30 to 120 (default " +
               platform::NumberText(scene::kFieldOfViewDegrees) + ")",
           platform::Number(options.field_of_view, 30, 120)},
          {"volume", "0..100", "percent of each sound's own level (default 100)",
           platform::WholeNumber(options.volume, 0, 100)},
          {"grab-mouse", "yes|no", "hold the pointer in the window (default yes)",
           YesOrNo(options.grab_mouse)},
          {"frame-cap", "N|off",
           "at most N frames a second, 10 to 1000, or off: as fast as\nthey draw (default "
           "display: paced to the display)",
           FrameCapValue(options.frame_cap)},
          {"invert-mouse", "", "moving the mouse forwards looks down",
           platform::Switch(options.invert_mouse)},
          {"stick-dead-zone", "PERCENT",
           "a controller's sticks do nothing this near the centre,\n0 to 90 (default " +
               platform::NumberText(camera::kStickDeadZone * 100) + ")",
           platform::Number(options.stick_dead_zone, 0, 90)},
          {"stick-turn-speed", "DEGREES",
           "degrees a second the right stick turns at full tilt,\nat most 1000 (default " +
               platform::NumberText(camera::kStickTurnSpeed) + ")",
           platform::Number(options.stick_turn_speed, 0, 1000, true)},
          {"stick-curve", "POWER",
           "the right stick's response: its tilt to this power,\n1 to 3 (default 1: in proportion)",
           platform::Number(options.stick_curve, 1, 3)},
          {"invert-stick", "", "pushing the right stick forwards looks down",
           platform::Switch(options.invert_stick)},
          {"no-sound", "", "open no sound device", platform::Switch(options.sound, false)},
          {"solid-walls", "", "the walls and the cube stop the walk",
           platform::Switch(options.solid_walls)},
          {"stats", "", "print the present path, then a line a second: frames\nand their CPU cost",
           platform::Switch(options.stats)},
          {"show-fps", "", "start with the frame rate shown over the picture",
           platform::Switch(options.show_fps)},
          {"help", "", "print this and exit", {}},
          {"version", "", "print the version and exit",
           [&version](const std::string&, std::string&) { return version = true; }, true},
      },
      "A switch also takes =yes or =no (--invert-mouse=no). The same names without the dashes,\n"
#if defined(_WIN32)
      "one \"name = value\" a line, may stand in %APPDATA%\\walkthrough\\walkthrough.conf;\n"
      "the command line wins.\n"
#else
      "one \"name = value\" a line, may stand in $XDG_CONFIG_HOME/walkthrough/walkthrough.conf\n"
      "(else ~/.config/walkthrough/walkthrough.conf); the command line wins.\n"
#endif
      "KEYS are SDL's names of keys, in any letter case, between commas (W, Up, Left Shift,\n"
      "Keypad 8), a key bound to one thing; Escape, which ends the walk, and F1, which opens\n"
      "the settings, are not bound. Unless bound otherwise: W A S D walk, the mouse turns, F11\n"
      "(and Alt+Enter, always) switches between the window and the desktop-covering view, F3\n"
      "shows or hides the frame rate, F12 or PrintScreen saves a\n"
#if defined(_WIN32)
      "screenshot into Pictures\\walkthrough, Escape ends.\n",
#else
      "screenshot, Escape ends.\n",
#endif
  };
}

// The whole table; `place`, while the file is read, is the line's "PATH:LINE".
platform::CommandLine Line(Options& options, bool& version, const std::string* place = nullptr) {
  platform::CommandLine line = Table(options, version);
  // Before --help and --version, which end the list.
  const std::vector<platform::CommandOption> bindings = Bindings(options, place);
  const auto help =
      std::find_if(line.options.begin(), line.options.end(),
                   [](const platform::CommandOption& option) { return option.name == "help"; });
  // If no option were named "help", the iterator would be the end and the bindings would simply go
  // last. The insertion may move the table's entries, so pointers or iterators into it must be
  // taken afterwards.
  line.options.insert(help, bindings.begin(), bindings.end());
  return line;
}

// Where a line's comment begins, or npos: a '#' at the start of the line or after a space or a
// tab begins one; any other '#' is part of the name or the value (a=b#c sets a to "b#c").
std::size_t CommentStart(const std::string& line) {
  // The search goes on past a '#' that is stuck to a word: in "a=b#c #d" the one at 3 follows a
  // 'b' and is skipped, and the one at 6 follows a space and is returned. Testing for position 0
  // first keeps `at - 1` from running below the string's start.
  for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') return at;
  }
  return std::string::npos;
}

// A carriage return too: a file written on Windows ends its lines so.
std::string Trimmed(std::string_view text) {
  return std::string(platform::Trimmed(text, " \t\r"));
}

// Once the file and the command line are read: a key that two actions have is refused where
// the later of the two was bound.
Parsed CheckKeys(const Options& options, std::string& error) {
  const std::optional<KeyBindings::Shared> shared = options.keys.Clash();
  if (!shared) return Parsed::kRun;
  const auto first = static_cast<std::size_t>(shared->first);
  const auto second = static_cast<std::size_t>(shared->second);
  // Take a file that binds only forward to S, while back still has S by default: forward has order
  // 1 and back 0, so forward is the later one and the message blames the file's line. Equal orders
  // can only be two defaults, both 0, since every binding read gets a new number.
  const bool second_later = options.keys_order[second] > options.keys_order[first];
  const Action later = second_later ? shared->second : shared->first;
  const Action earlier = second_later ? shared->first : shared->second;
  const std::string& from = options.keys_from[static_cast<std::size_t>(later)];
  const std::string name(ActionName(later));
  const std::string why = " binds " + std::string(platform::NameOfKey(shared->key)) + ", " +
                          std::string(ActionName(earlier)) + "'s key too";
  // The recorded origin also tells the source. "--forward" came from the command line and already
  // names the option; "PATH:LINE" came from the file and needs the action's name added. The result
  // decides whether main prints the usage after the message.
  if (from.starts_with("--")) {
    error = from + why;
    return Parsed::kBadUsage;
  }
  error = from + ": " + name + why;
  return Parsed::kBadConfig;
}

}  // namespace

std::string Usage() {
  // The table needs something to refer to, but its setters are not meant to run here, so throwaway
  // values serve.
  Options scratch;
  bool version = false;
  return platform::Usage(Line(scratch, version));
}

Parsed ParseCommandLine(std::span<const char* const> args, Options& options, std::string& error) {
  // The --version entry needs a flag to set, but the flag is not read afterwards: the outcome
  // arrives as kAnswered.
  bool version = false;
  switch (platform::ReadCommandLine(Line(options, version), args, error)) {
    case platform::LineRead::kRun:
      return Parsed::kRun;
    case platform::LineRead::kHelp:
      return Parsed::kHelp;
    case platform::LineRead::kAnswered:
      return Parsed::kVersion;
    case platform::LineRead::kRefused:
      break;
  }
  return Parsed::kBadUsage;
}

ConfigLine SplitConfigLine(const std::string& line) {
  const std::size_t comment = CommentStart(line);
  // Without a comment the position is npos, and substr then takes the whole line.
  const std::string code = Trimmed(line.substr(0, comment));
  // The '=' is looked for in the trimmed code and not in the line, so one inside a comment does
  // not count.
  const std::size_t equals = code.find('=');
  // The whole code stands as the name until an '=' is found, which is how a switch such as "stats"
  // stands alone. "fov = 90 # wide" ends as name "fov", value "90" and comment "# wide".
  ConfigLine split{code, "", false, comment == std::string::npos ? "" : line.substr(comment)};
  if (equals == std::string::npos) return split;
  split.name = Trimmed(code.substr(0, equals));
  // Only the first '=' divides the line; later ones belong to the value, so "forward = =" gives
  // the value "=".
  split.value = Trimmed(code.substr(equals + 1));
  split.equals = true;
  return split;
}

bool ReadConfigFile(const std::string& path, Options& options, std::string& error) {
  const platform::FileRead file = platform::ReadWholeFile(path, kMaxConfigBytes);
  if (file.missing) return true;  // no file: every default stands
  if (!file.ok()) {
    error = file.error;
    return false;
  }
  std::string text(file.bytes.begin(), file.bytes.end());
  // A byte-order mark, which some editors put before UTF-8; only the file's first is one.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::istringstream lines(text);
  bool version = false;
  std::string place;  // this line's, for a key binding to say where it came from
  // The table is built once for the whole file and keeps the address of `place`, which is why
  // `place` is declared before it and changed in the loop.
  const platform::CommandLine table = Line(options, version, &place);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank and comment lines are counted too, so that the number in a message matches the one an
    // editor shows.
    ++number;
    place = platform::Printable(path) + ":" + std::to_string(number);
    const std::string where = place + ": ";
    const ConfigLine read = SplitConfigLine(line);
    const std::string& name = read.name;
    // A line such as "= 5" has an empty name as well, but its '=' keeps it from passing as blank,
    // and it goes on to the lookup.
    if (name.empty() && !read.equals) continue;
    const platform::CommandOption* entry = platform::FindOption(table, name);
    // --help and --version are in the table but mean nothing in a file, so they are refused like
    // an unknown name.
    if (entry == nullptr || entry->answers || !entry->take) {
      error = where + "unknown option " + Quoted(name);
      return false;
    }
    // This catches "volume" on its own. "volume =" passes, and its empty value is left for the
    // option's own check.
    if (!entry->value.empty() && !read.equals) {
      error = where + name + " wants a value (" + name + " = ...)";
      return false;
    }
    std::string why;
    // Each value goes into `options` at once. When a later line fails, the earlier ones have
    // already been applied, so after false the caller should not run with these options.
    if (!entry->take(read.value, why)) {
      error = where + name + " " + why;
      return false;
    }
  }
  return true;
}

std::string ConfigFilePath(const platform::UserFolders& folders) {
  const std::string folder = folders(platform::UserFolder::kConfig);
  // An empty path means that there is no place for a file; LoadOptions then skips the reading.
  if (folder.empty()) return "";
  return folder + platform::kSeparator + "walkthrough" + platform::kSeparator + "walkthrough.conf";
}

Parsed LoadOptions(std::span<const char* const> args, Options& options, std::string& error,
                   const platform::UserFolders& folders) {
  // --help and --version answer whatever the file holds; a bad command line is refused first.
  Options scratch;
  // This first pass writes into `scratch`, so it leaves `options` alone and needs no file. Key
  // clashes are not judged yet: --forward=S clashes with back's default, but not if the file moves
  // back to another key.
  if (const Parsed first = ParseCommandLine(args, scratch, error); first != Parsed::kRun)
    return first;
  if (const std::string path = ConfigFilePath(folders);
      !path.empty() && !ReadConfigFile(path, options, error))
    return Parsed::kBadConfig;
  // The same arguments are read again, now over the file's values, which is what lets the command
  // line win. Reading them before the file would turn that round.
  if (const Parsed read = ParseCommandLine(args, options, error); read != Parsed::kRun) return read;
  return CheckKeys(options, error);
}

}  // namespace app
