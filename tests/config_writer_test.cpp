/*
 * Checks how settings are saved to a configuration file: the new text made from the old, the
 * replacing of a file, and the whole save. UpdatedConfigText works on strings alone, so its cases
 * need no disk. ReplaceFile makes the folder if needed, writes a temporary file and renames it
 * into place; SaveConfigSettings is checked by reading its result back with ReadConfigFile. Each
 * disk test first clears a folder of its own, and a failure returns false with a message that
 * starts with the path.
 */
#include "app/config_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/options.h"

namespace {

namespace fs = std::filesystem;
using app::ConfigSetting;

struct TextCase {
  const char* what;
  std::string before;
  std::vector<ConfigSetting> settings;
  std::string after;
};

TEST(ConfigWriter, ChangesEachSettingsLineInPlaceAndKeepsEveryOtherByte) {
  const std::vector<ConfigSetting> fov = {{"fov", "90"}};
  const std::vector<ConfigSetting> two = {{"fov", "90"}, {"volume", "10"}};
  // A changed line is written anew as name = value, so "  fov=70   # wide" becomes "fov = 90 #
  // wide"; settings without a line are appended in the order given. A # directly after a value's
  // character belongs to the value, so 5#0 is replaced whole.
  const TextCase cases[] = {
      {"no file", "", two, "fov = 90\nvolume = 10\n"},
      {"comments, blank and unknown lines kept; the value's comment kept",
       "# mine\n\nfrobnicate = 1\n  fov=70   # wide\nvolume = 5\n", two,
       "# mine\n\nfrobnicate = 1\nfov = 90 # wide\nvolume = 10\n"},
      {"the last of repeated lines, which is the one read", "fov = 50\nwindow\nfov = 60\n", fov,
       "fov = 50\nwindow\nfov = 90\n"},
      {"no newline at the end", "window", fov, "window\nfov = 90\n"},
      {"no newline after the changed line", "fov = 50", fov, "fov = 90"},
      {"CRLF kept, and given to the appended line", "# c\r\nfov = 50\r\n", two,
       "# c\r\nfov = 90\r\nvolume = 10\r\n"},
      {"a byte-order mark kept, its first line still read",
       "\xEF\xBB\xBF"
       "fov = 50\n",
       fov,
       "\xEF\xBB\xBF"
       "fov = 90\n"},
      {"a commented-out line is not the setting's", "# fov = 50\n", fov, "# fov = 50\nfov = 90\n"},
      {"a name in another line's value is not the setting's", "title = fov\n", fov,
       "title = fov\nfov = 90\n"},
      {"a switch written without a value",
       "invert-mouse\n",
       {{"invert-mouse", "no"}},
       "invert-mouse = no\n"},
      {"a '#' inside a value is not a comment", "fov = 5#0\n", fov, "fov = 90\n"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(app::UpdatedConfigText(c.before, c.settings), c.after) << c.what;
}

// What the writer writes, the options' reader reads back, whatever the file held before.
TEST(ConfigWriter, TheOptionsReaderReadsTheWrittenValues) {
  const fs::path dir = fs::path(::testing::TempDir()) / "config-round-trip";
  fs::remove_all(dir);
  const std::string path = (dir / "walkthrough.conf").string();
  std::string error;
  ASSERT_TRUE(app::ReplaceFile(path, "fov = 50\r\nvolume = 20 # quiet\r\ninvert-mouse\r\n", error))
      << error;
  // The first three replace existing lines, one plain, one with a comment and one without a value;
  // mouse-sensitivity has no line yet and is appended.
  const std::vector<ConfigSetting> settings = {
      {"fov", "95"}, {"volume", "70"}, {"invert-mouse", "no"}, {"mouse-sensitivity", "0.45"}};
  ASSERT_TRUE(app::SaveConfigSettings(path, settings, error)) << error;
  app::Options read;
  ASSERT_TRUE(app::ReadConfigFile(path, read, error)) << error;
  EXPECT_EQ(read.field_of_view, 95);
  EXPECT_EQ(read.volume, 70);
  EXPECT_FALSE(read.invert_mouse);
  EXPECT_EQ(read.mouse_sensitivity, 0.45);
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const fs::path& path) {
  // Binary mode keeps line ends as they are on disk; text mode on Windows would turn CRLF into LF.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ConfigWriter, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "config-replace";
  fs::remove_all(dir);
  const fs::path folder = dir / "walkthrough";  // made by the writer
  const std::string path = (folder / "walkthrough.conf").string();
  std::string error;
  ASSERT_TRUE(app::ReplaceFile(path, "one\n", error)) << error;
  // The first call had to make the folder; this one covers replacing a file that exists.
  ASSERT_TRUE(app::ReplaceFile(path, "two\n", error)) << error;
  EXPECT_EQ(Contents(path), "two\n");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"walkthrough.conf"});
}

TEST(ConfigWriter, AFileThatCannotBeWrittenIsOneMessageAndNoTemporaryFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "config-unwritable";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // cases run.
  std::ofstream(dir / "a-file") << "not a folder\n";
  // A directory where the file goes: the temporary file is written, the rename fails.
  fs::create_directories(dir / "taken" / "walkthrough.conf" / "inside");
  struct Case {
    const char* what;
    std::string path;
  };
  for (const Case& c :
       {Case{"its folder is a file", (dir / "a-file" / "walkthrough.conf").string()},
        Case{"a folder in its place", (dir / "taken" / "walkthrough.conf").string()}}) {
    std::string error;
    EXPECT_FALSE(app::ReplaceFile(c.path, "fov = 90\n", error)) << c.what;
    EXPECT_TRUE(error.starts_with(c.path + ": ")) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // Just the directory that was there: the temporary file written before the failed rename is
  // gone.
  EXPECT_EQ(Names(dir / "taken"), std::vector<std::string>{"walkthrough.conf"});
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a-file", "taken"}));
}

TEST(ConfigWriter, AFileThatCannotBeReadIsNotReplaced) {
  const fs::path dir = fs::path(::testing::TempDir()) / "config-unreadable";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "walkthrough.conf").string();
  // Larger than any settings file: the writer would keep none of its lines.
  std::ofstream(path, std::ios::binary) << std::string(100 * 1024, '#') << '\n';
  std::string error;
  EXPECT_FALSE(app::SaveConfigSettings(path, {{ConfigSetting{"fov", "90"}}}, error));
  EXPECT_TRUE(error.starts_with(path + ": ")) << error;
  // The 102400 hashes and the newline still make 102401 bytes, so the save gave up before
  // replacing anything.
  EXPECT_EQ(fs::file_size(path), 100 * 1024 + 1u);
}

}  // namespace
