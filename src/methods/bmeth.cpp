#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// One trial of the eccentricity scans: the orbit with eccentricity ep whose
// point at true anomaly VN (cosine c) lies at distance R, and its distance
// d = sqrt(s) from the parent (q, e) in the plane of q and e; a strictly
// smaller distance replaces the best one. best2 is the square s of the best
// distance (HUGE_VAL before the first): the correctly rounded root is
// monotonic, so s >= best2 gives d >= best, which replaces nothing, and the
// root is taken only for s < best2. Its test is then made on the root itself,
// so that of two squares whose roots round to the same d the later replaces
// nothing, as when every root is taken. A square that is not a number
// replaces nothing either way.
inline void bTrial(double ep, double c, double R, double q, double e, double& best, double& best2,
                   Orbit& ORB) {
  const double qp = (1.0 + ep * c) * R / (ep + 1.0);
  const double s = (q - qp) * (q - qp) + (ep - e) * (ep - e);
  if (s < best2) {
    const double d = std::sqrt(s);
    if (d < best) {
      best = d;
      best2 = s;
      ORB[orb::E] = ep;
      ORB[orb::Q] = qp;
    }
  }
}

// One arc of method B.
void bArc(double TBEG, double TEND, const Orbit& EB, bool post, Geo& GEO, Orbit& ORB, double& D,
          const EarthGrids& year) {
  const double RAD = degree();
  double VN;
  EarthAtMax EM;
  if (!beginArc(TBEG, TEND, EB, post, true, GEO, EM, VN, year)) return;
  const double R = EM.R;

  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  double best = NOT_APPLICABLE;
  double best2 = HUGE_VAL;
  const double c = std::cos(VN * RAD);

  // Coarse scan: e' = 0, 0.1, ..., 4.9.
  double ep = 0.0;
  for (int k = 0; k < 50; ++k) {
    bTrial(ep, c, R, q, e, best, best2, ORB);
    ep = ep + 0.1;
  }

  // Fine scan: steps of 0.0001 over 0.2 either side of the coarse result,
  // not below 0.
  double elo = ORB[orb::E] - 0.2;
  if (elo < 0.0) elo = 0.0;
  const double ehi = ORB[orb::E] + 0.2;
  const int n = gridCount(elo, ehi, 0.0001);
  ep = elo;
  for (int k = 0; k < n; ++k) {
    bTrial(ep, c, R, q, e, best, best2, ORB);
    ep = ep + 0.0001;
  }

  toSolarLongitude(GEO);
  RADIANT(ORB, VN, EM.EARTH, EM.VEARTH, GEO);
  D = best;
}

}  // namespace

// BMETH - method B: stream orbit fitted by perihelion distance and
// eccentricity together.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           EB          parent orbit: q [AU], e, omega, Omega, i [degrees],
//                       time of perihelion (not used)
// Returned: GEOPOS, ORBPOS, DPOS  post-perihelion arc: solar longitude,
//                       radiant, speeds and time of the maximum; fitted orbit;
//                       D, the distance from the parent in the (q, e) plane
//           GEOPRE, ORBPRE, DPRE  the same for the pre-perihelion arc
// Notes:
//  1. The fitted orbit keeps omega, Omega and i (ORB(3..5) of both arcs on
//     entry), so the node keeps its true anomaly VN. Every orbit with
//     q' = (1 + e' cos VN) R/(e' + 1) has its node at the Earth's distance R;
//     the one nearest to (q, e) is found by a coarse scan of e' (0 to 4.9 in
//     steps of 0.1) and a fine scan (steps of 0.0001, 0.2 either side of the
//     coarse result, not below 0). e' is advanced by repeated addition.
//  2. Of two equal distances the smaller e' stays. Hyperbolic fits (e' up to
//     5.1) and negative q' are accepted. A negative q' (node beyond the
//     asymptote, e' > 1) describes the far branch of a hyperbola: its
//     vis-viva radicand is negative and RADIANT returns speeds and a radiant
//     that are not numbers, with a finite D.
//  3. D is the D-discriminant of two orbits that share omega, Omega and i.
//  4. Not applicable (D = 9.99e+98) only for a node at true anomaly 180
//     degrees on a parabola or hyperbola; GEO and ORB(1..2) of that arc are
//     then untouched. ORB(6) is never written.
void BMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year) {
  for (int k = orb::PERI; k <= orb::INCL; ++k) ORBPOS[k] = EB[k];
  for (int k = orb::PERI; k <= orb::INCL; ++k) ORBPRE[k] = EB[k];
  DPOS = NOT_APPLICABLE;
  DPRE = NOT_APPLICABLE;
  bArc(TBEG, TEND, EB, true, GEOPOS, ORBPOS, DPOS, year);
  bArc(TBEG, TEND, EB, false, GEOPRE, ORBPRE, DPRE, year);
}

}  // namespace shower
