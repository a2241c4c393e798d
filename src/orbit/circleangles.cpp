#include <cmath>

#include "constants.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// fullCircleAngle - full-circle angle from its sine-like and cosine-like
// components.
//
// Given:   S  sine-like component (any scale)
//          C  cosine-like component (same scale as S)
// Returned: the angle [radians], 0 <= angle < 2pi.
// Notes:
//  1. The near-zero test on C comes first and decides alone: |C| < 1e-12 gives
//     pi/2 for S >= 0 and 3pi/2 for S < 0.
//  2. Otherwise, with x = |atan(S/C)|: S >= 0, C >= 0 gives x; S >= 0, C < 0
//     gives pi - x; S < 0, C < 0 gives pi + x; S < 0, C >= 0 gives 2pi - x.
//     A zero S counts as non-negative.
double fullCircleAngle(double S, double C) {
  const double PI = pi();
  if (std::fabs(C) < 1e-12) {
    if (S >= 0.0) return PI / 2.0;
    return 3.0 * PI / 2.0;
  }
  const double x = std::fabs(std::atan(S / C));
  if (S >= 0.0) {
    if (C >= 0.0) return x;
    return PI - x;
  }
  if (C < 0.0) return PI + x;
  return 2.0 * PI - x;
}

// halfCircleAngle - half-circle angle from its sine-like and cosine-like
// components: an inclination, the angle HFI between the reversed velocity and
// the radius vector, a true anomaly from its cosine.
//
// Given:   S  sine-like component (any scale; S >= 0 for an angle of 0..pi)
//          C  cosine-like component (same scale as S)
// Returned: the angle [radians], 0 <= angle <= pi for S >= 0.
// Notes:
//  1. |C| < 1e-12 gives pi/2 whatever S is.
//  2. Otherwise x = atan(S/C), plus pi when x is negative. A zero S with a
//     negative C gives an x of -0, which is not negative: the angle is then
//     0 (as -0), not pi. A negative S with a positive C gives pi - |x|.
double halfCircleAngle(double S, double C) {
  const double PI = pi();
  if (std::fabs(C) < 1e-12) return PI / 2.0;
  const double x = std::atan(S / C);
  if (x < 0.0) return x + PI;
  return x;
}

}  // namespace shower
