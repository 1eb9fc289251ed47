/*
 * Reads a whole file into memory, or throws an error that names the file and the reason. Failures
 * in ReadMediaFile go through RefuseMedia, which never returns, so each step can rely on the
 * checks before it.
 */
#include "platform/sdl/media_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/errors.h"

namespace platform::sdl {

void RefuseMedia(const char* kind, const std::string& path, const std::string& why) {
  throw FailureStatus(E_FAIL, std::string("cannot load ") + kind + " " + path + ": " + why);
}

std::vector<std::uint8_t> ReadMediaFile(const char* kind, const std::string& path, long max_bytes) {
  // The owner closes the file on a refusal's throw as well.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) RefuseMedia(kind, path, std::strerror(errno));
  if (std::fseek(file.get(), 0, SEEK_END) != 0) RefuseMedia(kind, path, "cannot seek in the file");
  const long size = std::ftell(file.get());
  if (size < 0) RefuseMedia(kind, path, "not a regular file");
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > max_bytes) {
    RefuseMedia(kind, path, "file of " + std::to_string(size) + " bytes is too large");
  }
  std::rewind(file.get());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    RefuseMedia(kind, path, std::string("read error: ") + std::strerror(errno));
  }
  return bytes;
}

}  // namespace platform::sdl
