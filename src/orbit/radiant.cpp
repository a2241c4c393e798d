#include <cmath>

#include "constants.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

const char* const MSG_HFI = "  ERROR IN SUBROUTINE `RADIANT` (ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)";
const char* const MSG_VE = "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VE).";
const char* const MSG_VH = "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VH).";
const char* const MSG_VEZ = "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VEZ).";
const char* const MSG_VHZ = "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VHZ).";
const char* const MSG_A = "  ERROR IN SUBROUTINE `RADIANT` (SIN**2(A) + COS**2(A).GT.1).";

// Angle HFI [radians, 0..pi] in the orbit plane from the direction opposite
// to the velocity forward to the radius vector, on a conic of eccentricity e
// at the true anomaly whose cosine and sine are cv and sv.
double hfiOf(double e, double cv, double sv) {
  double sinH, cosH;
  hfiComponents(e, cv, sv, MSG_HFI, sinH, cosH);
  return fullCircleAngle(sinH, cosH);
}

// Heliocentric velocity of a body moving at speed AV [AU/day] whose direction
// opposite to the motion has argument of latitude w in the plane (node,
// incl) [radians]: -AV P(w) in ecliptic coordinates, checked for its length
// (msgEcliptic), turned into equatorial coordinates x, y, z with the
// obliquity's cosine ce and sine se, and checked again (msgEquator).
void equatorialVelocity(double AV, double w, double node, double incl, double ce, double se,
                        const char* msgEcliptic, const char* msgEquator, double& x, double& y,
                        double& z) {
  double vx, vy, vz;
  velocityInPlane(AV, w, std::cos(node), std::sin(node), std::cos(incl), std::sin(incl), vx, vy,
                  vz);
  const double VE = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (std::fabs(AV - VE) > 1e-12) throw ConsistencyFailure(msgEcliptic);
  x = vx;
  y = vy * ce - vz * se;
  z = vy * se + vz * ce;
  const double VH = std::sqrt(x * x + y * y + z * z);
  if (std::fabs(AV - VH) > 1e-12) throw ConsistencyFailure(msgEquator);
}

}  // namespace

// RADIANT - theoretical radiant and speeds of a meteoroid orbit at the Earth.
//
// Given:    ORB     meteoroid orbit: 1 q [AU], 2 e, 3 argument of perihelion,
//                   4 longitude of the ascending node, 5 inclination
//                   [degrees]; 6 not read
//           VNODE   meteoroid's true anomaly at the encounter [degrees]
//           EARTH   Earth's orbit: 1 a [AU], 2 e, 3 argument of perihelion,
//                   4 node, 5 inclination [radians]; 6 not read
//           VEARTH  Earth's true anomaly at the encounter [radians]
// Returned: GEO(2)  right ascension of the radiant [degrees, 0..360],
//                   equinox 2000.0
//           GEO(3)  declination of the radiant [degrees, -90..90]
//           GEO(4)  geocentric speed Vg [km/s], no correction for the
//                   Earth's attraction
//           GEO(5)  heliocentric speed of the meteoroid [km/s], the
//                   vis-viva speed
//           GEO(1) and GEO(6) are not touched.
// Notes:
//  1. Both heliocentric velocities are the vis-viva speed k*sqrt(2/r - 1/a)
//     along the direction of motion, which lies HFI behind the radius vector
//     in the orbit plane; 1/a is written (1 - e)/q so that parabolas and
//     hyperbolas need no special case. The radiant is the direction of the
//     Earth's velocity less the meteoroid's, turned from the ecliptic into
//     the equator with the obliquity of J2000.0.
//  2. Six self-checks (tolerance 1e-12, a difference of exactly 1e-12
//     passes): sin^2 + cos^2 of HFI (meteoroid and Earth), the lengths of
//     both velocities in ecliptic and equatorial coordinates against the
//     vis-viva speed, and sin^2 + cos^2 of the right ascension. A failed
//     check throws ConsistencyFailure with its message record.
//  3. |Rz| < 1e-12 AU/day gives a declination of exactly 0; a declination
//     within 1e-12 radian of a pole gives a right ascension of 0.
//  4. A geocentric speed of exactly zero (equal heliocentric velocities)
//     gives right ascension 0 and declination 0, without the last check.
//  5. When 1 - Rz^2/Vg^2 is zero or negative after rounding, the radiant is
//     at the pole on the side of Rz: declination +90 or -90, right
//     ascension 0.
//  6. A right ascension from a tiny negative sine and a positive cosine is
//     just below 360 (it may round to 360 itself), never negative.
//  7. Every check fails only on a difference above the tolerance, so values
//     that are not numbers pass through: so it is on the far branch of a
//     hyperbola (q < 0, e > 1), where 2/r - (1 - e)/q is negative.
void RADIANT(const Orbit& ORB, double VNODE, const Earth& EARTH, double VEARTH, Geo& GEO) {
  const double PI = pi();
  const double RAD = degree();
  const double EPS = OBLIQUITY_DEG * RAD;
  const double ce = std::cos(EPS);
  const double se = std::sin(EPS);

  // Meteoroid.
  const double q = ORB[orb::Q];
  const double e = ORB[orb::E];
  const double om = ORB[orb::PERI] * RAD;
  const double node = ORB[orb::NODE] * RAD;
  const double incl = ORB[orb::INCL] * RAD;
  const double v = VNODE * RAD;
  const double cv = std::cos(v);
  const double sv = std::sin(v);
  const double r = q * (1.0 + e) / (1.0 + e * cv);
  const double HFI = hfiOf(e, cv, sv);
  const double u = om + v;
  const double w = u - HFI;
  const double AV = visVivaSpeed(q, e, r);
  double x, y, z;
  equatorialVelocity(AV, w, node, incl, ce, se, MSG_VE, MSG_VH, x, y, z);

  // Earth.
  const double aE = EARTH[earth::A];
  const double eE = EARTH[earth::E];
  const double cvE = std::cos(VEARTH);
  const double svE = std::sin(VEARTH);
  const double rE = ellipseRadius(aE, eE, VEARTH);
  const double HFIE = hfiOf(eE, cvE, svE);
  const double uE = EARTH[earth::PERI] + VEARTH;
  const double wE = uE - HFIE;
  const double AVZ = GAUSS_K * std::sqrt(2.0 / rE - 1.0 / aE);
  const double nodeE = EARTH[earth::NODE];
  const double inclE = EARTH[earth::INCL];
  double xE, yE, zE;
  equatorialVelocity(AVZ, wE, nodeE, inclE, ce, se, MSG_VEZ, MSG_VHZ, xE, yE, zE);

  // Radiant: Earth's velocity less the meteoroid's, equatorial.
  const double Rx = xE - x;
  const double Ry = yE - y;
  const double Rz = zE - z;
  const double Vg = std::sqrt(Rx * Rx + Ry * Ry + Rz * Rz);

  double alpha;
  double delta;
  if (Vg == 0.0) {
    alpha = 0.0;
    delta = 0.0;
  } else {
    if (std::fabs(Rz) < 1e-12) {
      delta = 0.0;
    } else {
      const double cd2 = 1.0 - Rz * Rz / (Vg * Vg);
      if (cd2 <= 0.0) {
        delta = Rz > 0.0 ? PI / 2.0 : -PI / 2.0;
      } else {
        const double cd = std::sqrt(cd2);
        delta = std::atan((Rz / cd) / Vg);
      }
    }
    if (std::fabs(delta - PI / 2.0) < 1e-12 || std::fabs(delta + PI / 2.0) < 1e-12) {
      alpha = 0.0;
    } else {
      const double cosd = std::cos(delta);
      const double sinA = (Ry / Vg) / cosd;
      const double cosA = (Rx / Vg) / cosd;
      if (std::fabs(sinA * sinA + cosA * cosA - 1.0) > 1e-12) throw ConsistencyFailure(MSG_A);
      alpha = fullCircleAngle(sinA, cosA);
    }
  }

  GEO[geo::ALPHA] = (alpha * 180.0) / PI;
  GEO[geo::DELTA] = (delta * 180.0) / PI;
  GEO[geo::VG] = Vg * KM_PER_AU / SEC_PER_DAY;
  GEO[geo::VH] = AV * KM_PER_AU / SEC_PER_DAY;
}

}  // namespace shower
