// What the user chooses: the command line, the configuration file, and which one wins.
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "environment.h"
#include "platform/command_line.h"
#include "platform/picture_size.h"
#include "tests/temp_file.h"

namespace {

using app::Options;
using app::Parsed;
using app::WindowMode;

// Gives the frame cap as a suffix for Describe(), leading space included, so it can be appended
// without a separator. Rate(144) becomes " cap 144". The rate is read for kRate alone, so two kOff
// caps print the same whatever their per_second holds.
std::string FrameCapText(const platform::FrameCap& cap) {
  switch (cap.kind) {
    case platform::FrameCap::Kind::kDisplay:
      return "";
    case platform::FrameCap::Kind::kRate:
      return " cap " + std::to_string(cap.per_second);
    case platform::FrameCap::Kind::kOff:
      return " uncapped";
  }
  // Reached only if `kind` holds a value outside the three cases. The question mark then shows up
  // in a failure instead of passing for one of the known caps.
  return " ?";
}

// The fields a case looks at, printed for a failure.
std::string Describe(const Options& o) {
  // Window mode, display, size and mouse sensitivity are printed every time; the other fields
  // appear only when they differ from a default Options, which keeps expected strings short.
  // std::to_string writes a floating-point number with six decimals, so 0.5 reads "mouse
  // 0.500000", while NumberText gives "fov 90". The order matters, because the config file test
  // compares from the start of this text. Width and height are left out when the size is native,
  // and key bindings are not printed at all. A new option has to be added here before a comparison
  // of descriptions can notice it.
  return std::string(o.stats ? "stats " : "") + (o.show_fps ? "show-fps " : "") +
         (o.window_mode == WindowMode::kWindow ? "window " : "desktop ") + "display " +
         std::to_string(o.display) + " " +
         (o.native_resolution ? std::string("native")
                              : std::to_string(o.width) + "x" + std::to_string(o.height)) +
         " mouse " + std::to_string(o.mouse_sensitivity) + (o.invert_mouse ? " inverted" : "") +
         (o.sound ? "" : " silent") + (o.solid_walls ? " solid" : "") +
         (o.field_of_view != Options{}.field_of_view
              ? " fov " + platform::NumberText(o.field_of_view)
              : "") +
         (o.volume != Options{}.volume ? " volume " + std::to_string(o.volume) : "") +
         (o.grab_mouse ? "" : " free") +
         (o.stick_dead_zone != Options{}.stick_dead_zone
              ? " dead-zone " + platform::NumberText(o.stick_dead_zone)
              : "") +
         (o.stick_turn_speed != Options{}.stick_turn_speed
              ? " turn " + platform::NumberText(o.stick_turn_speed)
              : "") +
         (o.stick_curve != Options{}.stick_curve ? " curve " + platform::NumberText(o.stick_curve)
                                                 : "") +
         (o.invert_stick ? " stick-inverted" : "") + FrameCapText(o.frame_cap);
}

// How many bytes of `text` a terminal would take as control: C0, DEL.
std::size_t ControlBytes(const std::string& text) {
  // The cast keeps bytes from 0x80 up out of the count. Where char is signed, '\xc3' is -61 and
  // would pass as below 0x20; as unsigned char it is 195. The case that expects
  // '1920x1080\xc3\x97' quoted unchanged depends on this.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }));
}

// The zero is a filler: FrameCapText() does not look at per_second for this kind.
constexpr platform::FrameCap kOff{platform::FrameCap::Kind::kOff, 0};
// No range check here: the limits of 10 and 1000 belong to the parser, and the cases below use
// this only to state what it should have stored.
constexpr platform::FrameCap Rate(int per_second) {
  return {platform::FrameCap::Kind::kRate, per_second};
}

// Builds an expected result from the defaults plus one change, so a case states only what its
// arguments alter. The parameter is a plain function pointer: a lambda converts to it only if it
// captures nothing.
Options With(void (*change)(Options&)) {
  Options options;
  change(options);
  return options;
}

// Runs each list of arguments through ParseCommandLine() on its own, with no configuration file
// involved. A row states the outcome, the options a successful run ends with, and the part of the
// message that matters.
TEST(Options, CommandLineSetsEachOptionAndRefusesWhatIsWrong) {
  struct Case {
    // Only the arguments themselves, without the program's name in front: the first element is
    // already an option.
    std::vector<const char*> args;
    Parsed expected;
    // Compared for kRun rows only. In rows that end in help, version or a refusal this column just
    // fills the place.
    Options options;    // what a run ends with
    const char* error;  // a part of the message, for refusals
  };
  // Also the expected result where a later argument undoes an earlier one: "--show-fps" followed
  // by "--show-fps=no" must end exactly where it began.
  const Options defaults;
  // A switch stands alone or takes "=yes" or "=no", but never the next argument: in
  // "--invert-stick up" the word "up" is refused as a stray argument. An option with a value takes
  // it after "=" or as the next argument, even one that starts with a dash, so "--display -1"
  // complains about the number and not about an unknown option. Arguments are handled in order,
  // the last setting wins, and the first wrong one ends the parse: "--bogus --help" is a refusal.
  // Numeric rows come in pairs around a limit, such as 30 and 29.9 for the field of view.
  for (const Case& c : std::vector<Case>{
           {{}, Parsed::kRun, defaults, ""},
           {{"--stats"}, Parsed::kRun, With([](Options& o) { o.stats = true; }), ""},
           {{"--show-fps"}, Parsed::kRun, With([](Options& o) { o.show_fps = true; }), ""},
           {{"--show-fps", "--show-fps=no"}, Parsed::kRun, defaults, ""},
           {{"--window"},
            Parsed::kRun,
            With([](Options& o) { o.window_mode = WindowMode::kWindow; }),
            ""},
           {{"--window", "--fullscreen"}, Parsed::kRun, defaults, ""},
           {{"--fullscreen=no"},
            Parsed::kRun,
            With([](Options& o) { o.window_mode = WindowMode::kWindow; }),
            ""},
           {{"--display", "2"}, Parsed::kRun, With([](Options& o) { o.display = 2; }), ""},
           {{"--display=1"}, Parsed::kRun, With([](Options& o) { o.display = 1; }), ""},
           {{"--resolution", "1920x1080"},
            Parsed::kRun,
            With([](Options& o) { o.width = 1920, o.height = 1080; }),
            ""},
           {{"--resolution", "native"},
            Parsed::kRun,
            With([](Options& o) { o.native_resolution = true; }),
            ""},
           {{"--resolution=native", "--resolution=640x480"},
            Parsed::kRun,
            With([](Options& o) { o.width = 640, o.height = 480; }),
            ""},
           {{"--mouse-sensitivity", "0.15"},
            Parsed::kRun,
            With([](Options& o) { o.mouse_sensitivity = 0.15; }),
            ""},
           {{"--invert-mouse"}, Parsed::kRun, With([](Options& o) { o.invert_mouse = true; }), ""},
           {{"--invert-mouse", "--invert-mouse=no"}, Parsed::kRun, defaults, ""},
           {{"--no-sound"}, Parsed::kRun, With([](Options& o) { o.sound = false; }), ""},
           {{"--no-sound=yes"}, Parsed::kRun, With([](Options& o) { o.sound = false; }), ""},
           {{"--solid-walls"}, Parsed::kRun, With([](Options& o) { o.solid_walls = true; }), ""},
           {{"--help"}, Parsed::kHelp, defaults, ""},
           {{"-h"}, Parsed::kHelp, defaults, ""},
           {{"--version"}, Parsed::kVersion, defaults, ""},
           {{"--bogus"}, Parsed::kBadUsage, defaults, "unknown option '--bogus'"},
           {{"-x"}, Parsed::kBadUsage, defaults, "unknown option '-x'"},
           {{"--stats", "room.txt"},
            Parsed::kBadUsage,
            With([](Options& o) { o.stats = true; }),
            "unexpected argument 'room.txt'"},
           {{"--bogus", "--help"}, Parsed::kBadUsage, defaults, "'--bogus'"},
           // Whole names only: an abbreviation is refused, however unique.
           {{"--stat"}, Parsed::kBadUsage, defaults, "unknown option '--stat'"},
           {{"--win"}, Parsed::kBadUsage, defaults, "unknown option '--win'"},
           {{"--mouse", "0.5"}, Parsed::kBadUsage, defaults, "unknown option '--mouse'"},
           {{"--vers"}, Parsed::kBadUsage, defaults, "unknown option '--vers'"},
           {{"--version=yes"}, Parsed::kBadUsage, defaults, "unknown option '--version=yes'"},
           {{"--help=no"}, Parsed::kBadUsage, defaults, "unknown option '--help=no'"},
           {{"--stats=maybe"}, Parsed::kBadUsage, defaults, "--stats is yes or no, not 'maybe'"},
           {{"--display"}, Parsed::kBadUsage, defaults, "--display wants a value"},
           {{"--display", "-1"}, Parsed::kBadUsage, defaults, "--display wants a monitor's"},
           {{"--display", "64"}, Parsed::kBadUsage, defaults, "not '64'"},
           {{"--display", " 1"}, Parsed::kBadUsage, defaults, "not ' 1'"},
           {{"--resolution", "800"}, Parsed::kBadUsage, defaults, "--resolution wants WxH"},
           {{"--resolution", "32x32"}, Parsed::kBadUsage, defaults, "not '32x32'"},
           {{"--resolution", "5000x600"}, Parsed::kBadUsage, defaults, "not '5000x600'"},
           {{"--resolution", "800x600x"}, Parsed::kBadUsage, defaults, "not '800x600x'"},
           {{"--mouse-sensitivity", "0"}, Parsed::kBadUsage, defaults, "above 0"},
           {{"--mouse-sensitivity", "-0.3"}, Parsed::kBadUsage, defaults, "not '-0.3'"},
           {{"--mouse-sensitivity", "nan"}, Parsed::kBadUsage, defaults, "not 'nan'"},
           {{"--mouse-sensitivity", "1e9"}, Parsed::kBadUsage, defaults, "at most 100"},
           {{"--mouse-sensitivity", "0.3deg"}, Parsed::kBadUsage, defaults, "not '0.3deg'"},
           {{"--fov", "30"}, Parsed::kRun, With([](Options& o) { o.field_of_view = 30; }), ""},
           {{"--fov=120"}, Parsed::kRun, With([](Options& o) { o.field_of_view = 120; }), ""},
           {{"--fov", "75.5"}, Parsed::kRun, With([](Options& o) { o.field_of_view = 75.5; }), ""},
           {{"--fov", "29.9"}, Parsed::kBadUsage, defaults, "--fov wants"},
           {{"--fov", "121"}, Parsed::kBadUsage, defaults, "not '121'"},
           {{"--fov", "wide"}, Parsed::kBadUsage, defaults, "not 'wide'"},
           {{"--fov", "nan"}, Parsed::kBadUsage, defaults, "not 'nan'"},
           {{"--fov"}, Parsed::kBadUsage, defaults, "--fov wants a value"},
           {{"--volume", "0"}, Parsed::kRun, With([](Options& o) { o.volume = 0; }), ""},
           {{"--volume=55"}, Parsed::kRun, With([](Options& o) { o.volume = 55; }), ""},
           {{"--volume", "100"}, Parsed::kRun, defaults, ""},
           {{"--volume", "101"}, Parsed::kBadUsage, defaults, "not '101'"},
           {{"--volume", "-1"}, Parsed::kBadUsage, defaults, "not '-1'"},
           {{"--volume", "50.5"}, Parsed::kBadUsage, defaults, "not '50.5'"},
           {{"--volume", "loud"}, Parsed::kBadUsage, defaults, "--volume wants"},
           {{"--grab-mouse", "no"},
            Parsed::kRun,
            With([](Options& o) { o.grab_mouse = false; }),
            ""},
           {{"--grab-mouse=no", "--grab-mouse", "yes"}, Parsed::kRun, defaults, ""},
           {{"--grab-mouse"}, Parsed::kBadUsage, defaults, "--grab-mouse wants a value"},
           {{"--grab-mouse="}, Parsed::kBadUsage, defaults, "--grab-mouse is yes or no, not ''"},
           {{"--grab-mouse", "maybe"}, Parsed::kBadUsage, defaults, "not 'maybe'"},
           {{"--stick-dead-zone", "0"}, Parsed::kRun,
            With([](Options& o) { o.stick_dead_zone = 0; }), ""},
           {{"--stick-dead-zone=90"}, Parsed::kRun,
            With([](Options& o) { o.stick_dead_zone = 90; }), ""},
           {{"--stick-dead-zone", "7.5"}, Parsed::kRun,
            With([](Options& o) { o.stick_dead_zone = 7.5; }), ""},
           {{"--stick-dead-zone", "90.1"}, Parsed::kBadUsage, defaults, "not '90.1'"},
           {{"--stick-dead-zone", "-1"}, Parsed::kBadUsage, defaults, "--stick-dead-zone wants"},
           {{"--stick-dead-zone", "15%"}, Parsed::kBadUsage, defaults, "not '15%'"},
           {{"--stick-turn-speed", "1000"}, Parsed::kRun,
            With([](Options& o) { o.stick_turn_speed = 1000; }), ""},
           {{"--stick-turn-speed", "0.5"}, Parsed::kRun,
            With([](Options& o) { o.stick_turn_speed = 0.5; }), ""},
           {{"--stick-turn-speed", "0"}, Parsed::kBadUsage, defaults, "--stick-turn-speed wants"},
           {{"--stick-turn-speed", "1001"}, Parsed::kBadUsage, defaults, "not '1001'"},
           {{"--stick-curve", "1"}, Parsed::kRun, defaults, ""},
           {{"--stick-curve", "3"}, Parsed::kRun, With([](Options& o) { o.stick_curve = 3; }), ""},
           {{"--stick-curve", "2.5"}, Parsed::kRun,
            With([](Options& o) { o.stick_curve = 2.5; }), ""},
           {{"--stick-curve", "0.9"}, Parsed::kBadUsage, defaults, "--stick-curve wants"},
           {{"--stick-curve", "inf"}, Parsed::kBadUsage, defaults, "not 'inf'"},
           {{"--invert-stick"}, Parsed::kRun, With([](Options& o) { o.invert_stick = true; }), ""},
           {{"--invert-stick", "--invert-stick=no"}, Parsed::kRun, defaults, ""},
           {{"--invert-stick", "up"}, Parsed::kBadUsage, defaults, "unexpected argument 'up'"},
           {{"--frame-cap", "30"},
            Parsed::kRun,
            With([](Options& o) { o.frame_cap = Rate(30); }),
            ""},
           {{"--frame-cap=10"}, Parsed::kRun, With([](Options& o) { o.frame_cap = Rate(10); }), ""},
           {{"--frame-cap", "1000"},
            Parsed::kRun,
            With([](Options& o) { o.frame_cap = Rate(1000); }),
            ""},
           {{"--frame-cap", "off"}, Parsed::kRun, With([](Options& o) { o.frame_cap = kOff; }), ""},
           {{"--frame-cap", "off", "--frame-cap", "display"}, Parsed::kRun, defaults, ""},
           {{"--frame-cap", "9"},
            Parsed::kBadUsage,
            defaults,
            "--frame-cap wants frames a second from 10 to 1000, off or display, not '9'"},
           {{"--frame-cap", "1001"}, Parsed::kBadUsage, defaults, "not '1001'"},
           {{"--frame-cap", "0"}, Parsed::kBadUsage, defaults, "not '0'"},
           {{"--frame-cap", "59.94"}, Parsed::kBadUsage, defaults, "not '59.94'"},
           {{"--frame-cap", "Off"}, Parsed::kBadUsage, defaults, "not 'Off'"},
           {{"--frame-cap="}, Parsed::kBadUsage, defaults, "not ''"},
           {{"--frame-cap"}, Parsed::kBadUsage, defaults, "--frame-cap wants a value"},
           // What the user typed is quoted with its control bytes escaped, never sent raw.
           {{"--stats=\x1b]0;owned\x07"},
            Parsed::kBadUsage,
            defaults,
            "--stats is yes or no, not '\\x1b]0;owned\\x07'"},
           {{"--bogus\r"}, Parsed::kBadUsage, defaults, "unknown option '--bogus\\r'"},
           {{"room\ttxt"}, Parsed::kBadUsage, defaults, "unexpected argument 'room\\ttxt'"},
           {{"--display", "1\x7f"}, Parsed::kBadUsage, defaults, "not '1\\x7f'"},
           {{"--resolution", "1920x1080\xc3\x97"},
            Parsed::kBadUsage,
            defaults,
            "not '1920x1080\xc3\x97'"},
       }) {
    // Fresh for each row, so neither a setting nor a message carries over from the row before.
    Options options;
    std::string error;
    const std::string args = testing::PrintToString(c.args);
    // An EXPECT rather than an ASSERT: one failing row is reported with its arguments and the rest
    // still run.
    EXPECT_EQ(app::ParseCommandLine(c.args, options, error), c.expected) << args;
    if (c.expected == Parsed::kRun) {
      // Comparing the two descriptions makes a failure readable, and limits the check to the
      // fields Describe() prints. For native rows that means the flag and not the width and height
      // behind it.
      EXPECT_EQ(Describe(options), Describe(c.options)) << args;
    }
    // A substring is enough here, so most rows quote only the telling part: "not '64'" stands for
    // the whole message about the display number.
    EXPECT_NE(error.find(c.error), std::string::npos) << args << ": " << error;
    // Holds for every row, not just those that type control bytes. An escape byte must come back
    // as the four printable characters \x1b, which add nothing to this count.
    EXPECT_EQ(ControlBytes(error), 0u) << args << ": " << error;
  }
}

// The limits of each side are taken; one beyond either is refused, and leaves the size alone.
TEST(Options, ResolutionTakesEachSideUpToItsLimitsAndNoFurther) {
  // One size as typed, whether the parser takes it, and the width and height the options must hold
  // afterwards.
  struct Case {
    const char* size;
    bool taken;
    // For a refused size these are 800 and 600, the values a new Options starts with, which shows
    // that nothing was stored.
    int width, height;
  };
  // Width runs from 64 to 4096 and height from 48 to 4096. The mixed rows, 64x4096 and 4096x48,
  // show that each side is held to its own limits and that no shape is refused. Each refused row
  // has just one side out of range by one, so 63x48 fails for its width alone.
  for (const Case& c : std::vector<Case>{
           {"64x48", true, 64, 48},
           {"4096x4096", true, 4096, 4096},
           {"64x4096", true, 64, 4096},
           {"4096x48", true, 4096, 48},
           {"63x48", false, 800, 600},
           {"64x47", false, 800, 600},
           {"4097x4096", false, 800, 600},
           {"4096x4097", false, 800, 600},
       }) {
    SCOPED_TRACE(c.size);
    Options options;
    options.native_resolution = true;  // a size that is taken replaces it
    std::string error;
    const std::vector<const char*> args = {"--resolution", c.size};
    EXPECT_EQ(app::ParseCommandLine(args, options, error) == Parsed::kRun, c.taken) << error;
    // One flag tells both outcomes apart: "64x48" must clear it, while "63x48" must leave it set
    // along with the old width and height. A parser that cleared it before checking the numbers
    // would fail here.
    EXPECT_EQ(options.native_resolution, !c.taken);
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    if (!c.taken) {
      // rfind() with position 0 can match only at the very start, so this is a prefix test. The
      // message has to open with the option as the user typed it.
      EXPECT_EQ(error.rfind("--resolution ", 0), 0u) << error;
      // Both quotation marks are part of the search, so the size must be quoted whole, with
      // nothing before or after it inside the quotes.
      EXPECT_NE(error.find(std::string("not '") + c.size + "'"), std::string::npos) << error;
    }
  }
}

// Checks the help text against a list kept by hand: an option added to the parser is not covered
// until its name is added here as well.
TEST(Options, UsageNamesEveryOption) {
  for (const char* option :
       {"--window", "--fullscreen", "--display", "--resolution", "--mouse-sensitivity",
        "--invert-mouse", "--no-sound", "--solid-walls", "--fov", "--volume", "--grab-mouse",
        "--stick-dead-zone", "--stick-turn-speed", "--stick-curve", "--invert-stick",
        "--frame-cap", "--stats", "--show-fps", "--help", "--version", "walkthrough.conf"})
    EXPECT_NE(app::Usage().find(option), std::string::npos) << option;
  // The defaults it names are the ones the options start from.
  EXPECT_NE(app::Usage().find("(default " + platform::DefaultSizeText() + ";"), std::string::npos);
  // The expected numbers are formatted from the constants rather than written out, so changing a
  // default does not break the test as long as the help text follows. The closing parenthesis
  // makes the number match to its end: a text with 0.35 would not satisfy a default of 0.3.
  EXPECT_NE(app::Usage().find("(default " + platform::NumberText(camera::kMouseSensitivity) + ")"),
            std::string::npos);
  EXPECT_NE(app::Usage().find("(default " + platform::NumberText(scene::kFieldOfViewDegrees) + ")"),
            std::string::npos);
  // The constant is a fraction, whereas the option and its help text are in percent, hence the
  // factor of 100: a constant of 0.25 would have to read "(default 25)".
  EXPECT_NE(app::Usage().find("(default " + platform::NumberText(camera::kStickDeadZone * 100) +
                              ")"),
            std::string::npos);
  EXPECT_NE(app::Usage().find("(default " + platform::NumberText(camera::kStickTurnSpeed) + ")"),
            std::string::npos);
  // The space belongs to the prefix, so the program's name has to be followed by something
  // separate from it.
  EXPECT_TRUE(app::kVersion.starts_with("walkthrough ")) << app::kVersion;
}

// Writes `text` into the tests' temporary folder and returns the path to open it by. Bytes are
// handed over by range, so carriage returns, escape bytes and a byte-order mark are part of what
// is written. A name may include subfolders, which the callers that use them create first. Using a
// name again replaces the earlier contents, which the table loops below rely on.
std::string WriteConfig(const std::string& name, const std::string& text) {
  return testing_support::WriteTempFile(name, {text.begin(), text.end()});
}

// Covers the file's syntax line by line: names, values, spaces, comments, the byte-order mark and
// the line number in an error. Each row's text becomes a file that is read into fresh options.
TEST(Options, ConfigFileTakesTheSameNamesAndSaysWhichLineIsWrong) {
  struct Case {
    const char* text;
    bool accepted;
    // For an accepted file this is how the description begins, and it may stop early. For a
    // refused one it usually starts with the line number, as in ":2: unknown option 'bogus'".
    const char* expected;  // Describe() of the options, or a part of the message
  };
  // Names are those of the command line without the dashes, so "--window" is refused here, and
  // "help" and "version" are no options in a file. A switch may stand alone or be given a value
  // such as yes, true, off or no. Spaces around a name or value and a carriage return before the
  // line's end are dropped. Blank and comment lines still count, so an error after two blank lines
  // is reported at ":3:". A comment is cut before the value is read, which is why "display = #
  // none" is refused as a missing number.
  for (const Case& c : std::vector<Case>{
           {"", true, "desktop display 0 800x600 mouse 0.300000"},
           {"# comments and blank lines\n\n   \n", true, "desktop display 0 800x600"},
           {"window\nmouse-sensitivity = 0.5\r\ninvert-mouse = yes\n", true,
            "window display 0 800x600 mouse 0.500000 inverted"},
           {"  resolution=1280x720  \nno-sound = true\ndisplay = 1\n", true,
            "desktop display 1 1280x720 mouse 0.300000 silent"},
           {"stats = off\nwindow = no\n", true, "desktop display 0 800x600"},
           {"show-fps = yes\n", true, "show-fps desktop display 0 800x600"},
           {"fov = 90\nvolume = 40\n", true,
            "desktop display 0 800x600 mouse 0.300000 fov 90 volume 40"},
           {"fov = 20\n", false, ":1: fov wants"},
           {"grab-mouse = no\n", true, "desktop display 0 800x600 mouse 0.300000 free"},
           {"grab-mouse\n", false, ":1: grab-mouse wants a value"},
           {"grab-mouse = off-ish\n", false, ":1: grab-mouse is yes or no, not 'off-ish'"},
           {"volume = 200\n", false, ":1: volume wants"},
           {"stick-dead-zone = 25\nstick-turn-speed = 90\nstick-curve = 2\ninvert-stick\n", true,
            "desktop display 0 800x600 mouse 0.300000 dead-zone 25 turn 90 curve 2 "
            "stick-inverted"},
           {"invert-stick = no\n", true, "desktop display 0 800x600 mouse 0.300000"},
           {"\nstick-dead-zone = 95\n", false, ":2: stick-dead-zone wants"},
           {"stick-turn-speed\n", false, ":1: stick-turn-speed wants a value"},
           {"frame-cap = 144\n", true, "desktop display 0 800x600 mouse 0.300000 cap 144"},
           {"frame-cap = off\n", true, "desktop display 0 800x600 mouse 0.300000 uncapped"},
           {"frame-cap = fast\n", false, ":1: frame-cap wants frames a second"},
           {"volume =\n", false, ":1: volume wants"},
           {"window\nbogus = 1\n", false, ":2: unknown option 'bogus'"},
           {"\n\nmouse-sensitivity = fast\n", false,
            ":3: mouse-sensitivity wants degrees a count, above 0 and at most 100, not 'fast'"},
           {"resolution\n", false, ":1: resolution wants a value"},
           {"--window\n", false, ":1: unknown option '--window'"},
           {"stat\n", false, ":1: unknown option 'stat'"},
           {"help\n", false, ":1: unknown option 'help'"},
           {"version = yes\n", false, ":1: unknown option 'version'"},
           {"invert-mouse = sometimes\n", false, ":1: invert-mouse is yes or no"},
           // A byte-order mark is skipped at the very start of the file, and only there.
           {"\xEF\xBB\xBFwindow\n", true, "window display 0 800x600"},
           {"\xEF\xBB\xBF# written by an editor that marks UTF-8\nstats\n", true, "stats desktop"},
           {"\xEF\xBB\xBF\n", true, "desktop display 0 800x600"},
           {"window\n\xEF\xBB\xBFstats\n", false, ":2: unknown option '\xEF\xBB\xBFstats'"},
           {"\xEF\xBB\xBF\xEF\xBB\xBFstats\n", false, ":1: unknown option '\xEF\xBB\xBFstats'"},
           // '#' at the start of a line or after a space or tab starts a comment; elsewhere it
           // is part of the name or the value.
           {"fullscreen = no   # my choice\n", true, "window display 0 800x600"},
           {"window\t# the small one\n", true, "window display 0 800x600"},
           {"window # size = small\n", true, "window display 0 800x600"},
           {"mouse-sensitivity = 0.5 #slower\r\n", true,
            "desktop display 0 800x600 mouse 0.500000"},
           {"   # indented\n", true, "desktop display 0 800x600"},
           {"resolution = 640x480#wide\n", false,
            ":1: resolution wants WxH, from 64x48 to 4096x4096, or native, not '640x480#wide'"},
           {"display=#1\n", false, ":1: display wants a monitor's number from 0 to 63, not '#1'"},
           {"window#small\n", false, ":1: unknown option 'window#small'"},
           {"display = # none\n", false,
            ":1: display wants a monitor's number from 0 to 63, not ''"},
           // A value's control bytes are shown escaped.
           {"invert-mouse = yes\x1b[31m\n", false,
            ":1: invert-mouse is yes or no, not 'yes\\x1b[31m'"},
           {"display = 1\r2\n", false, "not '1\\r2'"},
           {"mouse-sensitivity = 0.5\tfast\n", false, "not '0.5\\tfast'"},
           {"\x1b[2Jwindow\n", false, ":1: unknown option '\\x1b[2Jwindow'"},
       }) {
    Options options;
    std::string error;
    const std::string path = WriteConfig("walkthrough.conf", c.text);
    const bool accepted = app::ReadConfigFile(path, options, error);
    EXPECT_EQ(accepted, c.accepted) << c.text << error;
    if (!c.accepted) {
      // The path and a colon must stand at position 0, so that the message has the form path:line:
      // reason. The row's own text is searched for separately because the path differs from
      // machine to machine.
      EXPECT_EQ(error.find(path + ":"), 0u) << error;
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << ": " << error;
      EXPECT_EQ(ControlBytes(error), 0u) << c.text << ": " << error;
    } else {
      // A prefix comparison: "desktop display 0 800x600" settles the mode, display and size and
      // leaves what follows open, such as the mouse sensitivity.
      EXPECT_EQ(Describe(options).rfind(c.expected, 0), 0u) << c.text << ": " << Describe(options);
    }
  }
}

// Running without a configuration file is normal, so a missing one must succeed. Something that
// exists at the path but cannot be used as a file must be reported, with its path in the message.
TEST(Options, ConfigFileThatIsMissingIsNoErrorOneThatCannotBeReadIs) {
  Options options;
  std::string error;
  EXPECT_TRUE(app::ReadConfigFile(testing::TempDir() + "no-such.conf", options, error)) << error;
  const std::string folder = testing::TempDir() + "conf-folder";
  // create_directories() does not mind a folder left by an earlier run, so the test can be
  // repeated in the same temporary folder.
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(app::ReadConfigFile(folder, options, error));
  EXPECT_NE(error.find(folder), std::string::npos) << error;
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  // A megabyte of '#' (1 << 20 is 1,048,576 bytes) is one long comment and would be valid as
  // configuration. The refusal therefore has to come from the file's size and not from a line in
  // it.
  const std::string big = WriteConfig("big.conf", std::string(1 << 20, '#'));
  EXPECT_FALSE(app::ReadConfigFile(big, options, error));
  EXPECT_NE(error.find(big), std::string::npos) << error;
}

// The file's own name is quoted escaped too: in a line's error and when the file cannot be
// read. (No Windows file name holds a control byte.)
#if !defined(_WIN32)
TEST(Options, ConfigFileWhoseNameHoldsControlBytesIsNamedEscaped) {
  Options options;
  std::string error;
  // The name on disk holds a real escape byte and a real tab; only the messages spell them out.
  const std::string path = WriteConfig("odd\x1b[1m\tname.conf", "display = many\n");
  // The doubled backslashes put a plain backslash into the string, so this is the printable form:
  // the characters \x1b and \t instead of the bytes.
  const std::string shown = testing::TempDir() + "odd\\x1b[1m\\tname.conf";
  EXPECT_FALSE(app::ReadConfigFile(path, options, error));
  EXPECT_EQ(error, shown + ":1: display wants a monitor's number from 0 to 63, not 'many'");
  const std::string folder = testing::TempDir() + "odd\rfolder.conf";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(app::ReadConfigFile(folder, options, error));
  // Compared whole, and `error` still holds the message of the first refusal at the call, so the
  // reader has to replace the text and not append to it.
  EXPECT_EQ(error, testing::TempDir() + "odd\\rfolder.conf: it is a directory, not a regular file");
  EXPECT_EQ(ControlBytes(error), 0u) << error;
}
#endif

// The environment of one case, put back afterwards.
class Environment {
 public:
  // Changes one variable and remembers what was there before; a null `value` removes it. The old
  // value is copied into a string before the change, because the pointer from getenv() may no
  // longer be good once the environment is modified. nullopt records that the variable was not set
  // at all, which is not the same as set to nothing.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      testing_support::SetEnv(name, value);
    else
      testing_support::UnsetEnv(name);
  }
  // Runs at the end of the enclosing scope, including when a fatal assertion returns from the test
  // early.
  ~Environment() {
    // Goes backwards so that a name set twice ends at its first saved value. Setting X to "a" and
    // then "b" saves the original and then "a"; undoing in reverse puts back "a" and then the
    // original. Going forwards would leave "a" behind.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        testing_support::SetEnv(it->first, *it->second);
      else
        testing_support::UnsetEnv(it->first);
    }
  }

 private:
  // In the order of the Set() calls. The names are kept as pointers and not copied, so they must
  // outlive the object; the string literals used here do.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

#if !defined(_WIN32)
// An absolute XDG_CONFIG_HOME comes first. A relative one is ignored as if it were unset, and the
// search falls back to .config under HOME, which has to be absolute as well.
TEST(Options, ConfigFileIsLookedForInTheUsersConfigFolder) {
  struct Case {
    // Null in this column or the next means that the variable is removed for the row, by way of
    // Environment::Set().
    const char* xdg_config_home;
    const char* home;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"/xdg", "/home/u", "/xdg/walkthrough/walkthrough.conf"},
           {nullptr, "/home/u", "/home/u/.config/walkthrough/walkthrough.conf"},
           {"", "/home/u", "/home/u/.config/walkthrough/walkthrough.conf"},
           {"relative/dir", "/home/u", "/home/u/.config/walkthrough/walkthrough.conf"},
           {nullptr, nullptr, ""},
           {nullptr, "relative/home", ""},
       }) {
    // Declared inside the loop so that each row's variables are put back before the next row
    // starts, and the user's own are back when the test ends.
    Environment environment;
    environment.Set("XDG_CONFIG_HOME", c.xdg_config_home);
    environment.Set("HOME", c.home);
    // The failure message replaces a null with "unset", since a null char pointer must not be
    // written to a stream.
    EXPECT_EQ(app::ConfigFilePath(), c.expected)
        << (c.xdg_config_home ? c.xdg_config_home : "unset") << ", " << (c.home ? c.home : "unset");
  }
}
#else
// Windows keeps the user's settings in the roaming application data, %APPDATA%.
TEST(Options, ConfigFileIsReadFromAppDataOnWindows) {
  const char* appdata = std::getenv("APPDATA");
  // Fatal, because the next line builds a std::string from the pointer, which is undefined for
  // null.
  ASSERT_NE(appdata, nullptr);
  const std::string folder = std::string(appdata) + "\\walkthrough";
  const std::string path = folder + "\\walkthrough.conf";
  EXPECT_EQ(app::ConfigFilePath(), path);
  // The build's Wine prefix has none; a user's own is never written over.
  if (std::filesystem::exists(path)) GTEST_SKIP() << path << " is there already";
  std::filesystem::create_directories(folder);
  {
    // Binary mode writes the \r\n pairs as they stand. Text mode on Windows would turn each \n
    // into \r\n and leave two carriage returns at the end of a line.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs("invert-mouse\r\nwindow\r\n", file);
    // Buffered output may reach the disk only on closing, so a failed write can show up here and
    // not at fputs().
    ASSERT_EQ(std::fclose(file), 0);
  }
  Options options;
  std::string error;
  // No folders are passed, unlike in the tests below, so the file is looked up in the user's real
  // application data, where it was just written.
  const Parsed parsed = app::LoadOptions({}, options, error);
  // Removed before the result is checked: a fatal failure returns at once, and a file left behind
  // would make the next run skip this test.
  std::filesystem::remove(path);
  ASSERT_EQ(parsed, Parsed::kRun) << error;
  EXPECT_EQ(Describe(options), "window display 0 800x600 mouse 0.300000 inverted");
}
#endif

// Settles the order of precedence with a real file and real arguments: defaults first, then the
// file, then the command line. It also settles which outcome is reported when the file is wrong
// too.
TEST(Options, CommandLineWinsOverTheFileAndHelpAnswersWhateverTheFileHolds) {
  const std::string config_home = testing::TempDir() + "config-home";
  std::filesystem::create_directories(config_home + "/walkthrough");
  // Stands in for the system's lookup of the user's folders and names the temporary folder as the
  // one for configuration, so the test neither reads nor changes the user's own file. The path is
  // captured by copy, so the function does not depend on the local variable.
  const platform::UserFolders folders = [config_home](platform::UserFolder folder) {
    return folder == platform::UserFolder::kConfig ? config_home : "";
  };
  // Put together with the platform's separator because the message checked below quotes the path
  // in that form. The file itself is written with forward slashes, which Windows accepts too.
  const std::string path = config_home + platform::kSeparator + "walkthrough" +
                           platform::kSeparator + "walkthrough.conf";
  WriteConfig("config-home/walkthrough/walkthrough.conf",
              "mouse-sensitivity = 0.5\ninvert-mouse\nwindow\n");

  Options options;
  std::string error;
  const std::vector<const char*> args = {"--mouse-sensitivity", "0.1", "--fullscreen"};
  ASSERT_EQ(app::LoadOptions(args, options, error, folders), Parsed::kRun) << error;
  // Shows all three sources at once: 0.1 and the desktop mode come from the command line, over 0.5
  // and "window" in the file; "inverted" comes from the file, as no argument speaks of it; display
  // and size are the defaults.
  EXPECT_EQ(Describe(options), "desktop display 0 800x600 mouse 0.100000 inverted");

  WriteConfig("config-home/walkthrough/walkthrough.conf", "display = many\n");
  // Clears what the first load stored, so the bad file meets options in their starting state.
  options = {};
  EXPECT_EQ(app::LoadOptions({}, options, error, folders), Parsed::kBadConfig);
  EXPECT_EQ(error, path + ":1: display wants a monitor's number from 0 to 63, not 'many'");
  const std::vector<const char*> help = {"--help"};
  // The file still holds "display = many". Help must be available all the same, or a user with a
  // broken file could not look up how to mend it.
  EXPECT_EQ(app::LoadOptions(help, options, error, folders), Parsed::kHelp);
  const std::vector<const char*> wrong = {"--bogus"};
  // With both the file and the arguments wrong, the mistake on the command line is the one
  // reported.
  EXPECT_EQ(app::LoadOptions(wrong, options, error, folders), Parsed::kBadUsage);
}

// Every action's keys, "forward=W back=S ...".
std::string Bound(const app::KeyBindings& keys) {
  // Actions come in the order of kActions and each one's keys in the form KeysText() gives, joined
  // by a comma and a space. The punctuation keys read oddly: the comma key gives "frame-rate=,"
  // and the equals key "window-mode==".
  std::string text;
  for (const app::Action action : app::kActions)
    text += (text.empty() ? "" : " ") + std::string(app::ActionName(action)) + "=" +
            app::KeysText(keys.keys(action));
  return text;
}

// The bindings from the file and the command line together: names in any letter case, a key
// bound to two actions refused once both are read, naming where the later binding stands.
TEST(Options, KeyBindingsFromTheFileAndTheCommandLine) {
  const std::string config_home = testing::TempDir() + "keys-home";
  std::filesystem::create_directories(config_home + "/walkthrough");
  const platform::UserFolders folders = [config_home](platform::UserFolder folder) {
    return folder == platform::UserFolder::kConfig ? config_home : "";
  };
  const std::string path = config_home + platform::kSeparator + "walkthrough" +
                           platform::kSeparator + "walkthrough.conf";
  // The full list, not just its beginning, so a changed default for any of these seven actions
  // shows up in the first row.
  const std::string defaults =
      "forward=W back=S left=A right=D screenshot=F12, PrintScreen frame-rate=F3 window-mode=F11";
  struct Case {
    const char* file;
    std::vector<const char*> args;
    Parsed expected;
    // kRun: the bindings' start, or "" for the defaults; else the whole message, FILE standing
    // for the file's path.
    std::string result;
  };
  // A binding replaces the action's whole list, so "--forward Down" over "forward = Up" leaves
  // Down alone. Keys keep the order typed and are printed with their standard names: "up,w"
  // becomes "Up, W". "forward = S" by itself clashes with back's default S, but adding "--back W"
  // makes it a valid swap. The place of the later binding decides the outcome: a clash completed
  // by the file is kBadConfig with its line, one completed by an argument is kBadUsage with the
  // option's name.
  for (const Case& c : std::vector<Case>{
           {"", {}, Parsed::kRun, defaults},
           {"forward = W, Up\n", {}, Parsed::kRun, "forward=W, Up back=S"},
           {"forward = w, UP, left shift ,KEYPAD 8\n",
            {},
            Parsed::kRun,
            "forward=W, Up, Left Shift, Keypad 8 back=S"},
           {"", {"--forward", "up,w"}, Parsed::kRun, "forward=Up, W back=S"},
           {"",
            {"--left=Keypad 4", "--right", "keypad 6"},
            Parsed::kRun,
            "forward=W back=S left=Keypad 4 right=Keypad 6 screenshot"},
           {"screenshot = P # and not F12\nframe-rate = ,\nwindow-mode = =\n",
            {},
            Parsed::kRun,
            "forward=W back=S left=A right=D screenshot=P frame-rate=, window-mode=="},
           // The command line over the file; a swap takes two lines, in one place or across both.
           {"forward = Up\n", {"--forward", "Down"}, Parsed::kRun, "forward=Down back=S"},
           {"forward = S\nback = W\n", {}, Parsed::kRun, "forward=S back=W left"},
           {"forward = S\n", {"--back", "W"}, Parsed::kRun, "forward=S back=W left"},
           {"", {"--left", "D", "--right", "A"}, Parsed::kRun, "forward=W back=S left=D right=A"},
           {"back = Down\n", {"--forward", "S"}, Parsed::kRun, "forward=S back=Down"},
           // What no binding takes.
           {"forward = Wx\n",
            {},
            Parsed::kBadConfig,
            "FILE:1: forward wants SDL's names of keys (W, Up, Left Shift, Keypad 8), not 'Wx'"},
           {"\nback = \n",
            {},
            Parsed::kBadConfig,
            "FILE:2: back wants one key or more, such as W, Up, not ''"},
           {"left\n", {}, Parsed::kBadConfig, "FILE:1: left wants a value (left = ...)"},
           {"right = D, Escape\n",
            {},
            Parsed::kBadConfig,
            "FILE:1: right cannot take Escape: it always ends the walk"},
           {"",
            {"--screenshot", "f1"},
            Parsed::kBadUsage,
            "--screenshot cannot take F1: it opens the settings"},
           {"",
            {"--forward", ""},
            Parsed::kBadUsage,
            "--forward wants one key or more, such as W, Up, not ''"},
           {"", {"--window-mode"}, Parsed::kBadUsage, "--window-mode wants a value"},
           {"", {"--Forward", "W"}, Parsed::kBadUsage, "unknown option '--Forward'"},
           // A key two actions have: named where the later binding was read.
           {"forward = S\n", {}, Parsed::kBadConfig, "FILE:1: forward binds S, back's key too"},
           {"back = Up\n# then\nforward = W, up\n",
            {},
            Parsed::kBadConfig,
            "FILE:3: forward binds Up, back's key too"},
           {"frame-rate = F11\n",
            {},
            Parsed::kBadConfig,
            "FILE:1: frame-rate binds F11, window-mode's key too"},
           {"forward = Up\n",
            {"--back", "UP"},
            Parsed::kBadUsage,
            "--back binds Up, forward's key too"},
           {"",
            {"--forward", "S", "--back", "S"},
            Parsed::kBadUsage,
            "--back binds S, forward's key too"},
       }) {
    WriteConfig("keys-home/walkthrough/walkthrough.conf", c.file);
    Options options;
    std::string error;
    const Parsed parsed = app::LoadOptions(c.args, options, error, folders);
    const std::string what = std::string(c.file) + " | " + testing::PrintToString(c.args);
    // Fatal, unlike in the other tables: which of the checks below applies depends on this
    // outcome, so a mismatch ends the test at that row.
    ASSERT_EQ(parsed, c.expected) << what << ": " << error;
    if (parsed == Parsed::kRun) {
      // Compared from the start only, so a row can stop after the actions it is about: "forward=S
      // back=W left" says nothing of the key bound to left.
      EXPECT_EQ(Bound(options.keys).rfind(c.result, 0), 0u) << what << ": " << Bound(options.keys);
    } else {
      std::string expected = c.result;
      // Only messages about the file open with the placeholder, whose four letters give way to the
      // real path; those about an argument start with its dashes and stay as written.
      if (expected.starts_with("FILE")) expected.replace(0, 4, path);
      // The whole message has to match here, so wording, quoted key names and line number are all
      // fixed by the table.
      EXPECT_EQ(error, expected) << what;
    }
  }
}

}  // namespace
