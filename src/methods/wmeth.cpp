#include <cmath>

#include "constants.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// One arc of method W: the argument of perihelion that turns the orbit in its
// plane until the arc's node lies at the Earth's distance.
void wArc(double TBEG, double TEND, const Orbit& EB, bool post, Geo& GEO, Orbit& ORB, double& D,
          const EarthGrids& year) {
  const double PI = pi();
  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  const double omega = EB[orb::PERI];

  double VN;  // the node's true anomaly on the parent orbit is not used
  EarthAtMax EM;
  beginArc(TBEG, TEND, EB, post, false, GEO, EM, VN, year);
  const double R = EM.R;

  // Cosine of the true anomaly at which the conic (q, e) reaches R.
  double c = trueAnomalyCosine(q, e, R);
  D = NOT_APPLICABLE;
  if (std::fabs(c) > 1.000001) return;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  double v;
  if (std::fabs(c) < 1e-12) {
    v = 90.0;
  } else {
    v = (std::acos(c) * 180.0) / PI;
  }

  double VNP;
  if (post) {
    VNP = v;
    if (omega <= 180.0) {
      ORB[orb::PERI] = 180.0 - v;
    } else {
      ORB[orb::PERI] = 360.0 - v;
    }
  } else {
    VNP = 360.0 - v;
    if (omega <= 180.0) {
      ORB[orb::PERI] = 360.0 - VNP;
    } else {
      ORB[orb::PERI] = 540.0 - VNP;
    }
  }

  DCRIT(EB, ORB, D);
  toSolarLongitude(GEO);
  RADIANT(ORB, VNP, EM.EARTH, EM.VEARTH, GEO);
}

}  // namespace

// WMETH - method W: stream orbit fitted by the argument of perihelion alone.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           EB          parent orbit: q [AU], e, omega, Omega, i [degrees],
//                       time of perihelion (not used)
// Returned: GEOPOS, ORBPOS, DPOS  post-perihelion arc: solar longitude,
//                       radiant, speeds and time of the maximum; fitted orbit;
//                       D-discriminant against the parent
//           GEOPRE, ORBPRE, DPRE  the same for the pre-perihelion arc
// Notes:
//  1. The fitted orbit keeps q, e, Omega and i (ORB(1..5) of both arcs are
//     copies of EB on entry). The arc's node (descending after perihelion for
//     omega <= 180, ascending otherwise) stays on the arc; the orbit is turned
//     in its plane so that the node falls at the true anomaly v (post arc) or
//     360 - v (pre arc) at which the conic reaches the Earth's distance R,
//     cos v = ((1 + e) q/R - 1)/e. v = 90 exactly when |cos v| < 1e-12;
//     otherwise v = acos, after clamping cos v into [-1, 1].
//  2. The new omega is 180 - v or 360 - v (post arc), 360 - VN' or 540 - VN'
//     (pre arc), not reduced further: 360 can occur.
//  3. Not applicable to both arcs (D = 9.99e+98, no search, GEO untouched)
//     unless e > 0.999 or (q <= 1.1, aphelion (1 + e) q/(1 - e) >= 0.9 and
//     e >= 1e-12). Not applicable to one arc when |cos v| > 1.000001: the
//     conic does not reach R; GEO(1) then holds the Earth's heliocentric
//     longitude, GEO(6) the time, GEO(2..5) and ORB untouched.
//  4. D comes from DCRIT: 2e |sin((omega - omega')/2)|. ORB(6) is never
//     written.
void WMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year) {
  for (int k = orb::Q; k <= orb::INCL; ++k) ORBPOS[k] = EB[k];
  for (int k = orb::Q; k <= orb::INCL; ++k) ORBPRE[k] = EB[k];

  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  bool applicable;
  if (e > 0.999) {
    applicable = true;
  } else if (q > 1.1) {
    applicable = false;
  } else if ((1.0 + e) * q / (1.0 - e) < 0.9) {
    applicable = false;
  } else if (e < 1e-12) {
    applicable = false;
  } else {
    applicable = true;
  }
  if (!applicable) {
    DPOS = NOT_APPLICABLE;
    DPRE = NOT_APPLICABLE;
    return;
  }

  wArc(TBEG, TEND, EB, true, GEOPOS, ORBPOS, DPOS, year);
  wArc(TBEG, TEND, EB, false, GEOPRE, ORBPRE, DPRE, year);
}

}  // namespace shower
