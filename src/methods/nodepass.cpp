#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "methods/contract.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// NODEPASS - the moment in the year at which the Earth passes a longitude.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           LAMBDA      ecliptic longitude of the node [radians, 0..2pi)
//           resetBeforeFine  start the fine pass with a fresh best difference
// Returned: GEO(1)      Earth's heliocentric longitude at that moment [degrees]
//           GEO(6)      the moment [Julian centuries from J2000.0]
//           EM          Earth's orbit, true anomaly and distance then
// Notes:
//  1. Two passes: one evaluation per 365.25th of the year (about a day) over
//     the whole year, then a hundredth of that step over one step either side
//     of the best time of the first pass. The grid variable grows by repeated
//     addition of the step.
//  2. The difference |lambda - LAMBDA| is not folded: 359.9 degrees is 359.8
//     degrees away from 0.1 degree. The Earth passes every longitude in a
//     year, so the crossing is still found.
//  3. A later evaluation wins a tie (d <= best).
//  4. The fine pass may reach up to one coarse step outside the year.
void NODEPASS(double TBEG, double TEND, double LAMBDA, bool resetBeforeFine, Geo& GEO,
              EarthAtMax& EM) {
  const double PI = pi();
  const double TWOPI = 2.0 * PI;
  const double S0 = (TEND - TBEG) / 365.25;

  double best = 4.0 * PI;
  double start = TBEG;
  double end = TEND;
  double step = S0;
  double X, Y, Z;
  Elem ELEM;
  double eE = 0.0;
  double vE = 0.0;
  for (;;) {
    const int n = GRIDCOUNT(start, end, step);
    double T = start;
    for (int k = 0; k < n; ++k) {
      EARTHORB(T, X, Y, Z, ELEM);
      double lambda = ELEM[elem::V] + ELEM[elem::PERI];
      if (lambda >= TWOPI) lambda = lambda - TWOPI;
      const double d = std::fabs(lambda - LAMBDA);
      if (d <= best) {
        EM.EARTH[earth::A] = ELEM[elem::A];
        EM.EARTH[earth::E] = ELEM[elem::E];
        EM.EARTH[earth::PERI] = ELEM[elem::PERI] - ELEM[elem::NODE];
        EM.EARTH[earth::NODE] = ELEM[elem::NODE];
        EM.EARTH[earth::INCL] = ELEM[elem::INCL];
        EM.VEARTH = ELEM[elem::V];
        eE = ELEM[elem::E];
        vE = ELEM[elem::V];
        GEO[geo::L] = lambda * 180.0 / PI;
        GEO[geo::TMAX] = T;
        best = d;
      }
      T = T + step;
    }
    if (step >= S0 / 2.0) {
      start = GEO[geo::TMAX] - step;
      end = GEO[geo::TMAX] + step;
      step = 0.01 * step;
      if (resetBeforeFine) best = 4.0 * PI;
    } else {
      break;
    }
  }
  if (EM.EARTH[earth::PERI] < 0.0) EM.EARTH[earth::PERI] = EM.EARTH[earth::PERI] + TWOPI;
  EM.R = EM.EARTH[earth::A] * (1.0 - eE * eE) / (1.0 + eE * std::cos(vE));
}

}  // namespace shower
