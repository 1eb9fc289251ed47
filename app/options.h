// options.h -- what the user can choose: the command line and the configuration file, read by
// one table of options so that both take the same names and values and refuse the same way.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace app {

enum class WindowMode {
  kDesktop,  // borderless, covering the desktop (the default)
  kWindow,   // decorated and resizable, 800 x 600 to start
};

struct Options {
  bool stats = false;     // a line a second of frame rate and costs on stdout
  bool show_fps = false;  // the frame-rate panel over the picture from the start (F3 toggles it)
  WindowMode window_mode = WindowMode::kDesktop;
  int display = 0;  // which monitor, counted from 0 as SDL counts them
  // The back buffer's size; with `native_resolution`, the display's own, known only once the
  // display is open.
  int width = 800, height = 600;
  bool native_resolution = false;
  double mouse_sensitivity = 0.3;  // degrees a mouse count
  bool invert_mouse = false;       // moving the mouse forwards looks down
  bool sound = true;               // false: no sound device is opened at all
  bool solid_walls = false;        // the eye stays in the room and out of the cube
};

inline constexpr std::string_view kVersion = "walkthrough " WALKTHROUGH_VERSION;

inline constexpr std::string_view kUsage =
    "usage: walkthrough [OPTION]...\n"
    "  --window                     start in a window (800 x 600, resizable)\n"
    "  --fullscreen                 start covering the desktop (the default)\n"
    "  --display N                  the monitor to use, counted from 0 (default 0)\n"
    "  --resolution WxH|native      draw at this size (default 800x600; native: the\n"
    "                               display's own)\n"
    "  --mouse-sensitivity DEGREES  degrees a mouse count turns (default 0.3)\n"
    "  --invert-mouse               moving the mouse forwards looks down\n"
    "  --no-sound                   open no sound device\n"
    "  --solid-walls                the walls and the cube stop the walk\n"
    "  --stats                      print the present path, then a line a second: frames\n"
    "                               and their CPU cost\n"
    "  --show-fps                   start with the frame rate shown over the picture\n"
    "  --help                       print this and exit\n"
    "  --version                    print the version and exit\n"
    "A switch also takes =yes or =no (--invert-mouse=no). The same names without the dashes,\n"
#if defined(_WIN32)
    "one \"name = value\" a line, may stand in %APPDATA%\\walkthrough\\walkthrough.conf;\n"
    "the command line wins.\n"
#else
    "one \"name = value\" a line, may stand in $XDG_CONFIG_HOME/walkthrough/walkthrough.conf\n"
    "(else ~/.config/walkthrough/walkthrough.conf); the command line wins.\n"
#endif
    "Keys: W A S D walk, the mouse turns, Alt+Enter or F11 switches between the window and\n"
    "the desktop-covering view, F3 shows or hides the frame rate, F12 or PrintScreen saves a\n"
#if defined(_WIN32)
    "screenshot into Pictures\\walkthrough, Escape ends.\n";
#else
    "screenshot, Escape ends.\n";
#endif

// kBadUsage: the command line is wrong (shown with the usage); kBadConfig: the file is.
enum class Parsed { kRun, kHelp, kVersion, kBadUsage, kBadConfig };

// Reads the arguments after the program's name over what `options` holds. On kBadUsage,
// `error` says what was wrong, naming the option.
Parsed ParseCommandLine(std::span<const char* const> args, Options& options, std::string& error);

// Reads the configuration file at `path` over what `options` holds; a file that does not exist
// is no error. False with "PATH:LINE: what was wrong" (or "PATH: why it cannot be read").
bool ReadConfigFile(const std::string& path, Options& options, std::string& error);

// Where the configuration file is looked for: walkthrough/walkthrough.conf in the user's
// config folder ($XDG_CONFIG_HOME or ~/.config; %APPDATA% on Windows); empty when none is
// known.
std::string ConfigFilePath(const platform::UserFolders& folders = platform::SystemUserFolders());

// The configuration file, then the command line over it: what the program runs with.
Parsed LoadOptions(std::span<const char* const> args, Options& options, std::string& error,
                   const platform::UserFolders& folders = platform::SystemUserFolders());

}  // namespace app
