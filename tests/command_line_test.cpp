// The command-line reader the program and every tool share: whole names only, values checked
// in range, one form of refusal, and the usage printed from the table.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::LineRead;

// A tool's choices, as its table sets them.
struct Chosen {
  int threads = 1;
  // --threads-max writes here as well as --big, so a mix-up with --threads would show in this
  // field.
  long big = 0;
  double seconds = 1;
  double scale = 0.5;
  int width = 800, height = 600;
  std::string out = "captures";
  // loud starts true because --no-sound is a switch that stores false.
  bool quiet = false, loud = true;
  bool version = false;
  std::vector<std::string> seen;  // the values of a repeatable option
};

// The arguments as a shell line, for a failure's trace.
std::string Joined(const std::vector<const char*>& args) {
  std::string line;
  // The quotes keep an empty argument, or a space at either end of one, visible in the trace.
  for (const char* arg : args) line += std::string(line.empty() ? "" : " ") + "'" + arg + "'";
  return line;
}

// Fields come in a fixed order, with switches named only when they differ from their defaults and
// repeatable values last. The tests match pieces of this line, some spanning two fields, such as
// "out=captures quiet", so a change of order or spacing here breaks their expectations.
std::string Describe(const Chosen& c) {
  std::string seen;
  for (const std::string& value : c.seen) seen += " seen=" + value;
  return "threads=" + std::to_string(c.threads) + " big=" + std::to_string(c.big) +
         " seconds=" + platform::NumberText(c.seconds) + " scale=" + platform::NumberText(c.scale) +
         " size=" + std::to_string(c.width) + "x" + std::to_string(c.height) + " out=" + c.out +
         (c.quiet ? " quiet" : "") + (c.loud ? "" : " hushed") + (c.version ? " version" : "") +
         seen;
}

// The entries store into the Chosen passed in, so that object has to outlive the returned
// CommandLine. An entry holds the name, the value's label (empty for a switch), the help text and
// the function that takes the value; the last true on version makes reading stop there with
// kAnswered. The true on seconds shuts out the lower bound itself: 0 is refused, 0.05 is taken.
platform::CommandLine Line(Chosen& c, bool operands = false) {
  return {
      "tool",
      "[OPTION]...",
      {
          {"threads", "N", "threads, 1 to 64", platform::WholeNumber(c.threads, 1, 64)},
          {"threads-max", "N", "a longer name that starts like one",
           platform::WholeNumber(c.big, 0, 9)},
          {"big", "N", "a long", platform::WholeNumber(c.big, -5, 2000000000L)},
          {"seconds", "S", "above 0, at most 3600", platform::Number(c.seconds, 0, 3600, true)},
          {"scale", "X", "0 to 1", platform::Number(c.scale, 0, 1)},
          {"size", "WxH", "the size", platform::Size(c.width, c.height)},
          {"out", "DIR", "a folder", platform::Text(c.out, "a folder")},
          {"quiet", "", "a switch", platform::Switch(c.quiet)},
          {"no-sound", "", "a switch that turns a field off", platform::Switch(c.loud, false)},
          {"seen", "TEXT", "repeatable",
           [&c](const std::string& value, std::string&) {
             // Appending instead of assigning makes the option repeatable: "a", an empty value and
             // "-x" all stay, in that order.
             c.seen.push_back(value);
             return true;
           }},
          {"version", "", "answers at once",
           [&c](const std::string&, std::string&) { return c.version = true; }, true},
      },
      "notes\n",
      operands,
  };
}

TEST(CommandLine, TakesWholeNamesInRangeAndRefusesTheRestByName) {
  struct Case {
    std::vector<const char*> args;
    LineRead read;
    const char* expected;  // Describe() of a run, or the refusal
  };
  const std::string defaults = Describe(Chosen{});
  // Arguments are read left to right, and reading ends at the first refusal, help or version, so
  // --bogus after -h goes unseen. The last value of a repeated option stands. An option that wants
  // a value takes the next argument whatever it looks like: --out --threads stores "--threads".
  // Only the first = separates, so --out=a=b stores "a=b".
  for (const Case& c : std::vector<Case>{
           {{}, LineRead::kRun, "threads=1 big=0 seconds=1 scale=0.5 size=800x600 out=captures"},
           {{"--threads", "4", "--seconds=0.05"}, LineRead::kRun, "threads=4 big=0 seconds=0.05"},
           {{"--threads", "1", "--threads", "64"}, LineRead::kRun, "threads=64 "},
           {{"--big", "2000000000"}, LineRead::kRun, "threads=1 big=2000000000 "},
           {{"--big=-5"}, LineRead::kRun, "threads=1 big=-5 "},
           {{"--scale", "0", "--size", "1x4096"},
            LineRead::kRun,
            "threads=1 big=0 seconds=1 scale=0 size=1x4096"},
           {{"--out", "--threads"},
            LineRead::kRun,
            "threads=1 big=0 seconds=1 scale=0.5 size=800x600 out=--threads"},
           {{"--out=a=b"},
            LineRead::kRun,
            "threads=1 big=0 seconds=1 scale=0.5 size=800x600 out=a=b"},
           {{"--quiet"}, LineRead::kRun, "out=captures quiet"},
           {{"--quiet", "--quiet=no"}, LineRead::kRun, "out=captures"},
           {{"--quiet=on", "--no-sound=yes"}, LineRead::kRun, "out=captures quiet hushed"},
           {{"--seen", "a", "--seen=", "--seen", "-x"}, LineRead::kRun, "seen=a seen= seen=-x"},
           {{"--help"}, LineRead::kHelp, ""},
           {{"-h", "--bogus"}, LineRead::kHelp, ""},
           {{"--threads", "4", "--help", "--threads", "99"}, LineRead::kHelp, ""},
           {{"--version", "--bogus"}, LineRead::kAnswered, ""},
           // No abbreviation is taken, however unique.
           {{"--thr", "1"}, LineRead::kRefused, "unknown option '--thr'"},
           {{"--sec", "0.05"}, LineRead::kRefused, "unknown option '--sec'"},
           {{"--threads-m", "1"}, LineRead::kRefused, "unknown option '--threads-m'"},
           {{"--vers"}, LineRead::kRefused, "unknown option '--vers'"},
           {{"--hel"}, LineRead::kRefused, "unknown option '--hel'"},
           {{"--Threads", "1"}, LineRead::kRefused, "unknown option '--Threads'"},
           {{"-t", "1"}, LineRead::kRefused, "unknown option '-t'"},
           {{"-"}, LineRead::kRefused, "unknown option '-'"},
           {{"--"}, LineRead::kRefused, "unknown option '--'"},
           {{"--help=yes"}, LineRead::kRefused, "unknown option '--help=yes'"},
           {{"--version=no"}, LineRead::kRefused, "unknown option '--version=no'"},
           {{"4"}, LineRead::kRefused, "unexpected argument '4'"},
           // A value left out.
           {{"--threads"}, LineRead::kRefused, "--threads wants a value"},
           {{"--quiet", "--size"}, LineRead::kRefused, "--size wants a value"},
           {{"--out="}, LineRead::kRefused, "--out wants a folder, not ''"},
           {{"--threads="},
            LineRead::kRefused,
            "--threads wants a whole number from 1 to 64, not ''"},
           // Numbers whole, finite, within their range, and all of the text.
           {{"--threads", "0"},
            LineRead::kRefused,
            "--threads wants a whole number from 1 to 64, not '0'"},
           {{"--threads", "65"}, LineRead::kRefused, "not '65'"},
           {{"--threads", "99999999999999999999"},
            LineRead::kRefused,
            "not '99999999999999999999'"},
           {{"--threads", "2.5"}, LineRead::kRefused, "not '2.5'"},
           {{"--threads", " 2"}, LineRead::kRefused, "not ' 2'"},
           {{"--threads", "2 "}, LineRead::kRefused, "not '2 '"},
           {{"--threads", "+2"}, LineRead::kRefused, "not '+2'"},
           {{"--threads", "0x10"}, LineRead::kRefused, "not '0x10'"},
           {{"--big", "2000000001"},
            LineRead::kRefused,
            "--big wants a whole number from -5 to 2000000000"},
           {{"--big", "-6"}, LineRead::kRefused, "not '-6'"},
           {{"--seconds", "0"},
            LineRead::kRefused,
            "--seconds wants more than 0 and at most 3600, not '0'"},
           {{"--seconds", "3600.5"}, LineRead::kRefused, "not '3600.5'"},
           {{"--seconds", "nan"}, LineRead::kRefused, "not 'nan'"},
           {{"--seconds", "inf"}, LineRead::kRefused, "not 'inf'"},
           {{"--seconds", "1e400"}, LineRead::kRefused, "not '1e400'"},
           {{"--seconds", "1s"}, LineRead::kRefused, "not '1s'"},
           {{"--scale", "-0.1"},
            LineRead::kRefused,
            "--scale wants a number from 0 to 1, not '-0.1'"},
           {{"--size", "0x600"},
            LineRead::kRefused,
            "--size wants WxH, 1 to 4096 a side, not '0x600'"},
           {{"--size", "800x4097"}, LineRead::kRefused, "not '800x4097'"},
           {{"--quiet=maybe"}, LineRead::kRefused, "--quiet is yes or no, not 'maybe'"},
           // The first refusal wins; a later help does not hide it.
           {{"--threads", "0", "--help"}, LineRead::kRefused, "--threads wants"},
           // What the user typed is shown escaped.
           {{"--threads", "1\x1b[2J"}, LineRead::kRefused, "not '1\\x1b[2J'"},
           {{"--bogus\x07"}, LineRead::kRefused, "unknown option '--bogus\\x07'"},
           {{"room\ttxt"}, LineRead::kRefused, "unexpected argument 'room\\ttxt'"},
       }) {
    SCOPED_TRACE(Joined(c.args));
    // A new Chosen for each case, or values from one line would show up in the next.
    Chosen chosen;
    std::string error;
    const platform::CommandLine line = Line(chosen);
    EXPECT_EQ(platform::ReadCommandLine(line, c.args, error), c.read) << error;
    if (c.read == LineRead::kRefused) {
      // The expected text may be a fragment, such as "not '65'", so it is searched for and not
      // compared whole.
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
      // On a terminal a raw ESC [2J would clear the screen, so control characters from the
      // arguments may appear in escaped form only.
      EXPECT_EQ(error.find_first_of("\x07\x1b\t"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
      // Help and version cases expect an empty string, which is found in any text; for them the
      // result and the empty error are what is checked.
      EXPECT_NE(Describe(chosen).find(c.expected), std::string::npos) << Describe(chosen);
    }
  }
}

// A tool that starts a command takes its options up to the first argument that is not one;
// that argument and every one after it are the command's, options or not.
TEST(CommandLine, OperandsEndTheOptionsWhereTheToolTakesThem) {
  struct Case {
    std::vector<const char*> args;
    LineRead read;
    std::vector<std::string> operands;
    // For a run, the start of Describe's text; for a refusal, a piece of the error.
    const char* threads_or_error;
  };
  // In the third case prog ends the options, so the --threads 3 and --help behind it go to the
  // command: threads stays 1 and no help is answered. An unknown option ahead of the command is
  // still refused.
  for (const Case& c : std::vector<Case>{
           {{}, LineRead::kRun, {}, "threads=1"},
           {{"--threads", "2", "prog"}, LineRead::kRun, {"prog"}, "threads=2"},
           {{"prog", "--threads", "3", "--help"},
            LineRead::kRun,
            {"prog", "--threads", "3", "--help"},
            "threads=1"},
           {{"--thr", "2", "prog"}, LineRead::kRefused, {}, "unknown option '--thr'"},
           {{"-x", "prog"}, LineRead::kRefused, {}, "unknown option '-x'"},
       }) {
    SCOPED_TRACE(Joined(c.args));
    Chosen chosen;
    std::string error;
    // The stale entry shows that a run replaces the vector's content: with no arguments at all it
    // has to end up empty.
    std::vector<std::string> operands = {"left from before"};
    // The true lets the tool take operands; without it a bare word is an unexpected argument, as
    // "4" is in the test above.
    EXPECT_EQ(platform::ReadCommandLine(Line(chosen, true), c.args, error, &operands), c.read);
    if (c.read == LineRead::kRun) {
      EXPECT_EQ(operands, c.operands);
      // rfind from position 0 can match at the start only, which makes this a prefix test.
      EXPECT_EQ(Describe(chosen).rfind(c.threads_or_error, 0), 0u) << Describe(chosen);
    } else {
      EXPECT_NE(error.find(c.threads_or_error), std::string::npos) << error;
    }
  }
}

TEST(CommandLine, UsageListsEveryOptionFromTheTableInOneColumn) {
  Chosen chosen;
  platform::CommandLine line = Line(chosen);
  // A line break followed by a space continues the same form, lined up under its first option; a
  // break without one starts another form, printed with the tool's name again.
  line.synopsis = "[--threads N] [--out DIR]\n [--quiet]\nversion";
  // Two options keep the expected text short. The longer, "--threads-max N", sets the help column
  // for every row: 2 spaces, 15 characters and 2 more put it at 19.
  line.options.resize(2);
  line.options[0].help = "threads, 1 to 64,\nthe second line";
  // The table has no help entry at this point, so the --help row is added after the table's own.
  EXPECT_EQ(platform::Usage(line),
            "usage: tool [--threads N] [--out DIR]\n"
            "            [--quiet]\n"
            "       tool version\n"
            "  --threads N      threads, 1 to 64,\n"
            "                   the second line\n"
            "  --threads-max N  a longer name that starts like one\n"
            "  --help           print this and exit\n"
            "notes\n");
  // Listed where the table lists it, with its own words, and only once.
  line.options.insert(line.options.begin(), {"help", "", "this text", {}});
  // Empty synopsis and notes leave nothing behind: no space after the tool's name and no extra
  // line at the end.
  line.synopsis = "";
  line.notes = "";
  EXPECT_EQ(platform::Usage(line),
            "usage: tool\n"
            "  --help           this text\n"
            "  --threads N      threads, 1 to 64,\n"
            "                   the second line\n"
            "  --threads-max N  a longer name that starts like one\n");
}

}  // namespace
