// options.cpp -- one table of options for the command line and the configuration file, read
// by the command-line reader every tool shares (platform/command_line.h); the file's lines
// go through the same table, so its errors can name the file and the line.
#include "app/options.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/parse_number.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace app {
namespace {

using platform::Quoted;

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
    if (platform::ParseWhole(value, 0, 63, options.display)) return true;
    why = "wants a monitor's number from 0 to 63, not " + Quoted(value);
    return false;
  };
}

platform::TakeValue Resolution(Options& options) {
  return [&options](const std::string& value, std::string& why) {
    if (value == "native") {
      options.native_resolution = true;
      return true;
    }
    int width = 0, height = 0;
    if (platform::ParseSize(value, width, height) && width >= 64 && height >= 48) {
      options.width = width;
      options.height = height;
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
      cap = {value == "off" ? Kind::kOff : Kind::kDisplay, 0};
      return true;
    }
    int rate = 0;
    if (!platform::ParseWhole(value, platform::kMinFrameCap, platform::kMaxFrameCap, rate)) {
      why = "wants frames a second from " + std::to_string(platform::kMinFrameCap) + " to " +
            std::to_string(platform::kMaxFrameCap) + ", off or display, not " + Quoted(value);
      return false;
    }
    cap = {Kind::kRate, rate};
    return true;
  };
}

// The table, its options setting `options`; --version sets `version`.
platform::CommandLine Line(Options& options, bool& version) {
  const std::string size =
      std::to_string(platform::kDefaultWidth) + " x " + std::to_string(platform::kDefaultHeight);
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
      "Keys: W A S D walk, the mouse turns, Alt+Enter or F11 switches between the window and\n"
      "the desktop-covering view, F3 shows or hides the frame rate, F12 or PrintScreen saves a\n"
#if defined(_WIN32)
      "screenshot into Pictures\\walkthrough, Escape ends.\n",
#else
      "screenshot, Escape ends.\n",
#endif
  };
}

// A line without its comment: a '#' at the start of the line or after a space or a tab begins
// one; any other '#' is part of the name or the value (a=b#c sets a to "b#c").
std::string WithoutComment(const std::string& line) {
  for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') return line.substr(0, at);
  }
  return line;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string Usage() {
  Options scratch;
  bool version = false;
  return platform::Usage(Line(scratch, version));
}

Parsed ParseCommandLine(std::span<const char* const> args, Options& options, std::string& error) {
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

bool ReadConfigFile(const std::string& path, Options& options, std::string& error) {
  constexpr std::size_t kMaxBytes = 64 * 1024;  // a few lines; anything larger is not ours
  const platform::FileRead file = platform::ReadWholeFile(path, kMaxBytes);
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
  const platform::CommandLine table = Line(options, version);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string where = platform::Printable(path) + ":" + std::to_string(number) + ": ";
    line = Trimmed(WithoutComment(line));
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    const platform::CommandOption* entry = platform::FindOption(table, name);
    if (entry == nullptr || entry->answers || !entry->take) {
      error = where + "unknown option " + Quoted(name);
      return false;
    }
    if (!entry->value.empty() && equals == std::string::npos) {
      error = where + name + " wants a value (" + name + " = ...)";
      return false;
    }
    std::string why;
    if (!entry->take(value, why)) {
      error = where + name + " " + why;
      return false;
    }
  }
  return true;
}

std::string ConfigFilePath(const platform::UserFolders& folders) {
  const std::string folder = folders(platform::UserFolder::kConfig);
  if (folder.empty()) return "";
  return folder + platform::kSeparator + "walkthrough" + platform::kSeparator + "walkthrough.conf";
}

Parsed LoadOptions(std::span<const char* const> args, Options& options, std::string& error,
                   const platform::UserFolders& folders) {
  // --help and --version answer whatever the file holds; a bad command line is refused first.
  Options scratch;
  if (const Parsed first = ParseCommandLine(args, scratch, error); first != Parsed::kRun)
    return first;
  if (const std::string path = ConfigFilePath(folders);
      !path.empty() && !ReadConfigFile(path, options, error))
    return Parsed::kBadConfig;
  return ParseCommandLine(args, options, error);
}

}  // namespace app
