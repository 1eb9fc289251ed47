// printable.h -- what a user typed or named (a value, a file's name, a line), made safe to
// quote in a message: a terminal never receives a control byte from it to act on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 sequence that `text` starts with, or 0 when it starts
// with none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
inline std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(i);
    if (next < (i == 1 ? low : 0x80u) || next > (i == 1 ? high : 0xBFu)) return 0;
  }
  return length;
}

// `text` as a message shows it: \t, \n and \r for those, \xHH for every other control byte,
// DEL, the bytes of a C1 control (U+0080 to U+009F, which some terminals obey) and a byte
// that is not well-formed UTF-8. Printable UTF-8 stays as it is, and so does a backslash,
// which Windows paths are full of.
inline std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text[i++];
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : Utf8SequenceLength(text.substr(i));
    const bool c1 = byte == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length != 0 && !c1) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
    ++i;  // a C1 control's second byte is a stray continuation byte: escaped in turn
  }
  return shown;
}

}  // namespace platform
