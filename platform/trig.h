// trig.h -- sine and cosine of our own, in plain double arithmetic (no C library call), so
// that every target and C library computes the same bits: Windows' cosine of 90 degrees is
// another tiny number than glibc's, and the walk would go elsewhere. Rounded to float they
// give glibc's values of all 2,882 entries of the camera's tables, and the tangent glibc's
// tanf gives of the field of view (another float under Windows' C library).
#pragma once

namespace platform {

struct SineCosine {
  double sine, cosine;
};

// For |x| up to a few turns: reduced to the nearest quadrant angle, then turned by symmetry.
SineCosine SinCos(double x);

// The tangent in float. Up to 0.6744 in magnitude, the odd minimax polynomial of degree 27
// evaluated in float that glibc's tanf evaluates there, bit for bit the same (checked on 13.6
// million floats); beyond, the quotient of SinCos.
float Tangent(float x);

}  // namespace platform
