#include "platform/trig.h"

#include <cmath>

namespace platform {
namespace {

// pi / 2 in three parts, the first two of 33 bits, so that a quadrant count times them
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

// The coefficients of tan(x) = x + T0 x^3 + T1 x^5 + ... and the order in which Tangent sums
// its terms follow fdlibm's float tangent kernel (k_tanf.c), which carries this notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted,
//   provided that this notice is preserved.
constexpr float kTangentTerms[] = {
    3.3333334327e-01f, 1.3333334029e-01f,  5.3968254477e-02f, 2.1869488060e-02f, 8.8632395491e-03f,
    3.5920790397e-03f, 1.4562094584e-03f,  5.8804126456e-04f, 2.4646313977e-04f, 7.8179444245e-05f,
    7.1407252108e-05f, -1.8558637748e-05f, 2.5907305826e-05f};

}  // namespace

float Tangent(float x) {
  const float magnitude = std::fabs(x);
  if (!(magnitude < 0.6744f)) {
    const SineCosine value = SinCos(x);
    return static_cast<float>(value.sine / value.cosine);
  }
  const float* t = kTangentTerms;
  // Odd and even powers of x^4 apart, in the order glibc sums them.
  const float z = x * x, w = z * z;
  const float odd = t[1] + w * (t[3] + w * (t[5] + w * (t[7] + w * (t[9] + w * t[11]))));
  const float even = z * (t[2] + w * (t[4] + w * (t[6] + w * (t[8] + w * (t[10] + w * t[12])))));
  const float cube = z * x;
  float rest = z * (cube * (odd + even));
  rest += t[0] * cube;
  return x + rest;
}

SineCosine SinCos(double x) {
  const int quadrant = static_cast<int>(std::nearbyint(x / (kHalfPi1 + kHalfPi2)));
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

}  // namespace platform
