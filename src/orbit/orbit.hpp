// Orbit geometry core: the Earth's mean orbit, the radiant of a fitted orbit,
// the D-discriminant between two orbits, and the quadrant rule they share.
#pragma once

#include "records.hpp"

namespace shower {

// Full-circle angle [radians, 0..2pi) from a sine-like component S and a
// cosine-like component C: pi/2 or 3pi/2 when |C| < 1e-12, otherwise the
// quadrant of atan(S/C); a zero S counts as non-negative.
double fullCircleAngle(double S, double C);

// Earth's (Earth-Moon barycentre's) mean elements ELEM, true anomaly ELEM(7)
// and heliocentric ecliptic coordinates X, Y, Z [AU] at T [Julian centuries
// from J2000.0].
void EARTHORB(double T, double& X, double& Y, double& Z, Elem& ELEM);

// Radiant (GEO(2) alpha, GEO(3) delta [degrees], equinox 2000.0), geocentric
// and heliocentric speeds (GEO(4), GEO(5) [km/s]) of the meteoroid orbit ORB at
// true anomaly VNODE [degrees], with the Earth on the orbit EARTH at true
// anomaly VEARTH [radians]. Throws ConsistencyFailure on a failed self-check.
void RADIANT(const Orbit& ORB, double VNODE, const Earth& EARTH, double VEARTH, Geo& GEO);

// D-discriminant D between the orbits O1 and O2 (elements 1 to 5 read).
// Throws ConsistencyFailure on a failed self-check.
void DCRIT(const Orbit& O1, const Orbit& O2, double& D);

}  // namespace shower
