// Shared pieces of the tests of the iterating methods A and H: year bounds,
// the Earth's state at a moment, output records filled with a marker so that
// every element a method leaves alone stays recognisable, and the comet list.
#pragma once

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "comets.hpp"
#include "constants.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

namespace iterfit {

inline constexpr double PI = 3.141592653589793238462643383279502884;

// Julian centuries from J2000.0 of 1 January, 0h, of the year y, by the
// Gregorian day count (also before 1582: the tests only need a window of one
// year). Days are counted from a March-based year, so 1 January is day 1 of
// month 10 of year y - 1 + 4800; floor divisions keep negative years right.
inline double janFirst(int y) {
  const long Y = static_cast<long>(y) + 4800 - 1;
  const long M = 10;
  auto fdiv = [](long a, long b) { return static_cast<long>(std::floor(double(a) / double(b))); };
  const long jdn =
      1 + (153 * M + 2) / 5 + 365 * Y + fdiv(Y, 4) - fdiv(Y, 100) + fdiv(Y, 400) - 32045;
  return (static_cast<double>(jdn) - 0.5 - shower::JD_J2000) / shower::DAYS_PER_CENTURY;
}

// The Earth at T [Julian centuries]: heliocentric distance R [AU] and
// longitude [degrees, 0..360), and the orbit record handed to RADIANT.
struct EarthNow {
  double R = 0.0;
  double lambda = 0.0;
  shower::Earth EARTH{};
  double VEARTH = 0.0;
};
inline EarthNow earthAt(double T) {
  double X, Y, Z;
  shower::Elem E;
  shower::EARTHORB(T, X, Y, Z, E);
  EarthNow n;
  const double a = E[shower::elem::A], e = E[shower::elem::E], v = E[shower::elem::V];
  n.R = a * (1.0 - e * e) / (1.0 + e * std::cos(v));
  n.lambda = std::fmod((v + E[shower::elem::PERI]) * 180.0 / PI, 360.0);
  n.EARTH = {a,
             e,
             E[shower::elem::PERI] - E[shower::elem::NODE],
             E[shower::elem::NODE],
             E[shower::elem::INCL],
             0.0};
  if (n.EARTH[shower::earth::PERI] < 0) n.EARTH[shower::earth::PERI] += 2.0 * PI;
  n.VEARTH = v;
  return n;
}

// Cosine of the true anomaly at which the conic (q, e) reaches the distance r.
inline double cosAt(double q, double e, double r) {
  return ((1.0 + e) * q / r - 1.0) / e;
}
// Distance of the conic (q, e) at true anomaly v [degrees].
inline double distAt(double q, double e, double v) {
  return q * (1.0 + e) / (1.0 + e * std::cos(v * PI / 180.0));
}

// Outputs of one method call; every element starts as NaN.
struct Outputs {
  shower::Geo GEOPOS, GEOPRE;
  shower::Orbit ORBPOS, ORBPRE;
  double DPOS, DPRE;
  Outputs() {
    GEOPOS.fill(NAN);
    GEOPRE.fill(NAN);
    ORBPOS.fill(NAN);
    ORBPRE.fill(NAN);
    DPOS = DPRE = NAN;
  }
};
using Method = void (*)(double, double, const shower::Orbit&, shower::Geo&, shower::Orbit&, double&,
                        shower::Geo&, shower::Orbit&, double&);
inline Outputs run(Method m, double TBEG, double TEND, const shower::Orbit& EB) {
  Outputs o;
  m(TBEG, TEND, EB, o.GEOPOS, o.ORBPOS, o.DPOS, o.GEOPRE, o.ORBPRE, o.DPRE);
  return o;
}
inline bool applicable(double D) {
  return D < shower::NOT_APPLICABLE_MIN;
}

// The comet list, read by the shared reader.
using Comet = comets::Comet;
inline std::vector<Comet> readComets(const std::string& path) { return comets::read(path); }
using comets::acceptable;

}  // namespace iterfit
