/*
 * Arithmetic and conversions that throw OverflowError instead of wrapping or leaving the target's
 * range. Integer sums are formed in 64 bits and narrowed, doubles are rounded before their range
 * is tested, and floats are checked after the conversion.
 */
#include "platform/checked.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/errors.h"

namespace platform::checked {
namespace {

template <class Int>
Int RoundToInt(double value, const char* type_name) {
  // nearbyint rounds in the current mode, which the program never changes: to nearest, ties even.
  const double rounded = std::nearbyint(value);
  // Tested after rounding: for 16 bits 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768
  // and throws. The negated form also sends NaN to the throw, since its comparisons are false.
  if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    throw OverflowError("overflow: " + std::to_string(value) + " does not fit in " + type_name);
  }
  return static_cast<Int>(rounded);
}

std::int32_t Narrow(std::int64_t exact, const char* what) {
  if (exact < std::numeric_limits<std::int32_t>::min() ||
      exact > std::numeric_limits<std::int32_t>::max()) {
    throw OverflowError(std::string("overflow in 32-bit ") + what);
  }
  return static_cast<std::int32_t>(exact);
}

}  // namespace

std::int32_t Add(std::int32_t a, std::int32_t b) {
  return Narrow(static_cast<std::int64_t>(a) + b, "addition");
}

std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return Narrow(static_cast<std::int64_t>(a) - b, "subtraction");
}

std::int16_t ToInt16(double value) {
  return RoundToInt<std::int16_t>(value, "a 16-bit integer");
}

std::int32_t ToInt32(double value) {
  return RoundToInt<std::int32_t>(value, "a 32-bit integer");
}

float ToSingle(double value) {
  const float single = static_cast<float>(value);
  // Only a finite value that became infinite is an overflow; an infinity or NaN passed in comes
  // back as it is.
  if (std::isinf(single) && std::isfinite(value)) {
    throw OverflowError("overflow: " + std::to_string(value) + " does not fit in a Single");
  }
  return single;
}

}  // namespace platform::checked
