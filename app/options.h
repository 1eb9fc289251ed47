// options.h -- what the user can choose: the command line and the configuration file, read by
// one table of options so that both take the same names and values and refuse the same way.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "app/key_bindings.h"
#include "camera/camera.h"
#include "platform/frame_cap.h"
#include "platform/paths.h"
#include "platform/picture_size.h"
#include "scene/render.h"

namespace app {

enum class WindowMode {
  kDesktop,  // borderless, covering the desktop (the default)
  kWindow,   // decorated and resizable, the default size to start
};

struct Options {
  bool stats = false;     // a line a second of frame rate and costs on stdout
  bool show_fps = false;  // the frame-rate panel over the picture from the start (F3 toggles it)
  WindowMode window_mode = WindowMode::kDesktop;
  int display = 0;  // which monitor, counted from 0 as SDL counts them
  // The back buffer's size; with `native_resolution`, the display's own, known only once the
  // display is open.
  int width = platform::kDefaultWidth, height = platform::kDefaultHeight;
  bool native_resolution = false;
  double mouse_sensitivity = camera::kMouseSensitivity;  // degrees a mouse count
  bool invert_mouse = false;                             // moving the mouse forwards looks down
  bool sound = true;                                     // false: no sound device is opened at all
  bool solid_walls = false;  // the eye stays in the room and out of the cube
  double field_of_view = scene::kFieldOfViewDegrees;  // vertical, in degrees
  int volume = 100;                                   // percent of every sound's own level
  bool grab_mouse = true;  // the pointer held in the window while it has the focus
  // A game controller's sticks.
  double stick_dead_zone = camera::kStickDeadZone * 100;  // percent of full deflection
  double stick_turn_speed = camera::kStickTurnSpeed;      // degrees a second at full
  double stick_curve = 1;                                 // the looking stick's response
  bool invert_stick = false;  // pushing the looking stick forwards looks down
  // Frames paced to the display unless the user caps them or lets them run.
  platform::FrameCap frame_cap;
  KeyBindings keys;
  // Where each action's keys were last set ("PATH:LINE", "--forward"; empty: the default) and
  // when (counted in reading order): a key that two actions share is refused naming the later.
  std::array<std::string, kActionCount> keys_from{};
  std::array<int, kActionCount> keys_order{};
};

inline constexpr std::string_view kVersion = "walkthrough " WALKTHROUGH_VERSION;

// The usage, from the table of options: what --help prints and a refusal ends with.
std::string Usage();

// kBadUsage: the command line is wrong (shown with the usage); kBadConfig: the file is.
enum class Parsed { kRun, kHelp, kVersion, kBadUsage, kBadConfig };

// Reads the arguments after the program's name over what `options` holds. On kBadUsage,
// `error` says what was wrong, naming the option.
Parsed ParseCommandLine(std::span<const char* const> args, Options& options, std::string& error);

// Reads the configuration file at `path` over what `options` holds; a file that does not exist
// is no error. False with "PATH:LINE: what was wrong" (or "PATH: why it cannot be read").
bool ReadConfigFile(const std::string& path, Options& options, std::string& error);

// One line of the configuration file without its comment and the spaces around: the option's
// name (empty for a blank or comment line) and its value, `equals` when it has an '='; and the
// comment, from its '#' to the line's end (empty when there is none).
struct ConfigLine {
  std::string name, value;
  bool equals = false;
  std::string comment;
};
// The most the configuration file may hold: a few lines; anything larger is not ours.
inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;
ConfigLine SplitConfigLine(const std::string& line);

// Where the configuration file is looked for: walkthrough/walkthrough.conf in the user's
// config folder ($XDG_CONFIG_HOME or ~/.config; %APPDATA% on Windows); empty when none is
// known.
std::string ConfigFilePath(const platform::UserFolders& folders = platform::SystemUserFolders());

// The configuration file, then the command line over it: what the program runs with. A key
// bound to two actions is refused once both are read, as kBadConfig or kBadUsage by where
// the later binding came from.
Parsed LoadOptions(std::span<const char* const> args, Options& options, std::string& error,
                   const platform::UserFolders& folders = platform::SystemUserFolders());

}  // namespace app
