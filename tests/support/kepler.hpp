// Independent two-body vector geometry for the tests: positions and velocities
// on a conic from the perifocal frame, orbital elements back from a state
// vector, the radiant as a vector direction. Written without the routines under
// test (no HFI angle, no quadrant rule), so it can judge them.
#pragma once

#include <array>
#include <cmath>

namespace kepler {

using Vec = std::array<double, 3>;

inline constexpr double PI = 3.141592653589793238462643383279502884;
inline constexpr double DEG = PI / 180.0;
inline constexpr double K = 0.01720209895;  // Gaussian constant
inline constexpr double MU = K * K;         // AU^3/day^2
inline constexpr double KMS = 149597870.0 / 86400.0;  // AU/day to km/s
inline constexpr double OBLIQ = 23.439291 * DEG;

inline Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec scale(double s, const Vec& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
inline Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Angle in degrees brought into [0, 360).
inline double wrap360(double x) {
  x = std::fmod(x, 360.0);
  if (x < 0) x += 360.0;
  return x;
}
// Smallest difference of two angles [degrees], -180..180.
inline double angdiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// Perifocal basis of an orbit (angles in radians): P towards perihelion, Q 90
// degrees ahead in the direction of motion, W the pole of the orbit.
struct Frame {
  Vec P, Q, W;
};
inline Frame frame(double omega, double node, double incl) {
  const double cw = std::cos(omega), sw = std::sin(omega);
  const double cn = std::cos(node), sn = std::sin(node);
  const double ci = std::cos(incl), si = std::sin(incl);
  return {{cw * cn - sw * ci * sn, cw * sn + sw * ci * cn, sw * si},
          {-sw * cn - cw * ci * sn, -sw * sn + cw * ci * cn, cw * si},
          {si * sn, -si * cn, ci}};
}

// Heliocentric ecliptic position [AU] and velocity [AU/day] on the conic with
// semi-latus rectum p [AU] and eccentricity e at true anomaly nu [radians].
struct State {
  Vec r, v;
};
inline State stateOf(double p, double e, double omega, double node, double incl, double nu) {
  const Frame f = frame(omega, node, incl);
  const double r = p / (1.0 + e * std::cos(nu));
  const double s = std::sqrt(MU / p);
  const double x = r * std::cos(nu), y = r * std::sin(nu);
  const double vx = -s * std::sin(nu), vy = s * (e + std::cos(nu));
  return {add(scale(x, f.P), scale(y, f.Q)), add(scale(vx, f.P), scale(vy, f.Q))};
}

// State of a meteoroid orbit given as q [AU], e, omega, node, incl [degrees] at
// true anomaly nu [degrees].
inline State meteoroidState(double q, double e, double omega, double node, double incl,
                            double nu) {
  return stateOf(q * (1.0 + e), e, omega * DEG, node * DEG, incl * DEG, nu * DEG);
}

// Ecliptic to equatorial and back (rotation about the x axis by the obliquity).
inline Vec toEquator(const Vec& a) {
  const double c = std::cos(OBLIQ), s = std::sin(OBLIQ);
  return {a[0], c * a[1] - s * a[2], s * a[1] + c * a[2]};
}
inline Vec toEcliptic(const Vec& a) {
  const double c = std::cos(OBLIQ), s = std::sin(OBLIQ);
  return {a[0], c * a[1] + s * a[2], -s * a[1] + c * a[2]};
}

// Right ascension [degrees, 0..360), declination [degrees] and length of an
// equatorial vector.
struct Direction {
  double alpha, delta, length;
};
inline Direction directionOf(const Vec& a) {
  double alpha = std::atan2(a[1], a[0]) / DEG;
  if (alpha < 0) alpha += 360.0;
  return {alpha, std::atan2(a[2], std::hypot(a[0], a[1])) / DEG, norm(a)};
}

// Orbital elements from a heliocentric ecliptic state vector: q [AU], e, omega,
// node, incl, nu [degrees]. Needs an inclined, non-circular orbit.
struct Elements {
  double q, e, omega, node, incl, nu;
};
inline Elements elementsOf(const Vec& r, const Vec& v) {
  const Vec h = cross(r, v);
  const double hn = norm(h);
  const Vec what = scale(1.0 / hn, h);
  const Vec n = {-h[1], h[0], 0.0};
  const Vec ev = scale(1.0 / MU, sub(scale(dot(v, v) - MU / norm(r), r), scale(dot(r, v), v)));
  Elements el{};
  el.e = norm(ev);
  el.q = (hn * hn / MU) / (1.0 + el.e);
  el.incl = std::atan2(std::hypot(h[0], h[1]), h[2]) / DEG;
  el.node = wrap360(std::atan2(h[0], -h[1]) / DEG);
  el.omega = wrap360(std::atan2(dot(cross(n, ev), what), dot(n, ev)) / DEG);
  el.nu = wrap360(std::atan2(dot(cross(ev, r), what), dot(ev, r)) / DEG);
  return el;
}

}  // namespace kepler
