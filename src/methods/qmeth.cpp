#include <cmath>

#include "constants.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// One arc of method Q: the perihelion distance that puts the arc's node at
// the Earth's distance when the Earth passes the node's longitude.
void qArc(double TBEG, double TEND, const Orbit& EB, bool post, Geo& GEO, Orbit& ORB, double& D,
          const EarthGrids& year) {
  const double RAD = degree();
  double VN;
  EarthAtMax EM;
  if (!beginArc(TBEG, TEND, EB, post, true, GEO, EM, VN, year)) return;
  const double R = EM.R;

  const double e = EB[orb::E];
  const double qp = R * (1.0 + e * std::cos(VN * RAD)) / (1.0 + e);
  ORB[orb::Q] = qp;
  if (qp < 0.0) return;

  D = std::fabs(EB[orb::Q] - qp);
  toSolarLongitude(GEO);
  RADIANT(ORB, VN, EM.EARTH, EM.VEARTH, GEO);
}

}  // namespace

// QMETH - method Q: stream orbit fitted by the perihelion distance alone.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           EB          parent orbit: q [AU], e, omega, Omega, i [degrees],
//                       time of perihelion (not used)
// Returned: GEOPOS, ORBPOS, DPOS  post-perihelion arc: solar longitude,
//                       radiant, speeds and time of the maximum; fitted orbit;
//                       D = |q - q'|
//           GEOPRE, ORBPRE, DPRE  the same for the pre-perihelion arc
// Notes:
//  1. The fitted orbit keeps e, omega, Omega and i of the parent (written
//     into ORB(2..5) of both arcs on entry), so the arc's node keeps its true
//     anomaly VN; q' = R (1 + e cos VN)/(1 + e) puts it at the Earth's
//     distance R at the moment the Earth passes the node's longitude.
//  2. D = |q - q'| is the D-discriminant of two orbits that differ in q alone.
//  3. Not applicable (D = 9.99e+98): a node at true anomaly 180 degrees on a
//     parabola or hyperbola (GEO and ORB(1) of the arc untouched), or a
//     negative q', when the node direction lies beyond the asymptote of a
//     hyperbola (GEO(1) then holds the Earth's heliocentric longitude, GEO(6)
//     the time, ORB(1) the negative q'; GEO(2..5) untouched). A q' of
//     exactly 0 is accepted.
//  4. ORB(6) is never written.
void QMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year) {
  for (int k = orb::E; k <= orb::INCL; ++k) ORBPOS[k] = EB[k];
  for (int k = orb::E; k <= orb::INCL; ++k) ORBPRE[k] = EB[k];
  DPOS = NOT_APPLICABLE;
  DPRE = NOT_APPLICABLE;
  qArc(TBEG, TEND, EB, true, GEOPOS, ORBPOS, DPOS, year);
  qArc(TBEG, TEND, EB, false, GEOPRE, ORBPRE, DPRE, year);
}

}  // namespace shower
