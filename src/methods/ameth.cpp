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

// One arc of method A (post: the post-perihelion arc). r, c: the Earth's
// distance [AU] and the cosine of the conic's true anomaly there, on entry
// those to start from, on return those the arc ended with. P: the parent's
// perihelion direction. Returns with D = NOT_APPLICABLE when the arc is
// abandoned.
void aArc(bool post, double TBEG, double TEND, const Orbit& EB, double Px, double Py, double Pz,
          double& r, double& c, Geo& GEO, Orbit& ORB, double& D, const EarthGrids& year) {
  const double PI = pi();
  const double DEG = degree();
  const double TWOPI = 2.0 * PI;
  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  const double inc = EB[orb::INCL] * DEG;
  const double sinPeri = std::sin(EB[orb::PERI] * DEG);
  const bool peri180 = EB[orb::PERI] <= 180.0;

  EarthAtMax EM;
  double v = 0.0;
  for (int search = 1;; ++search) {
    if (!trueAnomalyFromCosine(c, v)) {
      D = NOT_APPLICABLE;
      return;
    }

    // Argument of perihelion that puts a node at true anomaly v (post) or
    // 2pi - v (pre); sin(omega') then has the sign of sin(omega).
    double wp;
    if (post) {
      wp = peri180 ? PI - v : TWOPI - v;
    } else {
      const double vn = TWOPI - v;
      wp = peri180 ? TWOPI - vn : 3.0 * PI - vn;
    }
    ORB[orb::PERI] = (wp * 180.0) / PI;
    const double sw = std::sin(wp);
    const double cw = std::cos(wp);
    const double QKOB = sw * sw + cw * cw;
    if (std::fabs(QKOB - 1.0) > 1e-12) {
      throw ConsistencyFailure("  ERROR IN SUBROUTINE `AMETH` (QKOB.NE.1).");
    }

    // Sine of the inclination that keeps the perihelion direction:
    // sin(omega') sin(i') = Pz.
    double si;
    // The two arcs differ here in the threshold on sin(omega') and in the
    // quantity tested beside it: Pz on the post-perihelion arc, sin(omega)
    // on the pre-perihelion arc.
    const double tiny = post ? 1e-9 : 1e-12;
    const double beside = post ? std::fabs(Pz) : std::fabs(sinPeri);
    if (std::fabs(sw) < tiny && beside > 1e-9) {
      D = NOT_APPLICABLE;
      return;
    }
    if (std::fabs(sw) >= tiny) {
      si = Pz / sw;
      if (std::fabs(si) > 1.0000000001) {
        D = NOT_APPLICABLE;
        return;
      }
    } else {
      si = std::sin(inc);
    }
    if (si > 1.0) si = 1.0;
    if (si < -1.0) si = -1.0;
    const double ci = std::sqrt(1.0 - si * si);

    // The two planes: i' from (si, ci), then from (si, -ci).
    double keptNode = 0.0;
    double savedPeri = 0.0;
    double savedNodeDeg = 0.0;
    double savedIncl = 0.0;
    double savedD = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
      const double cp = pass == 0 ? ci : -ci;
      // Not the half-circle rule: here the sign of the cosine decides, so
      // that for sin(i') = 0 the second plane is retrograde (i' = 180
      // degrees) rather than a copy of the first.
      double ip;
      if (std::fabs(cp) < 1e-12) {
        ip = PI / 2.0;
      } else {
        ip = std::atan(si / cp);
        if (cp < 0.0) ip = ip + PI;
      }
      ORB[orb::INCL] = (ip * 180.0) / PI;
      if (std::fabs(cw) < 1e-12 && std::fabs(cp) < 1e-12) {
        D = NOT_APPLICABLE;
        return;
      }
      const double K = (sw * sw) * (cp * cp) + cw * cw;
      const double sinN = (Py * cw - Px * sw * cp) / K;
      const double cosN = (Px * cw + Py * sw * cp) / K;
      if (std::fabs(sinN * sinN + cosN * cosN - 1.0) > 1e-12) {
        throw ConsistencyFailure(
            "  ERROR IN SUBROUTINE `AMETH` ((SIN**2(EB(4)) + COS**(EB(4))).GT.1).");
      }
      const double node = fullCircleAngle(sinN, cosN);
      ORB[orb::NODE] = (node * 180.0) / PI;
      DCRIT(EB, ORB, D);
      if (pass == 0) {
        keptNode = node;
        savedPeri = ORB[orb::PERI];
        savedNodeDeg = ORB[orb::NODE];
        savedIncl = ORB[orb::INCL];
        savedD = D;
      } else if (D < savedD) {
        keptNode = node;
      } else {
        ORB[orb::PERI] = savedPeri;
        ORB[orb::NODE] = savedNodeDeg;
        ORB[orb::INCL] = savedIncl;
        D = savedD;
      }
    }

    // Longitude of the node at true anomaly v (post) or 2pi - v (pre):
    // descending for omega' <= 180 degrees on the post-perihelion arc and
    // for omega' > 180 degrees on the pre-perihelion arc, ascending otherwise.
    double LAMBDA;
    if (post) {
      LAMBDA = ORB[orb::PERI] <= 180.0 ? keptNode + PI : keptNode;
    } else {
      LAMBDA = ORB[orb::PERI] <= 180.0 ? keptNode : keptNode + PI;
    }
    if (LAMBDA >= TWOPI) LAMBDA = LAMBDA - TWOPI;

    nodePassage(TBEG, TEND, LAMBDA, true, GEO, EM, year);
    if (std::fabs(EM.R - r) < 0.0001) break;
    r = EM.R;
    c = trueAnomalyCosine(q, e, r);
    if (std::fabs(c) > 1.0) {
      D = NOT_APPLICABLE;
      return;
    }
    if (search == MAXSEARCH) {
      D = NOT_APPLICABLE;
      return;
    }
  }

  toSolarLongitude(GEO);
  const double VNODE = post ? (v * 180.0) / PI : ((TWOPI - v) * 180.0) / PI;
  RADIANT(ORB, VNODE, EM.EARTH, EM.VEARTH, GEO);
}

}  // namespace

// AMETH - method A: the stream orbit obtained by turning the parent's orbital
// plane about its line of apsides until a node lies at the Earth's distance.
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
//  1. The fitted orbit keeps q, e and the perihelion direction P of the
//     parent. The node on the post-perihelion arc lies at the true anomaly v
//     at which the parent's conic reaches the distance r, the node on the
//     pre-perihelion arc at 2pi - v. Of the two planes through P that satisfy
//     sin(omega') sin(i') = Pz (inclinations i' and pi - i'), the one with the
//     smaller D stays; the first (i' <= 90 degrees) wins a tie.
//  2. r starts as the first Earth distance of the year that the conic
//     reaches; each iteration places the node for r, finds the Earth's passage
//     of its longitude (the search restarts its best difference before the
//     fine pass) and takes the Earth's distance R then; the arc is complete
//     when |R - r| < 0.0001 AU, otherwise r = R and the node is placed again.
//     r and c go on from the post- to the pre-perihelion arc.
//  3. Not applicable (both arcs): e < 1e-12; e <= 0.999 with q >= 1.1 AU or
//     an aphelion distance of 0.9 AU or less; a conic that reaches no Earth
//     distance of the year. Not applicable (that arc alone): the true anomaly
//     rule finds |c| > 1.000000001; a plane through P with a node at v does
//     not exist (sin(omega') too small, |Pz/sin(omega')| > 1 + 1e-10, or a
//     plane with i' = 90 degrees and cos(omega') = 0); R outside the parent's
//     range of distances (|c| > 1); 1000 node-passage searches without
//     convergence. An arc that is not applicable keeps in GEO and ORB what
//     its last iteration left there.
//  4. omega' of 360 degrees (v = 0 with the node ascending) is not reduced.
//  5. Consistency tests (ConsistencyFailure): |P| differing from 1 by more
//     than 1e-12, sin^2 + cos^2 of omega' or of the fitted node differing
//     from 1 by more than 1e-12.
void AMETH(double TBEG, double TEND, const Orbit& EB, Geo& GEOPOS, Orbit& ORBPOS, double& DPOS,
           Geo& GEOPRE, Orbit& ORBPRE, double& DPRE, const EarthGrids& year) {
  const double DEG = degree();
  const double q = EB[orb::Q];
  const double e = EB[orb::E];

  DPOS = NOT_APPLICABLE;
  DPRE = NOT_APPLICABLE;
  if (e < 1e-12) return;
  if (e <= 0.999) {
    const double QA = (1.0 + e) * q / (1.0 - e);
    if (q >= 1.1 || QA <= 0.9) return;
  }
  ORBPOS[orb::Q] = q;
  ORBPRE[orb::Q] = q;
  ORBPOS[orb::E] = e;
  ORBPRE[orb::E] = e;

  // Unit vector towards the parent's perihelion, ecliptic coordinates.
  const double w = EB[orb::PERI] * DEG;
  const double node = EB[orb::NODE] * DEG;
  const double inc = EB[orb::INCL] * DEG;
  double Px, Py, Pz;
  planeDirection(w, std::cos(node), std::sin(node), std::cos(inc), std::sin(inc), Px, Py, Pz);
  const double RQ = std::sqrt(Px * Px + Py * Py + Pz * Pz);
  if (std::fabs(RQ - 1.0) > 1e-12) {
    throw ConsistencyFailure("  ERROR IN SUBROUTINE `AMETH` (RQ.NE.1).");
  }

  double r = 0.0;
  double c = 0.0;
  if (!firstScan(TBEG, TEND, q, e, r, c, year)) return;

  aArc(true, TBEG, TEND, EB, Px, Py, Pz, r, c, GEOPOS, ORBPOS, DPOS, year);
  aArc(false, TBEG, TEND, EB, Px, Py, Pz, r, c, GEOPRE, ORBPRE, DPRE, year);
}

}  // namespace shower
