// Approach geometry: the nearest approach of each arc of the parent orbit to
// the Earth's orbit, and the conversions between time and true anomaly on a
// conic.
#pragma once

#include "approach/searchkernels.hpp"
#include "orbit/earthyear.hpp"
#include "records.hpp"

namespace shower {

// Nearest approach of the post-perihelion arc (APPPOS) and of the
// pre-perihelion arc (APPPRE) of the orbit EB to the Earth's orbit during the
// year TBEG..TEND [Julian centuries from J2000.0].
// year: the Earth along the grids of this year, kept for the whole run or
// shared by many (or none); the results are the same to the last bit.
void APPROACH(double TBEG, double TEND, const Orbit& EB, Approach& APPPOS, Approach& APPPRE,
              const EarthGrids& year = EarthGrids());
// The same with the inner loops of kernel: every kernel gives the same
// results to the last bit (the tests compare them).
void APPROACH(double TBEG, double TEND, const Orbit& EB, Approach& APPPOS, Approach& APPPRE,
              const EarthGrids& year, SearchKernel kernel);

// Time T [days from perihelion] at which the conic (Q [AU], E) reaches the true
// anomaly V [radians]; V is a scratch argument that the routine may change.
void PERITIME(double Q, double E, double& V, double& T);

// True anomaly V [radians, 0..2pi) on the conic (Q [AU], E) at T [days from
// perihelion].
void TRUEANOM(double Q, double E, double T, double& V);

}  // namespace shower
