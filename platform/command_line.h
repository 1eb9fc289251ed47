// command_line.h -- one way to read a command line, for the program and every tool: a table of
// options matched by their whole names (no abbreviations, which a later option could make
// ambiguous), `--name VALUE`, `--name=VALUE` or a switch with an optional =yes or =no, and
// the usage printed from the same table.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Exit statuses: done; a failure while running; a command line refused (or no display).
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Takes an option's value (a switch's: empty, or what followed '='); false with the reason,
// without the option's name ("wants ..., not '7'").
using TakeValue = std::function<bool(const std::string& value, std::string& why)>;

struct CommandOption {
  std::string name;   // without the dashes
  std::string value;  // what the usage calls the value ("N", "WxH"); empty: a switch
  std::string help;   // the usage's lines for it, '\n' between them
  TakeValue take;
  // Like --help: taken alone, at once, and the rest of the line not read (--version).
  bool answers = false;
};

struct CommandLine {
  std::string tool;      // what messages start with
  // After "usage: TOOL ". Each line is a form of its own, a line that starts with a space
  // the form before it continued.
  std::string synopsis;
  std::vector<CommandOption> options;
  std::string notes;  // after the options' lines
  // Whether arguments that are not options are taken: the first one ends the options, and it
  // and every argument after it are kept (a command to run). Else each is refused.
  bool operands = false;
};

enum class LineRead { kRun, kHelp, kAnswered, kRefused };

// The option of that whole name, or none.
const CommandOption* FindOption(const CommandLine& line, const std::string& name);

// Reads `args` (those after the program's name) in order, each option's value taken as it
// comes. --help and -h give kHelp, an `answers` option kAnswered, at once; kRefused with
// `error` naming the option or the argument.
LineRead ReadCommandLine(const CommandLine& line, std::span<const char* const> args,
                         std::string& error, std::vector<std::string>* operands = nullptr);

// "usage: TOOL SYNOPSIS", a line or more for each option (and --help), then the notes.
std::string Usage(const CommandLine& line);

// For a tool's main: reads argv, printing the usage for --help or the refusal with the usage.
// Empty when the tool is to run; else the status to end with.
std::optional<int> ReadArguments(const CommandLine& line, int argc, const char* const* argv,
                                 std::vector<std::string>* operands = nullptr);

// "TOOL: MESSAGE" and the usage on stderr; returns kExitUsage.
int Refuse(const CommandLine& line, const std::string& message);

// A number as the usage shows it: 0.3, 3600.
std::string NumberText(double number);

// What the user wrote, quoted for a message, its control bytes escaped.
std::string Quoted(const std::string& text);

// A switch's value: on for none, yes, true, on, 1; off for no, false, off, 0.
std::optional<bool> SwitchValue(const std::string& value);

// The values most options take, each refused with the same words by every tool.
TakeValue Switch(bool& target, bool when_on = true);
TakeValue WholeNumber(int& target, int low, int high);
TakeValue WholeNumber(long& target, long low, long high);
// Within [low, high], or above `low` when `above_low`.
TakeValue Number(double& target, double low, double high, bool above_low = false);
TakeValue Size(int& width, int& height);                         // WxH, each side 1 to 4096
TakeValue Text(std::string& target, const std::string& wanted);  // refused when empty

// What WholeNumber and Number take, for an option that keeps more than one value.
bool ReadWhole(const std::string& value, long low, long high, long& read, std::string& why);
bool ReadNumber(const std::string& value, double low, double high, bool above_low, double& read,
                std::string& why);

}  // namespace platform
