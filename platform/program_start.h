// program_start.h -- what every main does first: takes the command line as UTF-8 (Windows
// hands narrow arguments over in its ANSI code page, which cannot hold most names), prints to
// the console it was started from (a Windows GUI program has none of its own), and turns an
// exception that nothing caught into one line and a status instead of std::terminate's text.
//
//   int main(int argc, char** argv) {
//     const platform::ProgramStart start(argc, argv, "walkthrough-capture");
#pragma once

#include <string>
#include <vector>

namespace platform {

// The status a program ends with when an exception escapes it: a failure while running.
inline constexpr int kUncaughtStatus = 1;

class ProgramStart {
 public:
  // Points argc and argv at the arguments in UTF-8, kept here for as long as main runs.
  ProgramStart(int& argc, char**& argv, const char* program);
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

// The system's part of the start, in system_start.cpp or system_start_win32.cpp: the
// arguments as UTF-8, and the standard streams made to reach the user.
std::vector<std::string> SystemArguments(int argc, char** argv);
void UseParentConsole();

}  // namespace platform
