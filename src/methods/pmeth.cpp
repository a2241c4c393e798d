#include <cmath>

#include "constants.hpp"
#include "failure.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// One arc of method P.
void pArc(const Approach& A, const Orbit& EB, bool post, double cn, double sn, double ci, double si,
          Geo& GEO, Orbit& ORB, double& D) {
  const double PI = pi();
  const double RAD = degree();
  const double TWOPI = 2.0 * PI;
  const double k = GAUSS_K;
  const double k2 = k * k;
  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  const double omega = EB[orb::PERI];

  D = NOT_APPLICABLE;
  if (A[app::MINDIST] > APPROACH_MAX) return;
  if (post && A[app::V] < 0.0) return;
  if (!post && A[app::V] > 360.0) return;

  // Direction of the parent's motion at its nearest point V*.
  const double VSTAR = A[app::V];
  const double cv = std::cos(VSTAR * RAD);
  const double sv = std::sin(VSTAR * RAD);
  double sinHFI, cosHFI;
  hfiComponents(e, cv, sv, "  ERROR IN SUBROUTINE `PMETH` ((SIN**2(HFI) + COS**2(VFI).NE.1).",
                sinHFI, cosHFI);
  if (sinHFI < -1e-12) {
    throw ConsistencyFailure("  ERROR IN SUBROUTINE `PMETH` (ANGLE `HFI` > PI).");
  }
  const double HFI = halfCircleAngle(sinHFI, cosHFI);

  // The Earth at T*.
  const double TSTAR = A[app::T];
  double X, Y, Z;
  Elem ELEM;
  EARTHORB(TSTAR, X, Y, Z, ELEM);
  const double lambda = earthLongitude(ELEM);
  Earth EARTH{};
  double VEARTH;
  earthState(ELEM, EARTH, VEARTH);
  GEO[geo::L] = lambda * 180.0 / PI;
  GEO[geo::TMAX] = TSTAR;
  const double RE = std::sqrt(X * X + Y * Y + Z * Z);

  // The parent's vis-viva speed at the Earth's distance, held within q..Q.
  double rs = RE;
  if (RE < q) {
    rs = q;
  } else if (e < 0.9999999) {
    const double QA = q * (1.0 + e) / (1.0 - e);
    if (QA < RE) rs = QA;
  }
  const double V = visVivaSpeed(q, e, rs);

  // Velocity at the Earth's position, in the parent's direction of motion.
  const double w = (VSTAR + omega) * RAD - HFI;
  double VX, VY, VZ;
  velocityInPlane(V, w, cn, sn, ci, si, VX, VY, VZ);

  // Angular momentum and the fitted plane.
  const double hx = Y * VZ - Z * VY;
  const double hy = Z * VX - X * VZ;
  const double hz = X * VY - Y * VX;
  const double h = std::sqrt(hx * hx + hy * hy + hz * hz);
  if (h == 0.0) return;

  const double ciP = hz / h;
  const double siP = std::sqrt(1.0 - ciP * ciP);
  const double iP = halfCircleAngle(siP, ciP);

  const double hxy = std::sqrt(hx * hx + hy * hy);
  double cnP = 1.0;
  double snP = 0.0;
  double nodeP = 0.0;
  if (hxy != 0.0) {
    cnP = (X * VZ - Z * VX) / hxy;
    snP = (Y * VZ - Z * VY) / hxy;
    nodeP = fullCircleAngle(snP, cnP);
  }

  // Size and shape, with the flight angle of the parent.
  const double ainv = 2.0 / RE - V * V / k2;
  const double s2 = sinHFI * sinHFI;
  double radicand = 1.0 - (2.0 - RE * ainv) * RE * ainv * s2;
  if (radicand < 0.0) radicand = 0.0;
  const double eP = std::sqrt(radicand);
  double qP;
  if (std::fabs(eP - 1.0) < 1e-9) {
    qP = RE * s2;
  } else {
    qP = (1.0 - eP) / ainv;
  }

  // True anomaly of the Earth's position on the fitted orbit.
  double vP;
  if (eP == 0.0) {
    vP = 0.0;
  } else {
    const double c = trueAnomalyCosine(qP, eP, RE);
    if (c >= 0.999999999) {
      vP = 0.0;
    } else if (c <= -0.999999999) {
      vP = PI;
    } else {
      vP = halfCircleAngle(std::sqrt(1.0 - c * c), c);
    }
  }
  if (HFI < PI / 2.0) vP = TWOPI - vP;

  // Argument of latitude of the Earth's position in the fitted plane.
  const double cu = (X * cnP + Y * snP) / RE;
  double su;
  if (std::fabs(ciP) >= 1e-9) {
    su = ((Y * cnP - X * snP) / RE) / ciP;
  } else if (siP == 0.0) {
    su = 0.0;
  } else {
    su = (Z / RE) / siP;
  }
  const double uP = fullCircleAngle(su, cu);
  double omegaP = uP - vP;
  if (omegaP < 0.0) omegaP = omegaP + TWOPI;

  ORB[orb::Q] = qP;
  ORB[orb::E] = eP;
  ORB[orb::PERI] = omegaP * 180.0 / PI;
  ORB[orb::NODE] = nodeP * 180.0 / PI;
  ORB[orb::INCL] = iP * 180.0 / PI;

  DCRIT(EB, ORB, D);
  const double VNODE = vP * 180.0 / PI;
  toSolarLongitude(GEO);
  RADIANT(ORB, VNODE, EARTH, VEARTH, GEO);
}

}  // namespace

// PMETH - method P: stream orbit through the Earth's position at the moment
// of the arc's nearest approach to the Earth's orbit.
//
// Given:    APPPOS, APPPRE  approach records of the post- and pre-perihelion
//                       arcs from APPROACH: 1 time T* [Julian centuries from
//                       J2000.0], 2 minimum distance [AU], 5 true anomaly V*
//                       of the arc's nearest point [degrees]
//           EB          parent orbit: q [AU], e, omega, Omega, i [degrees]
// Returned: GEOPOS, ORBPOS, DPOS  post-perihelion arc: solar longitude,
//                       radiant, speeds and time of the maximum (T*); fitted
//                       orbit; D-discriminant against the parent
//           GEOPRE, ORBPRE, DPRE  the same for the pre-perihelion arc
// Notes:
//  1. The fitted orbit passes through the Earth's position at T*, moving in
//     the direction in which the parent moves at V* (its angle HFI between
//     the reversed velocity and the radius vector), with the parent's
//     vis-viva speed at rs, the Earth's distance RE held within the parent's
//     range of distances: rs = q when RE < q, the aphelion distance when the
//     Earth lies beyond it (e < 0.9999999). The plane comes from the angular
//     momentum of that position and velocity; a' from the vis-viva speed at
//     RE; e' from a' and the parent's HFI.
//  2. Not applicable (D = 9.99e+98, GEO and ORB untouched): minimum distance
//     above APPROACH_MAX = 100 AU (NO_APPROACH among them), or a nearest
//     point that has moved through the perihelion into the other arc (V* < 0
//     on the post-perihelion arc, V* > 360 on the pre-perihelion arc).
//     Exactly 0, 360 and 100 AU are applicable.
//  3. Not applicable after the Earth's state is recorded (GEO(1) then holds
//     the Earth's heliocentric longitude, GEO(6) = T*, ORB untouched): an
//     angular momentum of exactly 0, the velocity along the Earth's radius
//     vector, where the fitted orbit has no plane.
//  4. A fitted plane in the ecliptic (hxy = 0) has no node: Omega' = 0, so the
//     argument of latitude u' is measured from the equinox. A radicand of e'
//     below 0 (rounding, where the fitted orbit is circular) counts as 0; a
//     fitted e' of 0 puts the Earth at v' = 0, the fitted perihelion, before
//     the rule that turns v' into 2pi - v' when the parent moves towards the
//     Sun. With |cos i'| < 1e-9 the sine of u' is Z/RE over sin i', or 0 if
//     sin i' is 0.
//  5. A radicand of the speed below 0 (the Earth beyond the aphelion of an
//     ellipse with e >= 0.9999999, where the aphelion does not bound rs) is
//     not guarded: the arc then carries NaN, shown as asterisks.
//  6. Consistency checks on the parent's direction of motion, each ending
//     the run with its message: sin^2 HFI + cos^2 HFI differing from 1 by
//     more than 1e-12; sin HFI below -1e-12 (V* beyond the asymptote of a
//     hyperbola). The post-perihelion arc is complete when a check of the
//     pre-perihelion arc fails.
//  7. ORB(6) is never written.
void PMETH(const Approach& APPPOS, const Approach& APPPRE, const Orbit& EB, Geo& GEOPOS,
           Orbit& ORBPOS, double& DPOS, Geo& GEOPRE, Orbit& ORBPRE, double& DPRE) {
  const double RAD = degree();
  const double cn = std::cos(EB[orb::NODE] * RAD);
  const double sn = std::sin(EB[orb::NODE] * RAD);
  const double ci = std::cos(EB[orb::INCL] * RAD);
  const double si = std::sin(EB[orb::INCL] * RAD);

  pArc(APPPOS, EB, true, cn, sn, ci, si, GEOPOS, ORBPOS, DPOS);
  pArc(APPPRE, EB, false, cn, sn, ci, si, GEOPRE, ORBPRE, DPRE);
}

}  // namespace shower
