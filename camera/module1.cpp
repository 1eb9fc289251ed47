#include "camera/module1.h"

#include "platform/checked.h"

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

// Sine and cosine of our own, in plain double arithmetic, so that every target and C library
// fills the same tables (Windows' cosine of 90 degrees is another tiny number than glibc's,
// and the walk goes elsewhere). They give glibc's values of all 2,882 entries once rounded to
// float. pi / 2 in three parts, the first two of 33 bits, so that a quadrant count times them
// is exact and the reduced angle keeps its precision next to the quadrant angles.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;

// Taylor series for |r| <= pi / 4, summed from the smallest term.
double SinSeries(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int n = 25; n >= 3; n -= 2) sum = -(sum + 1.0) * r2 / ((n - 1) * n);
  return r + r * sum;
}

double CosSeries(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int n = 24; n >= 2; n -= 2) sum = -(sum + 1.0) * r2 / ((n - 1) * n);
  return 1.0 + sum;
}

struct SineCosine {
  double sine, cosine;
};

// For 0 <= x <= 2 pi: reduced to the nearest quadrant angle, then turned by symmetry.
SineCosine SinCos(double x) {
  const int quadrant = static_cast<int>(x / (kHalfPi1 + kHalfPi2) + 0.5);
  const double q = quadrant;
  const double r = ((x - q * kHalfPi1) - q * kHalfPi2) - q * kHalfPi3;
  const double s = SinSeries(r), c = CosSeries(r);
  switch (quadrant & 3) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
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
    const SineCosine value = SinCos(Radians(TableIndex));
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
