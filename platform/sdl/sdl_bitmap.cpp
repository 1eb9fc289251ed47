// sdl_bitmap.cpp -- SDL_LoadBMP allocates whatever the header claims, so the header is read and
// checked against the file first; only a file that can hold what it claims reaches SDL.
#include "platform/sdl/sdl_bitmap.h"

#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "platform/sdl/media_file.h"

namespace platform::sdl {
namespace {

// 512 MiB is twice the 256 MiB of pixels in an uncompressed 8192 x 8192 bitmap at 32 bits per
// pixel, and a size up to it still fits the int that LoadBitmapFile casts it to.
constexpr long kMaxFileBytes = 512L << 20;

// CheckHeader relies on this never returning: each check there takes the earlier ones as passed.
[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  RefuseMedia("bitmap", path, why);
}

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return LittleEndian16(b, at);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return LittleEndian32(b, at);
}

// Works in file order, so that a field is read only once the size is known to cover it. It decodes
// nothing; it only proves that the header, palette and uncompressed pixels fit in the bytes at
// hand.
void CheckHeader(const std::string& path, const std::vector<std::uint8_t>& b) {
  const std::size_t size = b.size();
  // 18 bytes are the 14-byte file header plus the 4-byte size that opens the header after it.
  if (size < 18) Refuse(path, "truncated: the file is too short to hold a bitmap header");
  if (b[0] != 'B' || b[1] != 'M') Refuse(path, "not a BMP file (no \"BM\" signature)");
  const std::uint32_t pixel_offset = U32(b, 10);
  const std::uint32_t header_size = U32(b, 14);
  // Accepting only these sizes also keeps the sum below from wrapping: 0xFFFFFFF8 + 14 would come
  // out as 6 in 32 bits and pass as short enough.
  switch (header_size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      Refuse(path, "malformed: unknown header size " + std::to_string(header_size));
  }
  if (14u + header_size > size) Refuse(path, "truncated inside its header");

  // 64 bits wide, so that negating the lowest 32-bit height, -2147483648, cannot overflow.
  std::int64_t width, height;
  std::uint32_t bpp, compression = 0, colours_used = 0;
  // The 12-byte header has unsigned 16-bit sides and no compression field, so compression stays 0
  // and the height is never negative.
  if (header_size == 12) {
    width = U16(b, 18);
    height = U16(b, 20);
    bpp = U16(b, 24);
  } else {
    width = static_cast<std::int32_t>(U32(b, 18));
    // The cast brings back the sign: a negative height marks rows stored from the top down.
    height = static_cast<std::int32_t>(U32(b, 22));
    bpp = U16(b, 28);
    compression = U32(b, 30);
    colours_used = U32(b, 46);
  }
  const std::int64_t rows = height < 0 ? -height : height;
  if (width <= 0 || rows == 0) Refuse(path, "malformed: width or height is zero or negative");
  if (width > kMaxBitmapSide || rows > kMaxBitmapSide) {
    Refuse(path, "dimensions " + std::to_string(width) + " x " + std::to_string(rows) +
                     " exceed the limit of 8192 x 8192");
  }
  switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Refuse(path, "malformed: " + std::to_string(bpp) + " bits per pixel");
  }
  // 1 and 2 are the run-length encodings, for 8 and 4 bits per pixel; 3 means colour masks, for 16
  // or 32.
  const bool rle = compression == 1 || compression == 2;
  if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      (compression == 3 && bpp != 16 && bpp != 32)) {
    Refuse(path, "unsupported compression " + std::to_string(compression) + " at " +
                     std::to_string(bpp) + " bits per pixel");
  }
  if (rle && height < 0) Refuse(path, "malformed: a compressed bitmap cannot be top-down");
  if (bpp <= 8) {
    const std::uint32_t most = 1u << bpp;
    if (colours_used > most)
      Refuse(path, "malformed: palette of " + std::to_string(colours_used) + " colours");
    // Zero colours used means a full palette: at 8 bits with a 40-byte header, 256 entries of 4
    // bytes end at 14 + 40 + 1024 = 1078.
    const std::uint64_t entries = colours_used == 0 ? most : colours_used;
    const std::uint64_t palette_end = 14u + header_size + entries * (header_size == 12 ? 3 : 4);
    if (palette_end > size) Refuse(path, "truncated inside its palette");
  }
  if (pixel_offset > size) Refuse(path, "truncated: pixel data starts beyond the end of the file");
  // The length of run-length data does not follow from the dimensions, so it is left to SDL's
  // decoder.
  if (!rle) {
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(rows);
    if (pixel_offset + needed > size) {
      Refuse(path, "truncated: " + std::to_string(width) + " x " + std::to_string(rows) +
                       " pixels need " + std::to_string(needed) +
                       " bytes of data, the file holds " + std::to_string(size - pixel_offset));
    }
  }
}

}  // namespace

Image LoadBitmapFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadMediaFile("bitmap", path, kMaxFileBytes);
  CheckHeader(path, bytes);
  // The stream borrows `bytes` without copying, so the vector must outlive the decoding; the 1
  // passed to SDL_LoadBMP_RW closes the stream even when decoding fails.
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr) Refuse(path, SDL_GetError());
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> decoded(SDL_LoadBMP_RW(stream, 1),
                                                               SDL_FreeSurface);
  if (!decoded) Refuse(path, std::string("malformed: ") + SDL_GetError());
  // ARGB8888 is a packed format, so each pixel is a native 32-bit 0xAARRGGBB and can be copied
  // straight into Image::argb.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> argb(
      SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
  if (!argb) Refuse(path, std::string("cannot convert: ") + SDL_GetError());

  Image image;
  image.width = argb->w;
  image.height = argb->h;
  image.argb.resize(static_cast<std::size_t>(image.width) * image.height);
  if (SDL_LockSurface(argb.get()) != 0) Refuse(path, SDL_GetError());
  // Copied row by row, because the surface's pitch may be larger than width * 4 while Image has no
  // padding.
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(
        image.argb.data() + static_cast<std::size_t>(y) * image.width,
        static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
        static_cast<std::size_t>(image.width) * 4);
  }
  SDL_UnlockSurface(argb.get());
  return image;
}

}  // namespace platform::sdl
