// What every platform's media reading shares: one form of refusal.
#include "platform/errors.h"
#include "platform/media/media_file.h"
#include "platform/printable.h"

namespace platform::media {

void RefuseMedia(const char* kind, const std::string& path, const std::string& why) {
  throw FailureStatus(E_FAIL,
                      std::string("cannot load ") + kind + " " + Printable(path) + ": " + why);
}

}  // namespace platform::media
