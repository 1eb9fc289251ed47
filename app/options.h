// options.h -- the command line of the walk-through: every option is read here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

struct Options {
  bool stats = false;  // a line a second of frame rate and costs on stdout
};

inline constexpr std::string_view kUsage =
    "usage: walkthrough [--stats] [--help]\n"
    "  --stats  print the present path, then a line a second: frames and their CPU cost\n"
    "  --help   print this and exit\n";

enum class Parsed { kRun, kHelp, kBadUsage };

// Reads the arguments after the program's name. On kBadUsage, `error` says what was wrong.
Parsed ParseOptions(std::span<const char* const> args, Options& options, std::string& error);

}  // namespace app
