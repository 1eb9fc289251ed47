// POSIX systems hand the arguments over as they were given, and a program keeps its terminal.
#include "platform/program_start.h"

namespace platform {

std::vector<std::string> SystemArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

void UseParentConsole() {}

}  // namespace platform
