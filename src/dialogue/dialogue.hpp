// The input dialogue: the parent body's elements, its perihelion date and the
// year of investigation, each asked until it lies in its range.
#pragma once

#include "dialogue/console.hpp"
#include "records.hpp"

namespace shower {

// The persistent inputs of a computation run.
struct Inputs {
  Orbit EB{};        // q [AU], e, omega, Omega, i [degrees], perihelion time [Julian centuries from J2000.0]
  int YINV = 0;      // year of investigation
  double TBEG = 0.0;  // 1 January 0h of YINV [Julian centuries from J2000.0]
  double TEND = 0.0;  // 1 January 0h of YINV + 1
};

// Entry "all data": three blank lines, then every element, the perihelion date
// and the year of investigation, and the waiting message. fromMenu: a menu
// asked for new data, and thirty-one records first push the old screen out of
// sight.
void ASKALLDATA(Console& con, Inputs& in, bool fromMenu);

// Entry "year only": the year of investigation and the waiting message; the
// orbit of the last all-data entry stays.
void ASKYEAR(Console& con, Inputs& in);

}  // namespace shower
