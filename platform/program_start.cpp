#include "platform/program_start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/printable.h"

namespace platform {
namespace {

const char* g_program = "walkthrough";

// Runs in place of the C++ runtime's own handler, which prints the exception's type and
// aborts (status 3 on Windows, SIGABRT elsewhere); it also catches what escapes a thread.
[[noreturn]] void SayWhatEscaped() {
  std::string what = "ended by an unexpected failure";
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& caught) {
      what = caught.what();
    } catch (...) {
      what = "ended by a failure of an unknown kind";
    }
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", g_program, Printable(what).c_str());
  std::fflush(stderr);
  std::_Exit(kUncaughtStatus);
}

}  // namespace

ProgramStart::ProgramStart(int& argc, char**& argv, const char* program) {
  g_program = program;
  std::set_terminate(SayWhatEscaped);
  UseParentConsole();
  args_ = SystemArguments(argc, argv);
  for (std::string& arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  argc = static_cast<int>(args_.size());
  argv = argv_.data();
}

}  // namespace platform
