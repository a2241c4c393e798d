#include "dialogue/run.hpp"

#include "approach/approach.hpp"
#include "constants.hpp"
#include "methods/methods.hpp"

namespace shower {

// COMPUTE - the computation run.
//
// Given:    TBEG, TEND  the year of investigation [Julian centuries from J2000.0]
//           EB          the parent orbit
// Returned: t           approach records, per-method tables, best methods
// Notes:
//  1. The methods are called in the fixed order Q, B, W, A, H, P with the same
//     output arrays; after each call every element is copied, leftovers of an
//     arc that is not applicable included.
//  2. Method P takes the approach records in place of the year bounds.
//  3. The Earth's positions along the year's search grids are evaluated once
//     and shared by the methods' searches (the results are the same).
void COMPUTE(double TBEG, double TEND, const Orbit& EB, Tables& t) {
  APPROACH(TBEG, TEND, EB, t.APPPOS, t.APPPRE);
  t.YEAR.reset(TBEG, TEND);
  EarthYear* const Y = &t.YEAR;
  for (int m = 0; m < NMETHODS; ++m) {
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
    t.TGEOPOS[m] = t.GEOPOS;
    t.TGEOPRE[m] = t.GEOPRE;
    t.TORBPOS[m] = t.ORBPOS;
    t.TORBPRE[m] = t.ORBPRE;
    t.TDPOS[m] = t.DPOS;
    t.TDPRE[m] = t.DPRE;
  }
  BESTMETHOD(t.TDPOS, t.IBPOS, t.DBPOS);
  BESTMETHOD(t.TDPRE, t.IBPRE, t.DBPRE);
}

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

bool NOMETHOD(const Tables& t) {
  return t.DBPOS >= NOT_APPLICABLE_MIN && t.DBPRE >= NOT_APPLICABLE_MIN;
}

}  // namespace shower
