// What every main does first (platform/program_start.h), seen from outside: names beyond ASCII
// on the command line reach the tools and the program whole, and an exception that nothing
// caught ends a program with one line and status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/program_start.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunTool;

// Latin, CJK and an emoji, which is two UTF-16 units: Windows' ANSI code page holds none of
// them whole.
const fs::path kName = fs::path(u8"wälk-漢字-🙂");

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(NonAsciiArguments, TheCaptureToolReadsAndWritesWhatTheyName) {
  const fs::path root = Folder("non-ascii-capture"), named = root / kName;
  const fs::path built = fs::path(WALKTHROUGH_CAPTURE).parent_path();
  fs::create_directories(named / "media");
  for (const char* file : {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "logoff.wav", "step.wav"})
    fs::copy_file(built / file, named / "media" / file);
  std::ofstream(named / "walk.txt") << "16 W 0 0\n16 - 0 0\n";
  struct {
    const char* option;
    std::vector<std::string> args;
    fs::path written;
  } const kCases[] = {
      {"--out", {"--out", Utf8(named / "out"), "--pose", "1,1.3,0,90,0"}, named / "out/pose-1.png"},
      {"--media",
       {"--media", Utf8(named / "media"), "--out", "media-out"},
       root / "media-out/pose-1.png"},
      {"--script",
       {"--script", Utf8(named / "walk.txt"), "--out", Utf8(named / "frames")},
       named / "frames/frame-0002.png"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    const Outcome run = RunTool(WALKTHROUGH_CAPTURE, c.args, root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(c.written)) << run.out;
  }
  // What the tool says of a folder names it in UTF-8, as given.
  const Outcome run = RunTool(WALKTHROUGH_CAPTURE, kCases[0].args, root);
  EXPECT_NE(run.out.find(Utf8(kName)), std::string::npos) << run.out;
}

// The program quotes a value it refuses as the user wrote it.
TEST(NonAsciiArguments, TheProgramQuotesThemWhole) {
  const Outcome run =
      RunTool(WALKTHROUGH_PROGRAM, {"--resolution=" + Utf8(kName)}, Folder("non-ascii-program"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("'" + Utf8(kName) + "'"), std::string::npos) << run.err;
}

// Runs the start of a main named "x-tool" and raises what `raise` raises. gtest would catch
// what escapes its statement; out of a noexcept function the runtime goes to std::terminate,
// as it does for what escapes main.
void StartAndRaise(void (*raise)()) noexcept {
  char name[] = "x-tool";
  char* args[] = {name, nullptr};
  int argc = 1;
  char** argv = args;
  const platform::ProgramStart start(argc, argv, "x-tool");
  raise();
}

TEST(ProgramStartDeathTest, WhatEscapesMainIsOneLineAndStatusOne) {
  struct {
    const char* what;
    void (*raise)();
    const char* said;  // a regular expression (gtest's simple one on Windows) of stderr
  } const kCases[] = {
      {"a filesystem error",
       [] {
         throw fs::filesystem_error("cannot convert",
                                    std::make_error_code(std::errc::invalid_argument));
       },
       "x-tool: filesystem error: cannot convert"},
      {"a runtime error with a control byte", [] { throw std::runtime_error("bad\x1b name"); },
       "x-tool: bad\\\\x1b name\n"},
      {"no std::exception", [] { throw 42; }, "x-tool: ended by a failure of an unknown kind\n"},
      {"an exception on another thread",
       [] { std::thread([] { throw std::runtime_error("on a thread"); }).join(); },
       "x-tool: on a thread\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(StartAndRaise(c.raise), ::testing::ExitedWithCode(platform::kUncaughtStatus),
                c.said);
  }
}

}  // namespace
