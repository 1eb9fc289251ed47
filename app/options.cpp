#include "app/options.h"

namespace app {

Parsed ParseOptions(std::span<const char* const> args, Options& options, std::string& error) {
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return Parsed::kHelp;
    if (arg == "--stats") {
      options.stats = true;
      continue;
    }
    error = arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                 : "unexpected argument '" + std::string(arg) + "'";
    return Parsed::kBadUsage;
  }
  return Parsed::kRun;
}

}  // namespace app
