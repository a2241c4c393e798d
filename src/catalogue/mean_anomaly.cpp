// The orbit of elements given by a mean anomaly at an epoch (the Minor
// Planet Center's minor-planet orbits, JPL's small-body database exports):
// the perihelion distance and the time of the perihelion passage the
// methods take, from the semi-major axis, the mean anomaly and the mean
// motion. One place for every format that gives them.
#include <charconv>
#include <cmath>

#include "catalogue/fields.hpp"
#include "constants.hpp"

namespace shower::catalogue {

namespace {

std::string shortest(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

}  // namespace

double meanMotionOfAxis(double a) {
  // Kepler's third law in the Gaussian units: n = k / a^(3/2) radians a
  // day, a in AU, k = 0.01720209895 the Gaussian gravitational constant
  // (constants.hpp; a defining constant of the IAU (1976) System of
  // Astronomical Constants); the mass of the small body is nothing beside
  // the Sun's. |a| for a hyperbola, whose a is negative.
  return (GAUSS_K * 180.0) / pi() / std::pow(std::fabs(a), 1.5);
}

double reducedMeanAnomaly(double m) {
  // fmod is exact: the result lies in (-360, 360) with the sign of m.
  double r = std::fmod(m, 360.0);
  if (r > 180.0) {
    r -= 360.0;
  } else if (r <= -180.0) {
    r += 360.0;
  }
  return r;
}

ParentOrbit orbitFromMeanAnomaly(const MeanAnomalyElements& m) {
  if (!std::isfinite(m.a) || m.a == 0.0 || (m.e < 1.0) != (m.a > 0.0) || m.e == 1.0) {
    throw OutOfRange("semi-major axis " + shortest(m.a) + " AU with eccentricity " + shortest(m.e) +
                     " is out of range: accepted is a > 0 for e < 1 (an ellipse) and a < 0 for e > 1 (a "
                     "hyperbola)");
  }
  if (!(m.n > 0.0) || !std::isfinite(m.n)) {
    throw OutOfRange("mean daily motion " + shortest(m.n) +
                     " is out of range: accepted is greater than 0 degrees a day");
  }
  if (!std::isfinite(m.meanAnomaly)) {
    throw OutOfRange("mean anomaly " + shortest(m.meanAnomaly) + " is out of range: accepted is a finite angle");
  }
  const double q = m.a * (1.0 - m.e);
  // On an ellipse the body passes perihelion once a revolution: the
  // passage taken is the one nearest the epoch, M in (-180, 180] degrees
  // (M = 200 is a passage 160 degrees of mean motion ahead rather than 200
  // behind). On a hyperbola there is one passage, M as it is.
  const double mean = m.e < 1.0 ? reducedMeanAnomaly(m.meanAnomaly) : m.meanAnomaly;
  const double tp = m.epochJd - mean / m.n;
  // A tiny n puts the passage ages away: the message names the elements it
  // comes from, not only the date that results.
  if (!accepted(Field::PerihelionJulianDate, tp)) {
    throw OutOfRange("perihelion passage epoch - M/n = JD " + shortest(tp) + " (mean anomaly " +
                     shortest(m.meanAnomaly) + " degrees, mean daily motion " + shortest(m.n) +
                     " degrees a day) is out of range: accepted is " + describe_range(Field::PerihelionJulianDate));
  }
  ParentOrbit orbit = ParentOrbit::with_perihelion_julian_date(q, m.e, m.peri, m.node, m.incl, tp);
  orbit.epoch_jd = m.epochJd;
  return orbit;
}

}  // namespace shower::catalogue
