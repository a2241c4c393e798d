#include "approach/approach.hpp"
#include "constants.hpp"
#include "methods/methods.hpp"
#include "run/run.hpp"

namespace shower {

// COMPUTE - the computation run.
//
// Given:    TBEG, TEND  the year of investigation [Julian centuries from J2000.0]
//           EB          the parent orbit
//           shared      the Earth along this year's grids, complete and
//                       shared read-only with other threads, or null
// Returned: t           approach records, per-method tables, best methods,
//                       the consistency stops
// Notes:
//  1. The methods are called in the fixed order Q, B, W, A, H, P with the same
//     output arrays; after each call every element is copied, leftovers of an
//     arc that is not applicable included.
//  2. Method P takes the approach records in place of the year bounds.
//  3. The Earth's positions along the year's search grids are evaluated once
//     and shared by the methods' searches (the results are the same). They
//     come either from the shared complete year, which the searches can only
//     read (EarthYear has nothing but const accessors over const storage),
//     or from the run's own cache t.YEAR, which only this thread touches and
//     which the searches fill as they first need a grid.
//  4. A failed consistency test ends only the method in which it happens:
//     both of its arcs count as not applicable, the failure is kept in STOP,
//     and the following methods run as usual, on what the failed method left
//     in the shared outputs. The dialogue shows the first failure and stops,
//     exactly as when the first failure ended the run.
namespace {

void computeOn(double TBEG, double TEND, const Orbit& EB, Tables& t, const EarthGrids& Y);

}  // namespace

void COMPUTE(double TBEG, double TEND, const Orbit& EB, Tables& t, const EarthYear* shared) {
  if (shared != nullptr && shared->covers(TBEG, TEND)) {
    computeOn(TBEG, TEND, EB, t, EarthGrids(*shared));
  } else {
    t.YEAR.reset(TBEG, TEND);
    computeOn(TBEG, TEND, EB, t, EarthGrids(t.YEAR));
  }
}

void COMPUTE(double TBEG, double TEND, const Orbit& EB, Tables& t, const EarthYearOnDemand& shared) {
  if (shared.covers(TBEG, TEND)) {
    computeOn(TBEG, TEND, EB, t, EarthGrids(shared));
  } else {
    COMPUTE(TBEG, TEND, EB, t, nullptr);
  }
}

namespace {

void computeOn(double TBEG, double TEND, const Orbit& EB, Tables& t, const EarthGrids& Y) {
  APPROACH(TBEG, TEND, EB, t.APPPOS, t.APPPRE, Y);
  for (int m = 0; m < NMETHODS; ++m) {
    t.STOP[m].reset();
    try {
      switch (m) {
        case 0: QMETH(TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE, Y); break;
        case 1: BMETH(TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE, Y); break;
        case 2: WMETH(TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE, Y); break;
        case 3: AMETH(TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE, Y); break;
        case 4: HMETH(TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE, Y); break;
        default:
          PMETH(t.APPPOS, t.APPPRE, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE);
          break;
      }
    } catch (const ConsistencyFailure& failure) {
      t.STOP[m] = failure;
    }
    t.TGEOPOS[m] = t.GEOPOS;
    t.TGEOPRE[m] = t.GEOPRE;
    t.TORBPOS[m] = t.ORBPOS;
    t.TORBPRE[m] = t.ORBPRE;
    t.TDPOS[m] = t.STOP[m] ? NOT_APPLICABLE : t.DPOS;
    t.TDPRE[m] = t.STOP[m] ? NOT_APPLICABLE : t.DPRE;
  }
  BESTMETHOD(t.TDPOS, t.IBPOS, t.DBPOS);
  BESTMETHOD(t.TDPRE, t.IBPRE, t.DBPRE);
}

}  // namespace

// BESTMETHOD - the best method of one arc.
//
// Given:    TD  the D of each method, Q to P
// Returned: IB  the method number 1..6 of the smallest D; the earlier method
//               wins a tie (strict comparison)
//           DB  that D
// Notes:
//  1. Not-applicable values take part like any other: with no applicable
//     method IB stays 1 unless a later method stored a smaller value.
void BESTMETHOD(const std::array<double, NMETHODS>& TD, int& IB, double& DB) {
  DB = TD[0];
  IB = 1;
  for (int m = 2; m <= NMETHODS; ++m) {
    if (TD[m - 1] < DB) {
      IB = m;
      DB = TD[m - 1];
    }
  }
}

// NOMETHOD - true when no method applies to either arc: both best D are
// 99.999 or more.
bool NOMETHOD(const Tables& t) {
  return t.DBPOS >= NOT_APPLICABLE_MIN && t.DBPRE >= NOT_APPLICABLE_MIN;
}

int firstStoppedMethod(const Tables& t) {
  for (int m = 0; m < NMETHODS; ++m) {
    if (t.STOP[m]) return m;
  }
  return -1;
}

}  // namespace shower
