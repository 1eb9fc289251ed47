// The capture tool and the benchmark as they are run: their command lines, finding their media
// however they are started, and a picture that cannot be written.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunTool;

// A path with Windows' separators as '/': the tools join a folder and a name with '/' there
// too, so a message's path and one the test forms may mix the two.
std::string Slashes(std::string path) {
#if defined(_WIN32)
  // Done on Windows only, because elsewhere a backslash is an ordinary character in a file name.
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

// A fresh folder of the test's own.
fs::path Folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  // Leftovers from an earlier run could satisfy a check for a written file, so the folder is
  // emptied first. Asking for the same name again also wipes what the previous call returned,
  // which the loops below use to start each case clean.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Write(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is on disk before a tool
  // is started on it.
  std::ofstream(path) << text;
  return path.string();
}

struct RefusalCase {
  std::vector<std::string> args;
  // A part of the expected error text. The first case for an option may give the full wording, and
  // later ones just enough to identify the option.
  std::string message;
};

// A refused command line ends with status 2, puts both the reason and the usage on the error
// stream and leaves standard output empty.
void ExpectRefusals(const char* tool, const std::string& usage,
                    const std::vector<RefusalCase>& cases) {
  // The tool's file name is part of the folder's name, so the two tools' tests do not empty each
  // other's folder.
  const fs::path dir = Folder(std::string("refusals-") + fs::path(tool).filename().string());
  for (const RefusalCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    // Adds the arguments to any failure below, as the checks are the same for every case.
    SCOPED_TRACE(line);
    const Outcome run = RunTool(tool, c.args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(usage), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

void ExpectHelp(const char* tool, const std::string& usage) {
  const Outcome run =
      RunTool(tool, {"--help"}, Folder(std::string("help-") + fs::path(tool).filename().string()));
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the usage. Help that was asked for goes to standard output with status 0, unlike a refusal.
  EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(CaptureTool, RefusesEachBadValueByOptionWithTheUsage) {
  const fs::path dir = Folder("capture-inputs");
  const std::string bad_walk = Write(dir / "bad-walk.txt", "16 W 0 0\n16 Q 0 0\n");
  const std::string file = Write(dir / "a-file", "");
  ExpectRefusals(
      WALKTHROUGH_CAPTURE, "usage: walkthrough-capture",
      {
          {{"--pose", "inf,1.3,0,90,0"}, "--pose wants x,y,z,yaw,pitch"},
          {{"--pose", "1,1.3,0,nan,0"}, "--pose wants"},
          {{"--pose", "1,1.3,0,90"}, "--pose wants"},
          {{"--pose", "1,1.3,0,90,0,"}, "--pose wants"},
          {{"--pose", "1,1.3,0,90,0,7"}, "--pose wants"},
          {{"--pose", "1,1.3,0,400,0"}, "--pose wants"},
          {{"--pose", "1,1.3,0,90,-91"}, "--pose wants"},
          {{"--pose", "1e400,1.3,0,90,0"}, "--pose wants"},
          {{"--pose", "1,,0,90,0"}, "--pose wants"},
          {{"--pose", "1, 1.3,0,90,0"}, "--pose wants"},
          {{"--pose", "x"}, "--pose wants"},
          {{"--pose"}, "--pose wants a value"},
          {{"--script", dir.string()},
           "--script " + dir.string() + ": it is a directory, not a regular file"},
          {{"--script", (dir / "missing.txt").string()}, "No such file or directory"},
          {{"--script", bad_walk}, bad_walk + ":2: unknown key 'Q'"},
          {{"--pose", "1,1.3,0,90,0", "--out", file}, "cannot make the folder: not a folder"},
          {{"--out", (dir / "no" / "such").string()}, "No such file or directory"},
          {{"--out", ""}, "--out wants a folder"},
          {{"--frobnicate"}, "unknown option '--frobnicate'"},
          {{"-x"}, "unknown option '-x'"},
          {{"pictures"}, "unexpected argument 'pictures'"},
          {{"--po", "1,1.3,0,90,0"}, "unknown option '--po'"},
          {{"--out", "pictures", "--siz", "64x48"}, "unknown option '--siz'"},
          {{"--size", "64x48", "--help=yes"}, "unknown option '--help=yes'"},
          {{"--size", "4097x48"}, "--size wants WxH, 1 to 4096 a side, not '4097x48'"},
          {{"--size"}, "--size wants a value"},
          {{"--pose", "1,1.3,0,90,0\x1b[2J"}, "not '1,1.3,0,90,0\\x1b[2J'"},
      });
  ExpectHelp(WALKTHROUGH_CAPTURE, "usage: walkthrough-capture");
}

TEST(FrameBench, RefusesEachBadValueByOptionWithTheUsage) {
  ExpectRefusals(
      FRAME_BENCH, "usage: frame-bench",
      {
          {{"--seconds", "0"}, "--seconds wants more than 0 and at most 3600, not '0'"},
          {{"--seconds", "-5"}, "--seconds wants"},
          {{"--seconds", "nan"}, "--seconds wants"},
          {{"--seconds", "inf"}, "--seconds wants"},
          {{"--seconds", "3601"}, "--seconds wants"},
          {{"--seconds", "1s"}, "--seconds wants"},
          {{"--seconds", ""}, "--seconds wants"},
          {{"--threads", "0"}, "--threads wants a whole number from 1 to 64, not '0'"},
          {{"--threads", "-7"}, "--threads wants"},
          {{"--threads", "x"}, "--threads wants"},
          {{"--threads", "65"}, "--threads wants"},
          {{"--threads", "99999999999"}, "--threads wants"},
          {{"--threads", "2.5"}, "--threads wants"},
          {{"--threads"}, "--threads wants a value"},
          {{"--size", "0x600"}, "--size wants WxH, 1 to 4096 a side, not '0x600'"},
          {{"--size", "800x4097"}, "--size wants"},
          {{"--size", "800"}, "--size wants"},
          {{"--size", "800x"}, "--size wants"},
          {{"--size", "x600"}, "--size wants"},
          {{"--size", "800x600x2"}, "--size wants"},
          {{"--size", "800X600"}, "--size wants"},
          {{"--size", "-800x600"}, "--size wants"},
          {{"--triangles", "23"}, "--triangles wants a whole number from 24 to 120000, not '23'"},
          {{"--triangles", "120001"}, "--triangles wants"},
          {{"--triangles", "1e4"}, "--triangles wants"},
          {{"--triangles"}, "--triangles wants a value"},
          {{"--bogus"}, "unknown option '--bogus'"},
          {{"4"}, "unexpected argument '4'"},
          // A unique abbreviation is no name.
          {{"--sec", "0.05", "--thr", "1"}, "unknown option '--sec'"},
          {{"--threads", "1", "--tri", "100"}, "unknown option '--tri'"},
      });
  ExpectHelp(FRAME_BENCH, "usage: frame-bench");
}

// Every other tool reads its command line the same way: whole names only, numbers in range,
// the refusal and the usage on stderr with status 2, --help on stdout.
TEST(OtherTools, RefuseByOptionWithTheUsageAndPrintItForHelp) {
#if !defined(_WIN32)
  // xprobe and latency-probe open $DISPLAY once their command line is taken: none is offered.
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display != nullptr ? display : "";
  unsetenv("DISPLAY");
#endif
  struct Tool {
    const char* path;  // "" where this build does not make it
    const char* usage;
    std::vector<RefusalCase> refusals;
  };
  const Tool kTools[] = {
      {PEER_LLVMPIPE,
       "usage: peer-llvmpipe",
       {
           {{"--thr", "1"}, "unknown option '--thr'"},
           {{"--threads", "257"}, "--threads wants a whole number from 0 to 256, not '257'"},
           {{"--seconds", "0"}, "--seconds wants more than 0 and at most 3600, not '0'"},
           {{"--triangles", "120001"}, "--triangles wants a whole number from 24 to 120000"},
           {{"--pose", "1,2"}, "--pose wants x,y,z,yaw,pitch in range, not '1,2'"},
           {{"--out", ""}, "--out wants a file, not ''"},
           {{"--out"}, "--out wants a value"},
           {{"picture.png"}, "unexpected argument 'picture.png'"},
       }},
      {MEDIA_MEMORY,
       "usage: media-memory",
       {
           {{"--di", "x"}, "unknown option '--di'"},
           {{"--dir"}, "--dir wants a value"},
           {{"--dir", ""}, "--dir wants a folder, not ''"},
           {{"--dir", "a", "b"}, "unexpected argument 'b'"},
       }},
      {SCALE_BENCH,
       "usage: scale-bench",
       {
           {{"200"}, "unexpected argument '200'"},
           {{"--runs", "5"}, "unknown option '--runs'"},
       }},
      {LATENCY_PROBE,
       "usage: latency-probe",
       {
           {{}, "wants a program to start"},
           {{"--starts", "1"}, "wants a program to start"},
           {{"--sta", "1", "walkthrough"}, "unknown option '--sta'"},
           {{"--starts", "1001", "walkthrough"}, "--starts wants a whole number from 0 to 1000"},
           {{"--presses", "-1", "walkthrough"}, "--presses wants a whole number from 0 to 1000"},
           {{"--hold", "1e3", "walkthrough"}, "--hold wants a whole number from 0 to 3600"},
           {{"--idle", "3601", "walkthrough"}, "--idle wants a whole number from 0 to 3600"},
           {{"--server-pid", "0", "walkthrough"}, "--server-pid wants a whole number from 1"},
           {{"--idle"}, "--idle wants a value"},
           {{"-x", "walkthrough"}, "unknown option '-x'"},
       }},
      {XPROBE,
       "usage: xprobe",
       {
           {{}, "wants a command: wait, close, destroy or manager"},
           {{"frob", "Form1"}, "unknown command 'frob'"},
           {{"wait"}, "wait wants a window's name"},
           {{"close", "--after", "5"}, "close wants a window's name"},
           {{"wait", "Form1", "mapped"}, "unexpected argument 'mapped'"},
           {{"wait", "Form1", "--map"}, "unknown option '--map'"},
           {{"wait", "Form1", "--timeout"}, "--timeout wants a value"},
           {{"wait", "Form1", "--timeout", "600001"}, "--timeout wants a whole number from 0"},
           {{"wait", "Form1", "--timeout", "1s"}, "not '1s'"},
           {{"wait", "Form1", "--pid", "0"}, "--pid wants a whole number from 1"},
           {{"wait", "Form1", "--mapped", "--gone"}, "--mapped and --gone wait for opposites"},
           {{"wait", "Form1", "--after", "5"}, "--after is not an option of wait"},
           {{"close", "Form1", "--timeout", "5"}, "--timeout is not an option of close"},
           {{"manager", "--pid", "5"}, "--pid is not an option of manager"},
           {{"manager", "5000"}, "unexpected argument '5000'"},
       }},
      {PICTURE_MATCH,
       "usage: picture-match",
       {
           {{"got.png"}, "wants two pictures"},
           {{"a.png", "b.png", "c.png"}, "wants two pictures"},
           {{"--got", "a.png", "b.png"}, "unknown option '--got'"},
       }},
  };
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.usage);
    if (std::string_view(tool.path).empty()) continue;  // not built here
    ExpectRefusals(tool.path, tool.usage, tool.refusals);
    ExpectHelp(tool.path, tool.usage);
  }
#if !defined(_WIN32)
  if (display != nullptr) setenv("DISPLAY", kept.c_str(), 1);
#endif
}

// The header says what was drawn: the size asked for and the triangles the cut room came to.
TEST(FrameBench, SaysTheSizeAndTheTrianglesItDrew) {
  struct {
    std::vector<std::string> args;
    std::string header;
  } cases[] = {
      {{}, "# 800 x 600, 24 triangles,"},
      {{"--size", "64x48", "--triangles", "1000"}, "# 64 x 48, 984 triangles,"},
      {{"--size", "1x4096", "--triangles", "10000"}, "# 1 x 4096, 10104 triangles,"},
  };
  int run = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--threads", "1", "--seconds", "0.001"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = RunTool(FRAME_BENCH, args, Folder("bench-" + std::to_string(++run)));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind(c.header, 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("scalar/1-thread/overall "), std::string::npos) << outcome.out;
  }
}

// Symbolic links, PATH lookup by execvp and /dev/full are POSIX's.
#if !defined(_WIN32)
// The media files stand beside the executable, wherever the tool is started from.
TEST(CaptureTool, FindsItsMediaThroughASymlinkAndThroughPath) {
  const fs::path bin = fs::path(WALKTHROUGH_CAPTURE).parent_path();
  const fs::path links = Folder("capture-links"), elsewhere = Folder("capture-elsewhere");
  fs::create_symlink(WALKTHROUGH_CAPTURE, links / "walkthrough-capture");
  const std::vector<std::string> args = {"--pose", "5,1.3,5,180,0", "--out", "out"};
  struct {
    const char* how;
    Outcome run;
  } const kRuns[] = {
      {"through a symlink", RunTool((links / "walkthrough-capture").string(), args, elsewhere)},
      {"through PATH", RunTool("walkthrough-capture", args, elsewhere, bin.string())},
      {"through PATH to a symlink",
       RunTool("walkthrough-capture", args, elsewhere, links.string())},
  };
  for (const auto& r : kRuns) {
    EXPECT_EQ(r.run.status, 0) << r.how << ": " << r.run.err;
    EXPECT_NE(r.run.out.find("wrote out/pose-1.png"), std::string::npos) << r.how;
  }
  EXPECT_GT(fs::file_size(elsewhere / "out" / "pose-1.png"), 1000u);
}

#endif

// A backslash in a folder's name is part of the name, not a separator: the tool finds its media
// beside it in such a folder.
#if defined(_WIN32)
TEST(CaptureTool, FindsItsMediaInAFolderWhoseNameHoldsABackslash) {
  GTEST_SKIP() << "a backslash separates folders on Windows; no folder's name holds one";
}
#else
TEST(CaptureTool, FindsItsMediaInAFolderWhoseNameHoldsABackslash) {
  const fs::path built = fs::path(WALKTHROUGH_CAPTURE).parent_path();
  const fs::path bin = Folder("capture-back\\slash") / "bin";
  fs::create_directories(bin);
  const fs::path tool = bin / fs::path(WALKTHROUGH_CAPTURE).filename();
  fs::copy_file(WALKTHROUGH_CAPTURE, tool);
  for (const char* name : {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "logoff.wav", "step.wav"})
    fs::copy_file(built / name, bin / name);
  const Outcome run = RunTool(tool.string(), {"--out", "out"}, Folder("capture-back-slash-run"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("wrote out/pose-1.png"), std::string::npos) << run.out;
}
#endif

// Installed, the tool sits in PREFIX/bin and its media in PREFIX/share/walkthrough. Media
// beside the executable win, as in the build tree; where neither folder holds any, the message
// names the file beside the executable.
TEST(CaptureTool, FindsItsMediaBesideItElseInShareWalkthrough) {
  const fs::path built = fs::path(WALKTHROUGH_CAPTURE).parent_path();
  const std::vector<std::string> kMedia = {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "logoff.wav",
                                           "step.wav"};
  struct {
    const char* layout;
    std::vector<std::string> in_bin, in_share;
    int status;
    const char* named;  // the file the refusal names, under the prefix
  } const kCases[] = {
      {"installed", {}, kMedia, 0, ""},
      {"nowhere", {}, {}, 1, "bin/logoff.wav"},
      {"a broken file beside the tool", {"logoff.wav"}, kMedia, 1, "bin/logoff.wav"},
      {"share without one file",
       {},
       {"UVMAP.bmp", "floor.bmp", "stucco8.bmp", "step.wav"},
       1,
       "share/walkthrough/logoff.wav"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.layout);
    const fs::path prefix = Folder("capture-prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "walkthrough");
    const fs::path tool = prefix / "bin" / fs::path(WALKTHROUGH_CAPTURE).filename();
    fs::copy_file(WALKTHROUGH_CAPTURE, tool);
    for (const std::string& name : c.in_bin) Write(prefix / "bin" / name, "broken");
    for (const std::string& name : c.in_share)
      fs::copy_file(built / name, prefix / "share" / "walkthrough" / name);
    const Outcome run = RunTool(tool.string(), {"--out", "out"}, Folder("capture-prefix-run"));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.out.find("wrote out/pose-1.png"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(
          Slashes(run.err).find("cannot load sound " + Slashes(fs::absolute(prefix).string()) +
                                "/" + c.named + ": "),
          std::string::npos)
          << run.err;
    }
  }
}

#if !defined(_WIN32)
// The tools started while it lives may write files of at most `bytes` each: as on a full disk,
// a write past that fails (EFBIG, the signal that would end the writer ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit before_{};
};

// A picture that cannot be written ends the tool with status 1 and names the file; a walk
// writes nothing after it, and no part of a picture is left: a picture of that name that was
// there is as it was.
TEST(CaptureTool, APictureThatCannotBeWrittenFailsByNameAndLeavesNoPart) {
  // qemu-user answers a reading of /proc/self/maps (which the sanitizers make) from a file it
  // writes itself, and the limit would cut that short: the limit holds for native runs alone.
  if (std::string_view(WALKTHROUGH_EMULATOR).size() > 0) {
    GTEST_SKIP() << "the tool runs under an emulator, which writes files of its own";
  }
  const fs::path dir = Folder("capture-full");
  const std::string walk = Write(dir / "walk.txt", "16 W 0 0\n16 W 0 0\n16 W 0 0\n");
  struct {
    std::vector<std::string> args;
    const char* full;   // the picture that does not fit
    const char* after;  // the picture that must not be written after it
  } const kCases[] = {
      {{"--pose", "1,1.3,0,90,0", "--pose", "5,1.3,5,180,0"}, "pose-1.png", "pose-2.png"},
      {{"--script", walk}, "frame-0001.png", "frame-0002.png"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.full);
    const fs::path out = Folder("capture-full-out");
    Write(out / c.full, "the picture of an earlier run");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", out.string()});
    Outcome run;
    {
      const FileSizeLimit limit(16 * 1024);  // a picture of the room takes far more
      run = RunTool(WALKTHROUGH_CAPTURE, args, dir);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + (out / c.full).string() + ": "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out / c.after));
    std::ifstream kept(out / c.full);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) ==
                "the picture of an earlier run")
        << "the picture that was there was written over";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a part of a picture was left in " << out;
  }
}

#endif

}  // namespace
