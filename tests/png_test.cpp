// PNG pictures: what is written is read back, under any file name, and what is not a picture
// file is refused naming it and why, without waiting on a FIFO.
#include "platform/media/png.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/temp_file.h"

namespace {

namespace fs = std::filesystem;
using platform::media::Frame;

Frame Gradient(int width, int height) {
  Frame frame{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    frame.pixels.push_back(static_cast<std::uint16_t>(i * 2749 + 11));
  return frame;
}

// A UTF-8 name: Windows finds the file only by its wide name.
TEST(PngFiles, WhatIsWrittenIsReadBackUnderAUtf8Name) {
  const std::string path = ::testing::TempDir() + "bild-\xC3\xA9t\xC3\xA9-\xE2\x82\xAC.png";
  const Frame written = Gradient(37, 5);
  ASSERT_EQ(platform::media::WritePng(written, path), "");
  Frame read;
  std::string error;
  ASSERT_TRUE(platform::media::ReadPng(path, read, error)) << error;
  EXPECT_EQ(read.width, written.width);
  EXPECT_EQ(read.height, written.height);
  EXPECT_EQ(read.pixels, written.pixels);
  fs::remove(platform::FilePath(path));
}

TEST(PngFiles, WhatIsNotAPictureFileIsRefusedNamingItAndWhy) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string why;  // after "PATH: "; empty: any reason
  };
  const std::vector<Case> cases = {
    {"png-missing.png", [](const std::string&) {}, "No such file or directory"},
    {"png-folder.png", [](const std::string& p) { fs::create_directories(p); },
     "it is a directory, not a regular file"},
    {"png-text.png",
     [](const std::string& p) {
       testing_support::WriteTempFile(fs::path(p).filename().string(), {'n', 'o', 't', '\n'});
     },
     ""},
    {"png-huge.png",
     [](const std::string& p) {
       testing_support::WriteTempFile(fs::path(p).filename().string(), {});
       fs::resize_file(p, platform::media::kMaxPngFileBytes + 1);
     },
     "file of " + std::to_string(platform::media::kMaxPngFileBytes + 1) +
         " bytes is larger than the limit of " + std::to_string(platform::media::kMaxPngFileBytes)},
#if !defined(_WIN32)
    // Opened for reading, one with no writer would wait forever.
    {"png-fifo.png", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     "it is a FIFO, not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    const std::string path = ::testing::TempDir() + c.name;
    fs::remove_all(path);
    c.make(path);
    Frame read;
    std::string error;
    EXPECT_FALSE(platform::media::ReadPng(path, read, error)) << c.name;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    if (!c.why.empty()) {
      EXPECT_EQ(error, path + ": " + c.why);
    }
    fs::remove_all(path);
  }
}

}  // namespace
