#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "methods/contract.hpp"
#include "orbit/earthyear.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// firstScan - first Earth distance of the year that the parent's conic reaches
// (methods A and H).
//
// Given:    TBEG, TEND  the year of investigation [Julian centuries from J2000.0]
//           q, e        perihelion distance [AU] and eccentricity of the parent
// Returned: r           Earth's heliocentric distance [AU] at the first time
//                       found (or at the last time tried)
//           c           ((1 + e) q / r - 1)/e, the cosine of the true anomaly
//                       at which the parent's conic reaches r
//           true when a time with |c| <= 1 was found.
// Notes:
//  1. T runs from TBEG in steps of half a 365.25th of the year, by the grid
//     rule (at most 731 values), with repeated addition.
//  2. With year, the Earth's distances come from the grid kept there (the
//     same values); methods A and H then share one scan.
bool firstScan(double TBEG, double TEND, double q, double e, double& r, double& c,
               const EarthGrids& year) {
  const double S0 = (TEND - TBEG) / 365.25;
  const double step = S0 / 2.0;
  const int n = gridCount(TBEG, TEND, step);
  const bool cached = year.covers(TBEG, TEND) && year.scanCount() == n;
  double X, Y, Z;
  Elem ELEM;
  double T = TBEG;
  for (int k = 0; k < n; ++k) {
    if (cached) {
      r = year.scanDistance(k);
    } else {
      EARTHORB(T, X, Y, Z, ELEM);
      r = ellipseRadius(ELEM[elem::A], ELEM[elem::E], ELEM[elem::V]);
    }
    c = trueAnomalyCosine(q, e, r);
    if (std::fabs(c) <= 1.0) return true;
    T = T + step;
  }
  return false;
}

}  // namespace shower
