// The six prediction methods. Each fits, for the post-perihelion arc
// (GEOPOS, ORBPOS, DPOS) and then for the pre-perihelion arc (GEOPRE, ORBPRE,
// DPRE), a stream orbit that meets the Earth's orbit during the year
// TBEG..TEND [Julian centuries from J2000.0], and rates it by D; an arc that
// cannot be predicted gets D = NOT_APPLICABLE.
//
// year: the Earth along the grids of the year TBEG..TEND, kept by the caller
// for the whole computation run (or shared read-only by many runs) so that
// the methods share those evaluations; without it (or with EarthGrids()) each
// method evaluates the Earth itself. The results are the same to the last bit
// either way.
#pragma once

#include "orbit/earthyear.hpp"
#include "records.hpp"

namespace shower {

void QMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year);
void BMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year);
void WMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year);
void AMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year);
void HMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year);
// The same, each method evaluating the Earth itself.
#define SHOWER_METHOD_WITHOUT_YEAR(NAME)                                                      \
  inline void NAME(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS,     \
                   double& DPOS, Geo& GEOPRE, Orbit& ORBPRE, double& DPRE) {                  \
    NAME(TBEG, TEND, EB, GEOPOS, ORBPOS, DPOS, GEOPRE, ORBPRE, DPRE, EarthGrids());             \
  }
SHOWER_METHOD_WITHOUT_YEAR(QMETH)
SHOWER_METHOD_WITHOUT_YEAR(BMETH)
SHOWER_METHOD_WITHOUT_YEAR(WMETH)
SHOWER_METHOD_WITHOUT_YEAR(AMETH)
SHOWER_METHOD_WITHOUT_YEAR(HMETH)
#undef SHOWER_METHOD_WITHOUT_YEAR

// Method P takes the approach records of APPROACH in place of the year bounds.
void PMETH(const Approach& APPPOS, const Approach& APPPRE, const Orbit& EB, Geo& GEOPOS,
           Orbit& ORBPOS, double& DPOS, Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);

}  // namespace shower
