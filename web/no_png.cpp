// no_png.cpp -- the PNG functions in a browser, where the program links no libpng: no picture
// is written or read (the window has no icon, F12 saves nothing).
#include "platform/media/png.h"

namespace platform::media {

std::string WritePng(const Frame&, const std::string& path) {
  return path + ": PNG pictures are not written in a browser";
}

bool ReadPng(const std::string& path, Frame&, std::string& error) {
  error = path + ": PNG pictures are not read in a browser";
  return false;
}

}  // namespace platform::media
