// picture_match.cpp -- whether a picture taken elsewhere (the browser's canvas) is the golden
// picture, bit for bit as the golden tests compare it.
//
//   picture-match GOT.png WANT.png
//
// Prints how many pixels differ and by how much; exit status 0 when none does, 1 when some
// do or the sizes differ, 2 when a picture cannot be read or the command line is wrong.
#include <iostream>
#include <string>

#include "picture_difference.h"
#include "platform/media/png.h"
#include "tools/command_line.h"

namespace {

constexpr const char* kUsage = "usage: picture-match GOT.png WANT.png\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return tools::Refuse("picture-match", "wants two pictures", kUsage);
  platform::soft::Frame got, want;
  std::string error;
  for (auto [path, frame] : {std::pair{argv[1], &got}, std::pair{argv[2], &want}}) {
    if (!platform::media::ReadPng(path, *frame, error)) {
      std::cerr << "picture-match: " << error << '\n';
      return tools::kRefused;
    }
  }
  if (got.width != want.width || got.height != want.height) {
    std::cout << argv[1] << " is " << got.width << " x " << got.height << ", " << argv[2] << " is "
              << want.width << " x " << want.height << '\n';
    return tools::kFailed;
  }
  long differing = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != want.pixels[i];
  const testing_pictures::Difference difference = testing_pictures::Compare(got, want);
  std::cout << differing << " of " << got.pixels.size() << " pixels differ (mean "
            << difference.mean << ", " << difference.large << " by more than 48 steps): "
            << (differing == 0 ? "the same picture" : "another picture") << '\n';
  return differing == 0 ? tools::kDone : tools::kFailed;
}
