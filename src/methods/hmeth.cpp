#include <cmath>

#include "constants.hpp"
#include "failure.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// Node-passage searches allowed per arc; near-circular parents can settle
// into a cycle between Earth distances that never agree to 0.0001 AU.
constexpr int MAXSEARCH = 1000;

// One arc of method H (post: the post-perihelion arc). r, c: the Earth's
// distance [AU] and the cosine of the conic's true anomaly there, on entry
// those to start from, on return those the arc ended with. Returns false when
// the arc cannot be completed (the caller then gives up both arcs).
bool hArc(bool post, double TBEG, double TEND, const Orbit& EB, double& r, double& c, Geo& GEO,
          Orbit& ORB, double& D, const EarthGrids& year) {
  const double PI = pi();
  const double DEG = degree();
  const double TWOPI = 2.0 * PI;
  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  const double w = EB[orb::PERI] * DEG;
  const double node = EB[orb::NODE] * DEG;
  const double inc = EB[orb::INCL] * DEG;

  EarthAtMax EM;
  double v = 0.0;
  double U = 0.0;
  double delta = 0.0;
  double LAMBDA = 0.0;
  for (int search = 1;; ++search) {
    // Every c reaching here has |c| <= 1.000000001 (from the first scan or
    // tested after the last search), so the rule does not abandon.
    if (!trueAnomalyFromCosine(c, v)) return false;
    const double vp = post ? v : TWOPI - v;
    U = w + vp;
    if (U >= TWOPI) U = U - TWOPI;
    delta = fullCircleAngle(std::sin(U) * std::cos(inc), std::cos(U));
    LAMBDA = node + delta;
    if (LAMBDA >= TWOPI) LAMBDA = LAMBDA - TWOPI;

    nodePassage(TBEG, TEND, LAMBDA, false, GEO, EM, year);
    c = trueAnomalyCosine(q, e, EM.R);
    if (std::fabs(c) > 1.000000001) return false;
    if (std::fabs(EM.R - r) < 0.0001) break;
    r = EM.R;
    if (search == MAXSEARCH) return false;
  }

  // The point, at true anomaly vp of the fitted orbit, is its ascending node;
  // or its descending node when U lies beyond 90 degrees from the parent's
  // ascending node.
  if (!trueAnomalyFromCosine(c, v)) return false;
  const double vp = post ? v : TWOPI - v;
  double wp = TWOPI - vp;
  double np = LAMBDA;
  const double Udeg = (U * 180.0) / PI;
  if (Udeg > 90.0 && Udeg <= 270.0) {
    wp = wp - PI;
    if (wp < 0.0) wp = wp + TWOPI;
    np = np + PI;
    if (np >= TWOPI) np = np - TWOPI;
  }
  ORB[orb::PERI] = (wp * 180.0) / PI;
  ORB[orb::NODE] = (np * 180.0) / PI;

  double sp = std::cos(delta) * std::sin(inc);
  if (std::fabs(sp) > 1.0000000001) {
    throw ConsistencyFailure("  ERROR IN SUBROUTINE `HMETH` (ABS(SIN(EB(5))).GT.1).");
  }
  if (sp > 1.0) sp = 1.0;
  if (sp < -1.0) sp = -1.0;
  const double cp = std::sqrt(1.0 - sp * sp);
  const double ip = halfCircleAngle(sp, cp);
  ORB[orb::INCL] = (ip * 180.0) / PI;
  // Keep the fitted inclination on the parent's side of 90 degrees.
  if (EB[orb::INCL] > 90.0 && ORB[orb::INCL] < 90.0) ORB[orb::INCL] = 180.0 - ORB[orb::INCL];
  if (EB[orb::INCL] < 90.0 && ORB[orb::INCL] > 90.0) ORB[orb::INCL] = 180.0 - ORB[orb::INCL];

  DCRIT(EB, ORB, D);
  toSolarLongitude(GEO);
  RADIANT(ORB, (vp * 180.0) / PI, EM.EARTH, EM.VEARTH, GEO);
  return true;
}

}  // namespace

// HMETH - method H: the stream orbit obtained by turning the parent orbit, as
// a rigid body, until its point at the Earth's distance lies in the ecliptic.
//
// Given:    TBEG, TEND  start of the year of investigation and of the next
//                       year [Julian centuries from J2000.0]
//           EB          parent orbit: q [AU], e, omega, Omega, i [degrees];
//                       EB(6) is not read
// Returned: GEOPOS, GEOPRE  geocentric data of the post- and pre-perihelion
//                       arcs: solar longitude [degrees], radiant alpha, delta
//                       [degrees, equinox 2000.0], Vg, Vh [km/s], time of the
//                       maximum [Julian centuries from J2000.0]
//           ORBPOS, ORBPRE  fitted orbits: q, e (the parent's), omega',
//                       Omega', i' [degrees]; element 6 is never written
//           DPOS, DPRE  D-discriminant of the fitted orbit against the parent,
//                       or NOT_APPLICABLE
// Notes:
//  1. The point of the parent orbit at true anomaly v (post-perihelion arc)
//     or 2pi - v (pre-perihelion arc), where the conic reaches the distance
//     r, keeps its longitude, distance and true anomaly and becomes a node of
//     the fitted orbit: the ascending node when its argument of latitude U
//     lies within 90 degrees of the parent's ascending node (U = 90 degrees
//     included), the descending node otherwise (U = 270 degrees included).
//     The rotation is about the ecliptic line through the Sun at right angles
//     to the point's longitude, so sin(i') = sin(i) |cos(delta)|, delta the
//     point's longitude counted from the parent's node, and i' stays on the
//     parent's side of 90 degrees (i = 90 degrees keeps i' as found).
//  2. r starts as the first Earth distance of the year that the conic
//     reaches; each iteration places the point for r, finds the Earth's
//     passage of its longitude (the search keeps its best difference into the
//     fine pass) and takes the Earth's distance R then; the arc is complete
//     when |R - r| < 0.0001 AU, otherwise r = R. r and c go on from the post-
//     to the pre-perihelion arc.
//  3. Not applicable, always both arcs, even when the post-perihelion arc was
//     completed: e < 1e-12 (a circle meets no distance but its own, and c
//     would divide by e); a conic that reaches no Earth distance of the year;
//     a distance R beyond the conic's reach (|c| > 1.000000001) after any
//     search; 1000 node-passage searches on one arc without convergence.
//     GEO and ORB then keep what the computation left there.
//  4. omega' of 360 degrees (v = 0 with the node ascending) is not reduced.
//  5. Consistency test (ConsistencyFailure): |cos(delta) sin(i)| above
//     1 + 1e-10.
void HMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year) {
  const double q = EB[orb::Q];
  const double e = EB[orb::E];

  ORBPOS[orb::Q] = q;
  ORBPRE[orb::Q] = q;
  ORBPOS[orb::E] = e;
  ORBPRE[orb::E] = e;

  double r = 0.0;
  double c = 0.0;
  if (e < 1e-12 || !firstScan(TBEG, TEND, q, e, r, c, year) ||
      !hArc(true, TBEG, TEND, EB, r, c, GEOPOS, ORBPOS, DPOS, year) ||
      !hArc(false, TBEG, TEND, EB, r, c, GEOPRE, ORBPRE, DPRE, year)) {
    DPOS = NOT_APPLICABLE;
    DPRE = NOT_APPLICABLE;
  }
}

}  // namespace shower
