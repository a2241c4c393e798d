// The six prediction methods. Each fits, for the post-perihelion arc
// (GEOPOS, ORBPOS, DPOS) and then for the pre-perihelion arc (GEOPRE, ORBPRE,
// DPRE), a stream orbit that meets the Earth's orbit during the year
// TBEG..TEND [Julian centuries from J2000.0], and rates it by D; an arc that
// cannot be predicted gets D = NOT_APPLICABLE.
#pragma once

#include "records.hpp"

namespace shower {

void QMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);
void BMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);
void WMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);
void AMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);
void HMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);
// Method P takes the approach records of APPROACH in place of the year bounds.
void PMETH(const Approach& APPPOS, const Approach& APPPRE, const Orbit& EB, Geo& GEOPOS,
           Orbit& ORBPOS, double& DPOS, Geo& GEOPRE, Orbit& ORBPRE, double& DPRE);

}  // namespace shower
