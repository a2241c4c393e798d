#include <cmath>

#include "constants.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// hfiComponents - direction of motion on a conic.
//
// Given:    e       eccentricity
//           cv, sv  cosine and sine of the true anomaly
//           message the message record of the self-check below
// Returned: sinHFI, cosHFI  sine and cosine of HFI, the angle in the orbit
//           plane from the direction opposite to the velocity forward to the
//           radius vector: sinHFI = (1 + e cv)/N, cosHFI = -e sv/N with
//           N = sqrt(e^2 + 2e cv + 1), the length of the velocity in units
//           of the circular speed of the semi-latus rectum.
// Notes:
//  1. Self-check: sin^2 + cos^2 differing from 1 by more than 1e-12 throws
//     ConsistencyFailure(message). Values that are not numbers pass it.
//  2. sinHFI is negative only beyond the asymptote of a hyperbola
//     (1 + e cv < 0), where the conic has no real point.
void hfiComponents(double e, double cv, double sv, const char* message, double& sinHFI,
                   double& cosHFI) {
  const double N = std::sqrt(e * e + 2.0 * e * cv + 1.0);
  cosHFI = -e * sv / N;
  sinHFI = (1.0 + e * cv) / N;
  if (std::fabs(sinHFI * sinHFI + cosHFI * cosHFI - 1.0) > 1e-12) {
    throw ConsistencyFailure(message);
  }
}

// visVivaSpeed - heliocentric speed on a conic.
//
// Given:    q  perihelion distance [AU]
//           e  eccentricity
//           r  heliocentric distance [AU]
// Returned: the vis-viva speed k sqrt(2/r - 1/a) [AU/day], with 1/a written
//           (1 - e)/q so that parabolas and hyperbolas need no special case.
//           Not a number where the radicand is negative (r beyond the
//           aphelion of an ellipse, or the far branch of a hyperbola).
double visVivaSpeed(double q, double e, double r) {
  return GAUSS_K * std::sqrt(2.0 / r - (1.0 - e) / q);
}

// planeDirection - unit vector of a direction in an orbit plane.
//
// Given:    w       argument of latitude of the direction [radians], counted
//                   from the ascending node
//           cn, sn  cosine and sine of the longitude of the ascending node
//           ci, si  cosine and sine of the inclination
// Returned: px, py, pz  the unit vector in heliocentric ecliptic coordinates:
//           (cos w cn - sin w ci sn, cos w sn + sin w ci cn, sin w si).
void planeDirection(double w, double cn, double sn, double ci, double si, double& px, double& py,
                    double& pz) {
  const double cw = std::cos(w);
  const double sw = std::sin(w);
  px = cw * cn - sw * ci * sn;
  py = cw * sn + sw * ci * cn;
  pz = sw * si;
}

// velocityInPlane - heliocentric velocity along the direction of motion.
//
// Given:    V       speed [AU/day]
//           w       argument of latitude of the direction opposite to the
//                   motion [radians]: that of the radius vector less HFI
//           cn, sn, ci, si  the orbit plane, as for planeDirection
// Returned: vx, vy, vz  the velocity -V P(w) [AU/day], heliocentric ecliptic
//           coordinates, P(w) the unit vector of planeDirection.
void velocityInPlane(double V, double w, double cn, double sn, double ci, double si, double& vx,
                     double& vy, double& vz) {
  double px, py, pz;
  planeDirection(w, cn, sn, ci, si, px, py, pz);
  vx = -V * px;
  vy = -V * py;
  vz = -V * pz;
}

}  // namespace shower
