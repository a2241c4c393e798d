#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "methods/contract.hpp"
#include "orbit/earthyear.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

namespace shower {

// nodePassage - the moment in the year at which the Earth passes a longitude.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           LAMBDA      ecliptic longitude of the node [radians, 0..2pi)
//           resetBeforeFine  start the fine pass with a fresh best difference
//           year        the Earth along this year's grids, or none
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
//  5. With year, the longitudes come from the grids kept there, which hold
//     exactly what this routine would compute; the results are the same. The
//     Earth's orbit is formed once, at the time kept.
//  6. When no evaluation is recorded (a longitude that is not a number), GEO
//     and EM keep what they held and R is the semi-major axis held in EM.
void nodePassage(double TBEG, double TEND, double LAMBDA, bool resetBeforeFine, Geo& GEO,
                 EarthAtMax& EM, const EarthGrids& year) {
  const double PI = pi();
  const double S0 = (TEND - TBEG) / 365.25;
  const bool cached = year.covers(TBEG, TEND);

  double best = 4.0 * PI;
  EarthSample kept{};
  bool recorded = false;
  int bestCoarse = -1;  // index of the recorded point within the coarse grid

  // One evaluation: keep its time and longitude when it is at least as near
  // as the best.
  auto consider = [&](const EarthSample& s) {
    const double d = std::fabs(s.lambda - LAMBDA);
    if (d <= best) {
      kept = s;
      recorded = true;
      GEO[geo::L] = s.lambda * 180.0 / PI;
      GEO[geo::TMAX] = s.T;
      best = d;
      return true;
    }
    return false;
  };
  auto pass = [&](const EarthSample* grid, int n, double start, double end, double step,
                  bool coarse) {
    if (grid != nullptr) {
      for (int k = 0; k < n; ++k) {
        if (consider(grid[k]) && coarse) bestCoarse = k;
      }
      return;
    }
    const int count = gridCount(start, end, step);
    EarthSample s;
    double T = start;
    for (int k = 0; k < count; ++k) {
      EarthYearCache::sample(T, s);
      if (consider(s) && coarse) bestCoarse = k;
      T = T + step;
    }
  };

  int n = 0;
  const EarthSample* grid = cached ? year.coarse(n) : nullptr;
  double step = S0;
  pass(grid, n, TBEG, TEND, step, true);
  if (step >= S0 / 2.0) {
    const double start = GEO[geo::TMAX] - step;
    const double end = GEO[geo::TMAX] + step;
    grid = nullptr;
    if (cached && bestCoarse >= 0 && recorded) grid = year.fine(bestCoarse, n);
    step = 0.01 * step;
    if (resetBeforeFine) best = 4.0 * PI;
    pass(grid, n, start, end, step, false);
  }

  // The Earth's orbit at the time kept, from the same pure evaluation that gave
  // its longitude.
  double eE = 0.0;
  double vE = 0.0;
  if (recorded) {
    double X, Y, Z;
    Elem ELEM;
    EARTHORB(kept.T, X, Y, Z, ELEM);
    earthState(ELEM, EM.EARTH, EM.VEARTH);
    eE = ELEM[elem::E];
    vE = ELEM[elem::V];
  }
  EM.R = ellipseRadius(EM.EARTH[earth::A], eE, vE);
}

}  // namespace shower
