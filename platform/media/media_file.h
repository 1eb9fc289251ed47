// media_file.h -- reading a media file whole through platform::ReadWholeFile (only a regular
// file, opened so that nothing can block, within a size cap), refused with a message that
// names the kind of media, the file and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/media/little_endian.h"

namespace platform::media {

// Raises FailureStatus "cannot load <kind> <path>: <why>".
[[noreturn]] void RefuseMedia(const char* kind, const std::string& path, const std::string& why);

// The whole file. Refused when it is missing, unreadable, not a regular file (a directory, a
// FIFO, a device) or larger than `max_bytes`.
std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path,
                                        std::size_t max_bytes);

// What `load` returns; an allocation that fails on the way (a file may claim more than there
// is memory for) is refused, naming the file, instead of escaping as std::bad_alloc.
template <class Load>
auto RefuseWhenOutOfMemory(const char* kind, const std::string& path, Load&& load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    RefuseMedia(kind, path, "out of memory while decoding it");
  }
}

}  // namespace platform::media
