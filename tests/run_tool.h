// run_tool.h -- running a built tool as a user runs it, in a folder of the test's own, with
// what it writes to stdout and stderr kept: fork and exec on POSIX systems (under the build's
// emulator when cross-built), CreateProcess on Windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `program` with `args` in `dir`, its output kept there (each test has a folder of its
// own: tests run in parallel); with `path` set, `program` is a bare name looked up in that PATH.
Outcome RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& dir, const std::string& path = "");

}  // namespace testing_support
