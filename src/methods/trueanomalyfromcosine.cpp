#include <cmath>

#include "constants.hpp"
#include "methods/contract.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// trueAnomalyFromCosine - true anomaly from its cosine, for the fitted orbits
// of methods A and H.
//
// Given and returned: c  cosine of the true anomaly; clamped into [-1, 1] in
//                        place when it lies within 1e-9 beyond
// Returned: v  true anomaly [radians, 0..pi]
//           false when |c| > 1.000000001: the arc is abandoned, v unset.
// Notes:
//  1. |c| < 1e-9 gives v = pi/2 exactly.
//  2. c = 1 gives 0, c = -1 gives pi; otherwise v is the half-circle angle
//     of sine sqrt(1 - c^2) and cosine c: atan(sqrt(1 - c^2)/c), plus pi
//     when that arc tangent is negative.
bool trueAnomalyFromCosine(double& c, double& v) {
  const double PI = pi();
  if (std::fabs(c) < 1e-9) {
    v = PI / 2.0;
    return true;
  }
  if (std::fabs(c) > 1.000000001) return false;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  if (c == 1.0) {
    v = 0.0;
  } else if (c == -1.0) {
    v = PI;
  } else {
    v = halfCircleAngle(std::sqrt(1.0 - c * c), c);
  }
  return true;
}

}  // namespace shower
