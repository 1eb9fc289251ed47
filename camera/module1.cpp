#include "camera/module1.h"

#include "platform/checked.h"
#include "platform/trig.h"

namespace camera {

float SinTable[kTableEntries];
float CosTable[kTableEntries];
std::int32_t TableIndex;
float AngleIndex;

namespace {

// 3.14159265358979 / 180 in Double: the factor the tables were always built with, a few
// units in the last place away from the correctly rounded pi / 180.
constexpr double kDegreesToRadians = 3.14159265358979 / 180.0;

double Radians(std::int32_t index) {
  return static_cast<double>(index) / 4.0 * kDegreesToRadians;
}

int WrappedIndex(float degrees) {
  AngleIndex = platform::checked::ToInt16(degrees * 4.0f);
  // Both bounds are inclusive: 0 and 1440 both stand for the full-circle point.
  while (!(AngleIndex >= 0.0f && AngleIndex <= 1440.0f)) {
    if (AngleIndex > 1440.0f) AngleIndex -= 1440.0f;
    if (AngleIndex < 0.0f) AngleIndex += 1440.0f;
  }
  return platform::checked::ToInt32(AngleIndex);
}

}  // namespace

void BuildTrigTables() {
  for (TableIndex = 0; TableIndex <= 1440; ++TableIndex) {
    const platform::SineCosine value = platform::SinCos(Radians(TableIndex));
    SinTable[TableIndex] = static_cast<float>(value.sine);
    CosTable[TableIndex] = static_cast<float>(value.cosine);
  }
}

float SinDeg(float degrees) {
  return SinTable[WrappedIndex(degrees)];
}

float CosDeg(float degrees) {
  return CosTable[WrappedIndex(degrees)];
}

}  // namespace camera
