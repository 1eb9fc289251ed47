// bitmap_fuzz.cpp -- libFuzzer target: any bytes through the bitmap decoder. A refusal is a
// right answer; a crash, a sanitizer report or a huge allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/media/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const platform::media::Image image =
        platform::media::DecodeBitmap("fuzz.bmp", std::vector<std::uint8_t>(data, data + size));
    if (image.argb.size() != static_cast<std::size_t>(image.width) * image.height) __builtin_trap();
  } catch (const platform::FailureStatus&) {
  }
  return 0;
}
