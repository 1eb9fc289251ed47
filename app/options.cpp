// options.cpp -- one table of options for the command line and the configuration file.
//
// Written here rather than with getopt_long (which the tools use) or CLI11 (Debian's
// libcli11-dev): the same names and checks must serve a file whose errors name the file and
// the line, which getopt_long does not read and CLI11's configuration errors do not say;
// and getopt_long would take unique abbreviations (--mouse) that a later option could make
// ambiguous.
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/errors.h"
#include "platform/parse_number.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace app {
namespace {

// A setter: false with the reason (without the option's name) when the value is refused.
using Apply = bool (*)(Options&, const std::string& value, std::string& why);

struct OptionEntry {
  std::string_view name;
  bool takes_value;  // false: a switch, which may still take =yes or =no
  Apply apply;
};

// What the user wrote, quoted for a message: its control bytes escaped.
std::string Quoted(const std::string& text) {
  return "'" + platform::Printable(text) + "'";
}

// A switch's optional value; without one it is on.
std::optional<bool> SwitchValue(const std::string& value) {
  static constexpr std::string_view kOn[] = {"", "yes", "true", "on", "1"};
  static constexpr std::string_view kOff[] = {"no", "false", "off", "0"};
  if (std::find(std::begin(kOn), std::end(kOn), value) != std::end(kOn)) return true;
  if (std::find(std::begin(kOff), std::end(kOff), value) != std::end(kOff)) return false;
  return std::nullopt;
}

template <bool Options::*field, bool when_on = true>
bool SetSwitch(Options& options, const std::string& value, std::string& why) {
  const std::optional<bool> on = SwitchValue(value);
  if (!on) {
    why = "is yes or no, not " + Quoted(value);
    return false;
  }
  options.*field = *on == when_on;
  return true;
}

template <WindowMode mode, WindowMode other>
bool SetWindowMode(Options& options, const std::string& value, std::string& why) {
  const std::optional<bool> on = SwitchValue(value);
  if (!on) {
    why = "is yes or no, not " + Quoted(value);
    return false;
  }
  options.window_mode = *on ? mode : other;
  return true;
}

bool SetDisplay(Options& options, const std::string& value, std::string& why) {
  if (platform::ParseWhole(value, 0, 63, options.display)) return true;
  why = "wants a monitor's number from 0 to 63, not " + Quoted(value);
  return false;
}

bool SetResolution(Options& options, const std::string& value, std::string& why) {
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
}

bool SetMouseSensitivity(Options& options, const std::string& value, std::string& why) {
  double degrees = 0;
  if (platform::ParseNumber(value, 0, 100, degrees) && degrees > 0) {
    options.mouse_sensitivity = degrees;
    return true;
  }
  why = "wants degrees a count, above 0 and at most 100, not " + Quoted(value);
  return false;
}

constexpr OptionEntry kOptions[] = {
    {"window", false, SetWindowMode<WindowMode::kWindow, WindowMode::kDesktop>},
    {"fullscreen", false, SetWindowMode<WindowMode::kDesktop, WindowMode::kWindow>},
    {"display", true, SetDisplay},
    {"resolution", true, SetResolution},
    {"mouse-sensitivity", true, SetMouseSensitivity},
    {"invert-mouse", false, SetSwitch<&Options::invert_mouse>},
    {"no-sound", false, SetSwitch<&Options::sound, false>},
    {"solid-walls", false, SetSwitch<&Options::solid_walls>},
    {"stats", false, SetSwitch<&Options::stats>},
    {"show-fps", false, SetSwitch<&Options::show_fps>},
};

const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& entry : kOptions)
    if (entry.name == name) return &entry;
  return nullptr;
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

Parsed ParseCommandLine(std::span<const char* const> args, Options& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (arg == "--help" || arg == "-h") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;
    if (!arg.starts_with("--")) {
      error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + Quoted(arg);
      return Parsed::kBadUsage;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) {
      error = "unknown option " + Quoted(arg);
      return Parsed::kBadUsage;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (entry->takes_value) {
      if (i + 1 == args.size()) {
        error = "--" + name + " wants a value";
        return Parsed::kBadUsage;
      }
      value = args[++i];
    }
    std::string why;
    if (!entry->apply(options, value, why)) {
      error = "--" + name + " " + why;
      return Parsed::kBadUsage;
    }
  }
  return Parsed::kRun;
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
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::string where = platform::Printable(path) + ":" + std::to_string(number) + ": ";
    line = Trimmed(WithoutComment(line));
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) {
      error = where + "unknown option " + Quoted(name);
      return false;
    }
    if (entry->takes_value && equals == std::string::npos) {
      error = where + name + " wants a value (" + name + " = ...)";
      return false;
    }
    std::string why;
    if (!entry->apply(options, value, why)) {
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
