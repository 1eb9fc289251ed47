// picture_match.cpp -- whether a picture taken elsewhere (the browser's canvas) is the golden
// picture, bit for bit as the golden tests compare it.
//
//   picture-match GOT.png WANT.png
//
// Prints how many pixels differ and by how much; exit status 0 when none does, 1 when some
// do or the sizes differ, 2 when a picture cannot be read or the command line is wrong.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "picture_difference.h"
#include "platform/command_line.h"
#include "platform/media/png.h"

int main(int argc, char** argv) {
  const platform::CommandLine line{"picture-match", "GOT.png WANT.png", {}, "", true};
  std::vector<std::string> pictures;
  if (const std::optional<int> end = platform::ReadArguments(line, argc, argv, &pictures))
    return *end;
  if (pictures.size() != 2) return platform::Refuse(line, "wants two pictures");
  platform::soft::Frame got, want;
  std::string error;
  for (auto [path, frame] :
       {std::pair{pictures[0].c_str(), &got}, std::pair{pictures[1].c_str(), &want}}) {
    if (!platform::media::ReadPng(path, *frame, error)) {
      std::cerr << "picture-match: " << error << '\n';
      return platform::kExitUsage;
    }
  }
  if (got.width != want.width || got.height != want.height) {
    std::cout << pictures[0] << " is " << got.width << " x " << got.height << ", " << pictures[1]
              << " is " << want.width << " x " << want.height << '\n';
    return platform::kExitFailed;
  }
  long differing = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != want.pixels[i];
  const testing_pictures::Difference difference = testing_pictures::Compare(got, want);
  std::cout << differing << " of " << got.pixels.size() << " pixels differ (mean "
            << difference.mean << ", " << difference.large << " by more than 48 steps): "
            << (differing == 0 ? "the same picture" : "another picture") << '\n';
  return differing == 0 ? platform::kExitDone : platform::kExitFailed;
}
