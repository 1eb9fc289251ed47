// command_line.cpp -- the table-driven reading of a command line, and the usage from the table.
//
// Written here rather than with getopt_long or CLI11 (Debian's libcli11-dev): the same table
// serves the program's configuration file, whose errors name the file and the line, and
// getopt_long takes unique abbreviations (--sec for --seconds) that a later option could make
// ambiguous.
#include "platform/command_line.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "platform/parse_number.h"
#include "platform/printable.h"

namespace platform {
namespace {

// Matches the whole argument only, so --help=x is not help here; it goes on to the option lookup,
// where the name "help" is refused.
bool IsHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h";
}

// "--name VALUE", as the usage lists it.
std::string Heading(const CommandOption& option) {
  return "--" + option.name + (option.value.empty() ? "" : " " + option.value);
}

}  // namespace

// The pointer returned points into line.options, so it holds only while that vector is not
// changed. When two options share a name, the first one wins.
const CommandOption* FindOption(const CommandLine& line, const std::string& name) {
  for (const CommandOption& option : line.options)
    if (option.name == name) return &option;
  return nullptr;
}

// Each option's take runs as soon as the option is met, so a refusal further along the line leaves
// the targets of earlier options already changed. Operands are written only when the result is
// kRun, either filled from the first operand on or cleared at the end.
LineRead ReadCommandLine(const CommandLine& line, std::span<const char* const> args,
                         std::string& error, std::vector<std::string>* operands) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    if (IsHelp(arg)) return LineRead::kHelp;
    if (!arg.starts_with("--")) {
      // A lone "-" starts with a dash too, so it is refused as an unknown option, not kept as an
      // operand.
      if (!arg.starts_with("-") && line.operands && operands != nullptr) {
        operands->assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
        return LineRead::kRun;
      }
      error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + Quoted(arg);
      return LineRead::kRefused;
    }
    const std::size_t equals = arg.find('=');
    // For --size=4x4 the '=' is at 6, so 4 characters from position 2 give "size"; without '=' the
    // rest of the argument is the name.
    const std::string name = arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
    const CommandOption* option = FindOption(line, name);
    // An answering option is taken as it is written, without a value.
    if (option == nullptr || name == "help" || (option->answers && equals != std::string::npos)) {
      error = "unknown option " + Quoted(arg);
      return LineRead::kRefused;
    }
    std::string value;
    // Testing '=' first lets --name= pass an empty value on to take, which decides about it. A
    // switch without '=' also gets an empty value and leaves the next argument unread.
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (!option->value.empty()) {
      if (i + 1 == args.size()) {
        error = "--" + name + " wants a value";
        return LineRead::kRefused;
      }
      // The next argument is the value whatever it looks like, so negative numbers work, and a
      // --help in this place is a value too.
      value = args[++i];
    }
    std::string why;
    // An option with no take function is accepted and its value dropped.
    if (option->take && !option->take(value, why)) {
      error = "--" + name + " " + why;
      return LineRead::kRefused;
    }
    if (option->answers) return LineRead::kAnswered;
  }
  if (operands != nullptr) operands->clear();
  return LineRead::kRun;
}

std::string Usage(const CommandLine& line) {
  std::string usage = "usage: " + line.tool;
  std::istringstream forms(line.synopsis);
  bool first = true;
  for (std::string form; std::getline(forms, form); first = false) {
    if (form.starts_with(' ')) {
      // The 7 is the length of "usage: ". With a 4-letter tool name, 11 blanks and the form's own
      // leading space put the text in the same column as the first form's.
      usage += "\n" + std::string(line.tool.size() + 7, ' ') + form;  // under the form's first
    } else {
      usage += (first ? " " : "\n       " + line.tool + " ") + form;
    }
  }
  usage += '\n';
  // A copy, so that the --help row can be added without touching the caller's table.
  std::vector<CommandOption> listed = line.options;
  if (FindOption(line, "help") == nullptr)
    listed.push_back({"help", "", "print this and exit", {}});
  std::size_t column = 0;
  for (const CommandOption& option : listed) column = std::max(column, Heading(option).size());
  // If the longest heading is "--size WxH", 10 characters, help text starts after 14. The padding
  // below therefore never cuts a heading short.
  column += 4;  // two spaces before, two after
  for (const CommandOption& option : listed) {
    std::string heading = "  " + Heading(option);
    heading.resize(column, ' ');
    usage += heading;
    for (const char c : option.help) {
      usage += c;
      // Later lines of a help text are indented to the same column as its first.
      if (c == '\n') usage += std::string(column, ' ');
    }
    usage += '\n';
  }
  return usage + line.notes;
}

std::optional<int> ReadArguments(const CommandLine& line, int argc, const char* const* argv,
                                 std::vector<std::string>* operands) {
  std::string error;
  // With argc 0 there is no program name to skip, and the span is empty.
  const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (ReadCommandLine(line, args, error, operands)) {
    case LineRead::kRun:
      return std::nullopt;
    case LineRead::kHelp:
      std::cout << Usage(line);
      return kExitDone;
    case LineRead::kAnswered:  // the option said what it had to
      return kExitDone;
    case LineRead::kRefused:
      break;
  }
  return Refuse(line, error);
}

int Refuse(const CommandLine& line, const std::string& message) {
  std::cerr << line.tool << ": " << message << '\n' << Usage(line);
  return kExitUsage;
}

// The stream's default format drops trailing zeros, which std::to_string would print, and keeps
// six significant digits: 1234567 reads 1.23457e+06.
std::string NumberText(double number) {
  std::ostringstream text;
  text << number;
  return text.str();
}

std::string Quoted(const std::string& text) {
  return "'" + Printable(text) + "'";
}

// The comparison is exact, so "Yes" is neither on nor off and gives an empty result.
std::optional<bool> SwitchValue(const std::string& value) {
  static constexpr std::string_view kOn[] = {"", "yes", "true", "on", "1"};
  static constexpr std::string_view kOff[] = {"no", "false", "off", "0"};
  if (std::find(std::begin(kOn), std::end(kOn), value) != std::end(kOn)) return true;
  if (std::find(std::begin(kOff), std::end(kOff), value) != std::end(kOff)) return false;
  return std::nullopt;
}

// With when_on false the switch works in reverse: given bare it sets target to false, and =no sets
// it to true. The returned function keeps a reference, so target must outlive the option table;
// the same holds for the takers below.
TakeValue Switch(bool& target, bool when_on) {
  return [&target, when_on](const std::string& value, std::string& why) {
    const std::optional<bool> on = SwitchValue(value);
    if (!on) {
      why = "is yes or no, not " + Quoted(value);
      return false;
    }
    target = *on == when_on;
    return true;
  };
}

bool ReadWhole(const std::string& value, long low, long high, long& read, std::string& why) {
  if (ParseWhole(value, low, high, read)) return true;
  why = "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
        ", not " + Quoted(value);
  return false;
}

bool ReadNumber(const std::string& value, double low, double high, bool above_low, double& read,
                std::string& why) {
  // Parsed into a local first, so a refused value, including one equal to an excluded low, leaves
  // read as it was.
  double number = 0;
  if (ParseNumber(value, low, high, number) && (!above_low || number > low)) {
    read = number;
    return true;
  }
  why = (above_low ? "wants more than " + NumberText(low) + " and at most "
                   : "wants a number from " + NumberText(low) + " to ") +
        NumberText(high) + ", not " + Quoted(value);
  return false;
}

TakeValue WholeNumber(long& target, long low, long high) {
  return [&target, low, high](const std::string& value, std::string& why) {
    return ReadWhole(value, low, high, target, why);
  };
}

TakeValue WholeNumber(int& target, int low, int high) {
  return [&target, low, high](const std::string& value, std::string& why) {
    // Read as a long to share ReadWhole; the bounds are ints, so an accepted value fits the cast.
    long read = 0;
    if (!ReadWhole(value, low, high, read, why)) return false;
    target = static_cast<int>(read);
    return true;
  };
}

TakeValue Number(double& target, double low, double high, bool above_low) {
  return [&target, low, high, above_low](const std::string& value, std::string& why) {
    return ReadNumber(value, low, high, above_low, target, why);
  };
}

TakeValue Size(int& width, int& height) {
  return [&width, &height](const std::string& value, std::string& why) {
    if (ParseSize(value, width, height)) return true;
    // The limits in this message are only text; ParseSize applies the real ones, so the two must
    // be changed together.
    why = "wants WxH, 1 to 4096 a side, not " + Quoted(value);
    return false;
  };
}

TakeValue Text(std::string& target, const std::string& wanted) {
  return [&target, wanted](const std::string& value, std::string& why) {
    if (value.empty()) {
      why = "wants " + wanted + ", not ''";
      return false;
    }
    target = value;
    return true;
  };
}

}  // namespace platform
