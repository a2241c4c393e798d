#include "time/time.hpp"

namespace shower {

// yearOfInvestigation - the year of investigation on the time scale of the
// computations.
//
// Given:    Y     year of investigation
// Returned: TBEG  1 January 0h of year Y [Julian centuries from J2000.0]
//           TEND  1 January 0h of year Y + 1
void yearOfInvestigation(int Y, double& TBEG, double& TEND) {
  double T1900 = 0.0;
  DATEJD(Y, 1, 1.0, T1900, TBEG);
  DATEJD(Y + 1, 1, 1.0, T1900, TEND);
}

}  // namespace shower
