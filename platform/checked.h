// checked.h -- the program's number rules: 32-bit integer arithmetic that raises
// on overflow, conversions that round to nearest (ties to even) and raise outside their range.
#pragma once

#include <cstdint>

namespace platform::checked {

std::int32_t Add(std::int32_t a, std::int32_t b);
std::int32_t Sub(std::int32_t a, std::int32_t b);
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);
// Double to Single, raising when a finite value does not fit in a float.
float ToSingle(double value);

}  // namespace platform::checked
