#include <cmath>

#include "constants.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// DCRIT - D-discriminant between two orbits.
//
// Given:    O1, O2  the two orbits: 1 q [AU], 2 e, 3 argument of perihelion,
//                   4 longitude of the ascending node, 5 inclination
//                   [degrees]; further elements are not read
// Returned: D       the D-discriminant: sqrt of the sum of the squares of
//                   the differences of q and e, of (2 sin(I/2))^2 with I the
//                   mutual inclination of the two planes, and of
//                   ((e1 + e2) sin(PI/2))^2 with PI the angle between the
//                   perihelion directions counted from the mutual node
// Notes:
//  1. Below about 0.1 the orbits are close (a good prediction), above about
//     0.5 unrelated. The value does not depend on the order of O1 and O2.
//  2. The angle differences are not reduced. When the nodes are more than
//     180 degrees apart the correction from the nodes to the mutual node
//     changes sign (factor -2 instead of 2).
//  3. DAI = (2 sin(I/2))^2 lies in 0..4. Rounding can carry it just past 4
//     for perpendicular planes with nodes 180 degrees apart: any value from
//     3.9999999 up to (not including) 4.0000001 is set to 3.9999999, so that
//     sec(I/2) stays finite. A DAI of 4.0000001 or more throws
//     ConsistencyFailure with its message record and the value of DAI.
//  4. ARGS, the sine of half the node correction, cannot exceed 1 in
//     magnitude for real orbits; 1.0000001 or more throws
//     ConsistencyFailure. A magnitude from 1 up to that gives a correction of
//     exactly +-pi.
// Reference:
//     Southworth, R. B. & Hawkins, G. S. 1963, Statistics of meteor streams,
//     Smithsonian Contributions to Astrophysics 7, 261: the D-criterion of
//     orbital similarity, D^2 = (q1 - q2)^2 + (e1 - e2)^2 + (2 sin(I/2))^2
//     + ((e1 + e2) sin(PI/2))^2, PI the difference of the arguments of
//     perihelion corrected by 2 arcsin(ARGS) for the mutual node.
void DCRIT(const Orbit& O1, const Orbit& O2, double& D) {
  const double PI = pi();
  const double r = degree();

  const double dQ = O1[orb::Q] - O2[orb::Q];
  const double dE = O1[orb::E] - O2[orb::E];
  const double dW = (O1[orb::PERI] - O2[orb::PERI]) * r;
  const double dN = (O1[orb::NODE] - O2[orb::NODE]) * r;
  const double dI = (O1[orb::INCL] - O2[orb::INCL]) * r;

  const double s1 = std::sin(O1[orb::INCL] * r);
  const double s2 = std::sin(O2[orb::INCL] * r);
  const double a = std::sin(dI / 2.0);
  const double b = std::sin(dN / 2.0);

  double DAI = 4.0 * s1 * s2 * (b * b) + 4.0 * (a * a);
  if (DAI >= 3.9999999 && DAI < 4.0000001) DAI = 3.9999999;
  if (DAI >= 4.0) {
    throw ConsistencyFailure("  ERROR IN SUBROUTINE `DCRIT` (QUANTITY DAI.GE.4).", DAI);
  }

  const double S = 1.0 / std::sqrt(1.0 - DAI / 4.0);
  const double ARGS = std::cos((O1[orb::INCL] + O2[orb::INCL]) * r / 2.0) * b * S;
  const double sigma = ARGS >= 0.0 ? 1.0 : -1.0;
  double k = 2.0;
  if (std::fabs(dN) > PI) k = -2.0;
  if (std::fabs(ARGS) >= 1.0000001) {
    throw ConsistencyFailure("  ERROR IN SUBROUTINE `DCRIT` (ABS(ARGS).GT.1).");
  }

  double PIANG;
  if (std::fabs(ARGS) >= 1.0) {
    PIANG = sigma * k * PI / 2.0 + dW;
  } else {
    PIANG = k * std::atan(ARGS / std::sqrt(1.0 - ARGS * ARGS)) + dW;
  }

  const double ee = O1[orb::E] + O2[orb::E];
  const double sp = std::sin(PIANG / 2.0);
  D = std::sqrt(ee * ee * (sp * sp) + dQ * dQ + dE * dE + DAI);
}

}  // namespace shower
