// Pictures of the program's own scene, through Init and the render step on the software
// device, compared with the pictures in tests/golden. WALKTHROUGH_UPDATE_GOLDENS=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/media/png.h"
#include "platform/soft/capture_target.h"
#include "tools/camera_pose.h"
#include "tools/harness.h"

namespace {

using platform::soft::Frame;

using tools::CameraPose;

}  // namespace

namespace tools {
void PrintTo(const CameraPose& pose, std::ostream* os) {
  *os << pose.name;
}
}  // namespace tools

namespace {

class GoldenPicture : public ::testing::TestWithParam<CameraPose> {};

TEST_P(GoldenPicture, MatchesExactly) {
  const CameraPose& pose = GetParam();
  tools::Harness harness(WALKTHROUGH_MEDIA_DIR);
  harness.Init();
  const Frame& got = harness.Render(pose);
  ASSERT_EQ(got.width, 800);

  const std::string path = std::string(WALKTHROUGH_GOLDEN_DIR) + "/" + pose.name + ".png";
  if (std::getenv("WALKTHROUGH_UPDATE_GOLDENS")) {
    ASSERT_EQ(platform::media::WritePng(got, path), "");
    GTEST_SKIP() << "rewrote " << path;
  }
  Frame want;
  std::string error;
  ASSERT_TRUE(platform::media::ReadPng(path, want, error)) << error;
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  // Bit for bit: the device's arithmetic gives one result on every target and thread count,
  // so any difference is a change of the picture (a tolerance is for other renderers only).
  long differing = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != want.pixels[i];
  EXPECT_EQ(differing, 0) << pose.name << ": pixels that differ from " << path;
  if (HasFailure()) platform::media::WritePng(got, ::testing::TempDir() + pose.name + "-got.png");
}

INSTANTIATE_TEST_SUITE_P(Poses, GoldenPicture, ::testing::ValuesIn(tools::kBenchmarkPoses),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
