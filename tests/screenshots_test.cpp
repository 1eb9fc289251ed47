// Screenshots: the pictures folder chosen from the environment and user-dirs.dirs, names that
// never overwrite one another, the writer's thread, and the keys that ask for a screenshot and
// the frame-rate panel.
#include "platform/sdl/screenshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/sdl/frame_keys.h"
#include "soft/repeat_target.h"

namespace {

using namespace platform::sdl;
namespace fs = std::filesystem;

std::string FreshDir(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "screenshots-" + name;
  // The temporary folder outlives a run, and files left from an earlier one would change the
  // numbers that new screenshots get.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteText(const std::string& path, const std::string& text) {
  // Creates the missing parents first, since an ofstream makes the file but not its folders.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

platform::Environment Variables(std::map<std::string, std::string> variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The XDG rule in the environment given.
platform::UserFolders Xdg(std::map<std::string, std::string> variables) {
  return [environment = Variables(std::move(variables))](platform::UserFolder folder) {
    return platform::XdgUserFolder(folder, environment);
  };
}

// The pictures folder is `pictures`; no other is known.
platform::UserFolders PicturesIn(const std::string& pictures) {
  return [pictures](platform::UserFolder folder) {
    return folder == platform::UserFolder::kPictures ? pictures : "";
  };
}

constexpr char kSep = platform::kSeparator;

TEST(UserDirs, ReadsXdgPicturesDirAsTheFormatWritesIt) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {
           Case{"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
           Case{"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pics/\"",
                "/srv/pics"},
           Case{"  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "/home/u/My \"Pics\""},
           Case{"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
           Case{"XDG_PICTURES_DIR=$HOME/bare\n", "/home/u/bare"},
           Case{"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},  // the home folder: turned off
           Case{"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
           Case{"XDG_PICTURES_DIR=\"$HOMEPAGE/x\"\n", ""},  // not $HOME
           Case{"XDG_PICTURES_DIR=\"relative/x\"\n", ""},
           Case{"#XDG_PICTURES_DIR=\"/commented\"\n", ""},
           Case{"", ""},
       }) {
    EXPECT_EQ(platform::PicturesDirFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
  }
  EXPECT_EQ(platform::PicturesDirFromUserDirs("XDG_PICTURES_DIR=\"$HOME/x\"", ""), "");  // no home
}

#if !defined(_WIN32)
TEST(XdgUserFolder, PicturesFollowTheEnvironmentThenUserDirsThenHome) {
  const std::string root = FreshDir("folder");
  WriteText(root + "/config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/x\"\n");
  WriteText(root + "/home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/home/config\"\n");
  fs::create_directories(root + "/dir-not-file/user-dirs.dirs");
  struct Case {
    std::map<std::string, std::string> variables;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {{{"XDG_PICTURES_DIR", "/pics"}, {"HOME", "/h"}}, "/pics"},
           {{{"XDG_PICTURES_DIR", "/pics"}, {"XDG_CONFIG_HOME", root + "/config"}}, "/pics"},
           {{{"XDG_CONFIG_HOME", root + "/config"}, {"HOME", "/h"}}, "/h/x"},
           {{{"HOME", root + "/home"}}, "/from/home/config"},
           // Relative values are not paths the variables may hold.
           {{{"XDG_PICTURES_DIR", "pics"}, {"XDG_CONFIG_HOME", "config"}, {"HOME", root + "/home"}},
            "/from/home/config"},
           {{{"XDG_PICTURES_DIR", ""}, {"HOME", "/h"}}, "/h/Pictures"},
           {{{"XDG_CONFIG_HOME", root + "/missing"}, {"HOME", "/h"}}, "/h/Pictures"},
           {{{"XDG_CONFIG_HOME", root + "/dir-not-file"}, {"HOME", "/h"}}, "/h/Pictures"},
           {{{"HOME", "/no/such/home"}}, "/no/such/home/Pictures"},
           {{}, ""},
           {{{"HOME", ""}}, ""},
           {{{"HOME", "relative"}}, ""},
           {{{"XDG_CONFIG_HOME", root + "/config"}}, ""},  // $HOME/x with no home
       }) {
    std::string label;
    for (const auto& [name, value] : c.variables) label += name + "=" + value + " ";
    EXPECT_EQ(platform::XdgUserFolder(platform::UserFolder::kPictures, Variables(c.variables)),
              c.expected)
        << label;
  }
}
#endif

// Screenshots go to a folder of their own in the user's pictures, or the current folder when
// the system knows no pictures folder.
TEST(ScreenshotFolder, IsWalkthroughInThePicturesFolder) {
  EXPECT_EQ(ScreenshotFolder(PicturesIn("/p")), std::string("/p") + kSep + "walkthrough");
  EXPECT_EQ(ScreenshotFolder(PicturesIn("")), ".");
  EXPECT_EQ(ScreenshotFolder(Xdg({{"HOME", "/h"}})),
            std::string("/h/Pictures") + kSep + "walkthrough");
}

#if defined(_WIN32)
// The known folders as Windows keeps them: the environment names the same ones where the user
// has not moved them, as in a fresh prefix.
TEST(SystemUserFolders, AreTheKnownFoldersOnWindows) {
  const char* appdata = std::getenv("APPDATA");
  const char* profile = std::getenv("USERPROFILE");
  ASSERT_TRUE(appdata && profile);
  const platform::UserFolders folders = platform::SystemUserFolders();
  EXPECT_EQ(folders(platform::UserFolder::kConfig), appdata);
  EXPECT_EQ(folders(platform::UserFolder::kPictures), std::string(profile) + "\\Pictures");
  EXPECT_EQ(ScreenshotFolder(folders), std::string(profile) + "\\Pictures\\walkthrough");
}
#endif

std::tm Moment() {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so the 11 below is December and the file name
  // reads 2026-12-22.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 22;
  when.tm_hour = 13;
  when.tm_min = 5;
  when.tm_sec = 42;
  return when;
}

TEST(ReserveScreenshot, NamesByTheSecondAndNeverTakesANameTwice) {
  const std::string folder = FreshDir("reserve") + "/new/walkthrough";
  std::string error;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> path = ReserveScreenshot(folder, Moment(), error);
    ASSERT_TRUE(path) << error;
    EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
    paths.push_back(*path);
  }
  const std::string stamp = folder + kSep + "walkthrough-2026-12-22-13-05-42";
  EXPECT_EQ(paths, (std::vector<std::string>{stamp + ".png", stamp + "-2.png", stamp + "-3.png"}));
}

TEST(ReserveScreenshot, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  // Under a regular file: refused to root as well.
  const std::string file = FreshDir("unmakeable") + "/a-file";
  WriteText(file, "");
  std::string error;
  EXPECT_FALSE(ReserveScreenshot(file + "/pictures", Moment(), error));
  // The message names the folder asked for, followed by the system's reason.
  EXPECT_EQ(error, file + "/pictures: Not a directory");
}

// Pixel i is the low 16 bits of (i + seed) * 37. Frames with seeds 0 and 5 therefore differ at
// each pixel, starting with 0 against 185, and a mix-up between two frames cannot go unnoticed.
platform::soft::Frame Gradient(int width, int height, int seed) {
  platform::soft::Frame frame{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    frame.pixels.push_back(static_cast<std::uint16_t>((i + seed) * 37));
  return frame;
}

std::string Contents(std::FILE* file) {
  // The stream stands at its end after the writes. Rewinding also allows the switch from writing
  // to reading that C requires a reposition for.
  std::rewind(file);
  std::string text;
  // c is an int so that the byte 0xFF is not mistaken for EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Each screenshot is the frame given, in a file of its own, its path a line; two in the same
// second do not overwrite each other.
TEST(ScreenshotWriter, WritesEachFrameAndPrintsItsPath) {
  const std::string pictures = FreshDir("writer");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const std::vector<platform::soft::Frame> frames = {Gradient(64, 48, 0), Gradient(64, 48, 5)};
  {
    ScreenshotWriter writer(PicturesIn(pictures), out, err);
    const std::time_t when = std::time(nullptr);
    for (const auto& frame : frames) writer.Save(frame, when);
  }  // waits for both
  EXPECT_EQ(Contents(err), "");
  std::vector<std::string> paths;
  std::istringstream lines(Contents(out));
  for (std::string line; std::getline(lines, line);) paths.push_back(line);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i].rfind(pictures + kSep + "walkthrough" + kSep + "walkthrough-", 0), 0u)
        << paths[i];
    platform::soft::Frame read;
    std::string error;
    ASSERT_TRUE(platform::media::ReadPng(paths[i], read, error)) << error;
    EXPECT_EQ(read.width, 64);
    EXPECT_EQ(read.pixels, frames[i].pixels) << paths[i];
  }
  std::fclose(out);
  std::fclose(err);
}

TEST(ScreenshotWriter, AFolderThatCannotBeWrittenIsOneLineOnStandardError) {
  const std::string file = FreshDir("writer-unwritable") + "/a-file";
  WriteText(file, "");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  {
    ScreenshotWriter writer(PicturesIn(file), out, err);
    writer.Save(Gradient(8, 8, 0), std::time(nullptr));
  }
  EXPECT_EQ(Contents(out), "");
  EXPECT_EQ(Contents(err), "walkthrough: cannot write the screenshot: " + file + kSep +
                               "walkthrough: Not a directory\n");
  std::fclose(out);
  std::fclose(err);
}

SDL_Event KeyDown(SDL_Scancode scancode, int repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  // SDL sets repeat to nonzero on the key-downs it generates while a key is held.
  event.key.repeat = static_cast<Uint8>(repeat);
  return event;
}

// F3 shows the panel over the frames it hands on and hides it again; its repeats do nothing.
TEST(FrameKeys, F3ShowsAndHidesThePanel) {
  platform::soft::CaptureTarget window;
  FrameStats stats;
  FrameKeys keys(window, stats);
  const platform::soft::Frame frame = Gradient(800, 600, 1);
  // Hands the same frame through the keys and tells whether what reached the window differs from
  // it, which it does only while the panel is drawn over it.
  auto present = [&] {
    keys.Present(frame.pixels.data(), frame.width, frame.height);
    return window.last().pixels != frame.pixels;
  };
  EXPECT_FALSE(present());
  keys.Handle(KeyDown(SDL_SCANCODE_F3));
  EXPECT_TRUE(present());
  keys.Handle(KeyDown(SDL_SCANCODE_F3, 1));  // held down: still shown
  EXPECT_TRUE(present());
  // Another key leaves the panel as it is.
  keys.Handle(KeyDown(SDL_SCANCODE_W));
  EXPECT_TRUE(present());
  keys.Handle(KeyDown(SDL_SCANCODE_F3));
  EXPECT_FALSE(present());
  // F3 has just hidden the panel; this call shows it again without a key event.
  keys.ShowFrameRate(true);
  EXPECT_TRUE(present());
}

// Bound to other keys, the screenshot and the panel follow them, and their defaults no longer
// act: a key that acts makes the next frame wanted in full instead of shown again.
TEST(FrameKeys, BoundKeysActInsteadOfTheDefaults) {
  const std::string dir = FreshDir("bound");
  const platform::FrameKeyBindings bound{
      {platform::DIK_P}, {platform::DIK_F5, platform::DIK_NUMPAD5}, {platform::DIK_F10}};
  struct Case {
    SDL_Scancode key;
    bool acts;
  };
  for (const Case c : {Case{SDL_SCANCODE_F12, false}, Case{SDL_SCANCODE_PRINTSCREEN, false},
                       Case{SDL_SCANCODE_F3, false}, Case{SDL_SCANCODE_P, true},
                       Case{SDL_SCANCODE_F5, true}, Case{SDL_SCANCODE_KP_5, true},
                       Case{SDL_SCANCODE_F10, false}}) {
    testing_support::RepeatTarget window;
    FrameStats stats;
    FrameKeys keys(window, stats, PicturesIn(dir));
    keys.Bind(bound);
    const platform::soft::Frame frame = Gradient(64, 48, 1);
    keys.Present(frame.pixels.data(), frame.width, frame.height);
    keys.Handle(KeyDown(c.key));
    EXPECT_EQ(keys.PresentAgain(frame.width, frame.height), !c.acts) << SDL_GetScancodeName(c.key);
  }
}

// Bound while the walk runs, a key already held does nothing by its repeats; the old key is let
// go of at once.
TEST(FrameKeys, KeysBoundWhileHeldActAtTheirNextPress) {
  testing_support::RepeatTarget window;
  FrameStats stats;
  FrameKeys keys(window, stats, PicturesIn(FreshDir("held")));
  const platform::soft::Frame frame = Gradient(64, 48, 1);
  keys.Present(frame.pixels.data(), frame.width, frame.height);
  keys.Handle(KeyDown(SDL_SCANCODE_F5));
  keys.Bind({{}, {platform::DIK_F5}, {}});
  keys.Handle(KeyDown(SDL_SCANCODE_F5, 1));
  EXPECT_TRUE(keys.PresentAgain(frame.width, frame.height));
  keys.Handle(KeyDown(SDL_SCANCODE_F3));
  EXPECT_TRUE(keys.PresentAgain(frame.width, frame.height));
  keys.Handle(KeyDown(SDL_SCANCODE_F5));
  EXPECT_FALSE(keys.PresentAgain(frame.width, frame.height));
}

SDL_Event WithMod(SDL_Event event, Uint16 mod) {
  event.key.keysym.mod = mod;
  return event;
}

TEST(FrameKeys, WindowModeSwitchesByItsKeysAndAlwaysByAltEnter) {
  const platform::FrameKeyBindings defaults;
  const platform::FrameKeyBindings f10{{}, {}, {platform::DIK_F10}};
  struct Case {
    const char* what;
    SDL_Event event;
    const platform::FrameKeyBindings& keys;
    bool switches;
  };
  for (const Case& c : {
           Case{"F11", KeyDown(SDL_SCANCODE_F11), defaults, true},
           Case{"F11 repeated", KeyDown(SDL_SCANCODE_F11, 1), defaults, false},
           Case{"Alt+Enter", WithMod(KeyDown(SDL_SCANCODE_RETURN), KMOD_LALT), defaults, true},
           Case{"Alt+keypad Enter", WithMod(KeyDown(SDL_SCANCODE_KP_ENTER), KMOD_RALT), defaults,
                true},
           Case{"Enter", KeyDown(SDL_SCANCODE_RETURN), defaults, false},
           Case{"F11 bound away", KeyDown(SDL_SCANCODE_F11), f10, false},
           Case{"F10 bound", KeyDown(SDL_SCANCODE_F10), f10, true},
           Case{"Alt+Enter with F10 bound", WithMod(KeyDown(SDL_SCANCODE_RETURN), KMOD_LALT), f10,
                true},
       }) {
    EXPECT_EQ(IsWindowModeSwitch(c.event, c.keys), c.switches) << c.what;
  }
}

TEST(FrameKeys, ThePanelSaysDashesUntilASecondIsMeasured) {
  // Fresh statistics hold no measurement, so both lines carry dashes where the numbers would be.
  FrameStats stats;
  EXPECT_EQ(FrameRateLines(stats), (std::vector<std::string>{"-- fps", "-- ms CPU a frame"}));
}

// The last frame is shown again through the keys unless a screenshot waits for the pixels or
// the panel's lines change: then the frame is asked for, and the screenshot taken from it.
TEST(FrameKeys, ShowTheLastFrameAgainUnlessAScreenshotOrThePanelNeedsIt) {
  const std::string dir = FreshDir("again");
  testing_support::RepeatTarget window;
  {
    FrameStats stats;
    FrameKeys keys(window, stats, PicturesIn(dir));
    const platform::soft::Frame frame = Gradient(800, 600, 1);
    keys.Present(frame.pixels.data(), frame.width, frame.height);
    EXPECT_TRUE(keys.PresentAgain(frame.width, frame.height));
    for (const SDL_Scancode key : {SDL_SCANCODE_F12, SDL_SCANCODE_F3, SDL_SCANCODE_F3}) {
      keys.Handle(KeyDown(key));
      EXPECT_FALSE(keys.PresentAgain(frame.width, frame.height)) << SDL_GetScancodeName(key);
      keys.Present(frame.pixels.data(), frame.width, frame.height);
      EXPECT_TRUE(keys.PresentAgain(frame.width, frame.height)) << SDL_GetScancodeName(key);
    }
    EXPECT_EQ(window.presented(), 4);
    EXPECT_EQ(window.again, 4);
  }  // the writer finishes here
  std::size_t shots = 0;
  for (const auto& entry : fs::directory_iterator(dir + "/walkthrough"))
    shots += entry.is_regular_file();
  EXPECT_EQ(shots, 1u);
}

}  // namespace
