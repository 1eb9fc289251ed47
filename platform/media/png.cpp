// png.cpp -- frames written and read as PNG pictures, through libpng (a page, without libpng,
// has web/no_png.cpp in its place).
#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/media/colour.h"
#include "platform/media/png.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace platform::media {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The reason goes back to the caller in the returned text; libpng's own print is not wanted.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The picture into `file_path`, the messages naming `path`.
std::string WriteWholePng(const Frame& frame, const std::string& file_path,
                          const std::string& path) {
  File file(OpenFile(file_path, "wb"));
  if (!file) return path + ": " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return path + ": out of memory";
  }
  std::vector<png_byte> row(static_cast<std::size_t>(frame.width) * 3);
  errno = 0;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return path + ": could not write the picture" +
           (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
  }
  png_init_io(png, file.get());
  png_set_compression_level(png, 3);  // pictures of a walk are many; a little larger is fine
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t argb = Rgb565ToArgb(frame.At(x, y));
      row[x * 3 + 0] = static_cast<png_byte>(argb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(argb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(argb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // What is still buffered is written here: a full disk may be found only now.
  if (std::fclose(file.release()) != 0) return path + ": " + std::strerror(errno);
  return {};
}

// Puts `from` in the place of `to` in one step, replacing what is there.
std::string ReplaceWith(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExW(FilePath(from).c_str(), FilePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return {};
  }
  return to + ": " + std::system_category().message(static_cast<int>(GetLastError()));
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return to + ": " + std::strerror(errno);
#endif
}

}  // namespace

// Into a new file beside the picture, renamed over it once whole: a full disk or a crash in
// the middle leaves the picture that was there, or none, never a part of one.
std::string WritePng(const Frame& frame, const std::string& path) {
  static std::atomic<unsigned> serial{0};
#if defined(_WIN32)
  const int process = _getpid();
#else
  const int process = getpid();
#endif
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = path + ".partial-" + std::to_string(process) + "-" + std::to_string(serial++);
    if (CreateNewFile(temporary)) break;
    if (errno != EEXIST || attempt == 100) return path + ": " + std::strerror(errno);
  }
  std::string error = WriteWholePng(frame, temporary, path);
  if (error.empty()) error = ReplaceWith(temporary, path);
  if (!error.empty()) {
    std::error_code ignored;
    std::filesystem::remove(FilePath(temporary), ignored);
  }
  return error;
}

// Read whole by the one reader, so that a UTF-8 name is found on Windows too and a FIFO in the
// picture's place is refused rather than waited on.
bool ReadPng(const std::string& path, Frame& frame, std::string& error) {
  const FileRead file = ReadWholeFile(path, kMaxPngFileBytes);
  if (!file.ok()) {
    error = file.error;
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size())) {
    error = Printable(path) + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  if (image.width > 8192 || image.height > 8192) {
    png_image_free(&image);
    error = Printable(path) + ": picture too large";
    return false;
  }
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = Printable(path) + ": " + image.message;
    return false;
  }
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = ArgbTo565(std::uint32_t{rgb[i * 3]} << 16 |
                                std::uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2]);
  }
  return true;
}

}  // namespace platform::media
