// Orbit geometry core: the Earth's mean orbit and its state at an encounter,
// the radiant of a fitted orbit, the D-discriminant between two orbits, and
// the rules the computing routines share: the full- and half-circle angles,
// distance and true anomaly on a conic, the direction of motion and speed.
#pragma once

#include <cmath>

#include "records.hpp"

namespace shower {

// Full-circle angle [radians, 0..2pi) from a sine-like component S and a
// cosine-like component C: pi/2 or 3pi/2 when |C| < 1e-12, otherwise the
// quadrant of atan(S/C); a zero S counts as non-negative.
double fullCircleAngle(double S, double C);

// Half-circle angle [radians] from a sine-like component S and a cosine-like
// component C: pi/2 when |C| < 1e-12, otherwise atan(S/C), plus pi when that
// arc tangent is negative. 0..pi for S >= 0.
double halfCircleAngle(double S, double C);

// Heliocentric distance [AU] on the ellipse of semi-major axis a [AU] and
// eccentricity e at the true anomaly v [radians]: a(1 - e^2)/(1 + e cos v).
inline double ellipseRadius(double a, double e, double v) {
  return a * (1.0 - e * e) / (1.0 + e * std::cos(v));
}

// Cosine of the true anomaly at which the conic of perihelion distance q [AU]
// and eccentricity e reaches the heliocentric distance r [AU]:
// ((1 + e) q/r - 1)/e, from r = q(1 + e)/(1 + e cos v). It lies outside
// -1..1 where the conic does not reach r, and is not a number for e = 0.
inline double trueAnomalyCosine(double q, double e, double r) {
  return ((1.0 + e) * q / r - 1.0) / e;
}

// Earth's (Earth-Moon barycentre's) mean elements ELEM, true anomaly ELEM(7)
// and heliocentric ecliptic coordinates X, Y, Z [AU] at T [Julian centuries
// from J2000.0].
void EARTHORB(double T, double& X, double& Y, double& Z, Elem& ELEM);

// Direction of motion on a conic of eccentricity e at the true anomaly of
// cosine cv and sine sv: sinHFI = (1 + e cv)/N and cosHFI = -e sv/N,
// N = sqrt(e^2 + 2e cv + 1), of the angle HFI from the reversed velocity
// forward to the radius vector. Throws ConsistencyFailure(message) when
// sin^2 + cos^2 differs from 1 by more than 1e-12.
void hfiComponents(double e, double cv, double sv, const char* message, double& sinHFI,
                   double& cosHFI);

// Vis-viva speed k sqrt(2/r - (1 - e)/q) [AU/day] at the distance r [AU] on
// the conic of perihelion distance q [AU] and eccentricity e.
double visVivaSpeed(double q, double e, double r);

// Unit vector (px, py, pz), heliocentric ecliptic, of the direction with
// argument of latitude w [radians] in the orbit plane whose node and
// inclination have the cosines and sines cn, sn and ci, si.
void planeDirection(double w, double cn, double sn, double ci, double si, double& px, double& py,
                    double& pz);

// Heliocentric ecliptic velocity (vx, vy, vz) [AU/day] of a body moving at
// speed V [AU/day] whose reversed velocity has argument of latitude w
// [radians] in that plane: -V times the unit vector of planeDirection.
void velocityInPlane(double V, double w, double cn, double sn, double ci, double si, double& vx,
                     double& vy, double& vz);

// The Earth's orbit EARTH and true anomaly VEARTH [radians] as RADIANT takes
// them, from the elements ELEM of EARTHORB: a, e, argument of perihelion
// ELEM(4) - ELEM(5) (plus 2pi when negative), node, inclination.
void earthState(const Elem& ELEM, Earth& EARTH, double& VEARTH);

// The Earth's heliocentric ecliptic longitude [radians, 0..2pi) from the
// elements ELEM of EARTHORB: ELEM(7) + ELEM(4), less 2pi once when 2pi or more.
double earthLongitude(const Elem& ELEM);

// Radiant (GEO(2) alpha, GEO(3) delta [degrees], equinox 2000.0), geocentric
// and heliocentric speeds (GEO(4), GEO(5) [km/s]) of the meteoroid orbit ORB at
// true anomaly VNODE [degrees], with the Earth on the orbit EARTH at true
// anomaly VEARTH [radians]. Throws ConsistencyFailure on a failed self-check.
void RADIANT(const Orbit& ORB, double VNODE, const Earth& EARTH, double VEARTH, Geo& GEO);

// D-discriminant D between the orbits O1 and O2 (elements 1 to 5 read).
// Throws ConsistencyFailure on a failed self-check.
void DCRIT(const Orbit& O1, const Orbit& O2, double& D);

}  // namespace shower
