// What every platform's media reading shares: the one whole-file reader, and one form of
// refusal.
#include "platform/media/media_file.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace platform::media {

void RefuseMedia(const char* kind, const std::string& path, const std::string& why) {
  throw FailureStatus(E_FAIL,
                      std::string("cannot load ") + kind + " " + Printable(path) + ": " + why);
}

std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path,
                                        std::size_t max_bytes) {
  FileRead read = ReadWholeFile(path, max_bytes);
  if (!read.ok()) RefuseMedia(kind, path, read.why);
  return std::move(read.bytes);
}

}  // namespace platform::media
