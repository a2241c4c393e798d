// Shared by the method tests: the year of investigation, output arrays filled
// with a sentinel so that untouched elements can be seen, and an independent
// check of a predicted arc (the fitted orbit has a node at the Earth's place at
// the time of the maximum, and the radiant follows from the two velocities).
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "kepler.hpp"
#include "constants.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

namespace support {

using shower::Geo;
using shower::Orbit;

// Julian centuries from J2000.0 of a Julian date.
inline double centuries(double jd) { return (jd - 2451545.0) / 36525.0; }

// Year 2026: 1 January 2026 and 1 January 2027, 0h.
inline const double TBEG = centuries(2461041.5);
inline const double TEND = centuries(2461406.5);

inline constexpr double SENTINEL = -777.0;

struct Arc {
  Geo G;
  Orbit O;
  double D;
};
struct Result {
  Arc pos, pre;
};

using Method = void (*)(double, double, const Orbit&, Geo&, Orbit&, double&, Geo&, Orbit&,
                        double&);

inline Result runMethod(Method m, const Orbit& EB, double tbeg = TBEG, double tend = TEND) {
  Result r;
  for (Arc* a : {&r.pos, &r.pre}) {
    a->G.fill(SENTINEL);
    a->O.fill(SENTINEL);
    a->D = SENTINEL;
  }
  m(tbeg, tend, EB, r.pos.G, r.pos.O, r.pos.D, r.pre.G, r.pre.O, r.pre.D);
  return r;
}

inline bool applicable(const Arc& a) { return a.D < shower::NOT_APPLICABLE_MIN; }

struct EarthAt {
  double X, Y, Z;
  shower::Elem E;
  double r() const { return std::sqrt(X * X + Y * Y + Z * Z); }
};
inline EarthAt earthAt(double T) {
  EarthAt x{};
  shower::EARTHORB(T, x.X, x.Y, x.Z, x.E);
  return x;
}

// Independent judgement of an applicable arc: the fitted orbit has a node
// within the search's resolution of the Earth's place at the time of the
// maximum, the solar longitude is opposite the Earth's heliocentric longitude,
// and the radiant and speeds are those of the velocities there (perifocal
// formulas, not RADIANT). rTol: allowed relative miss of the distance.
inline void expectConsistentArc(const Arc& a, bool post, double rTol = 1e-10) {
  using namespace shower;
  const EarthAt t = earthAt(a.G[geo::TMAX]);
  // The Earth's heliocentric longitude as the search reckons it, true anomaly
  // plus longitude of perihelion (it departs from the longitude of the
  // position vector by the square of the Earth's small inclination).
  const double lonE = (t.E[elem::V] + t.E[elem::PERI]) / kepler::DEG;
  EXPECT_NEAR(kepler::angdiff(a.G[geo::L] + 180.0, lonE), 0.0, 1e-9);
  EXPECT_GE(a.G[geo::L], 0.0);
  EXPECT_LT(a.G[geo::L], 360.0);

  const Orbit& O = a.O;
  // The node whose longitude is that of the Earth; its true anomaly.
  double nu = -1;
  for (double cand : {180.0 - O[orb::PERI], 360.0 - O[orb::PERI]}) {
    const double c = kepler::wrap360(cand);
    // Direction only: any positive distance will do.
    const kepler::State s =
        kepler::meteoroidState(1.0, 0.0, O[orb::PERI], O[orb::NODE], O[orb::INCL], c);
    if (std::fabs(kepler::angdiff(std::atan2(s.r[1], s.r[0]) / kepler::DEG, lonE)) < 0.01) nu = c;
  }
  ASSERT_GE(nu, 0.0) << "no node of the fitted orbit at the Earth's longitude";
  if (post) {
    EXPECT_LE(nu, 180.0 + 1e-9);
  } else {
    if (nu < 1e-9) nu = 360.0;  // the ascending node at perihelion ends the arc
    EXPECT_GE(nu, 180.0 - 1e-9);
  }
  const double e = O[orb::E];
  const double rNode = O[orb::Q] * (1.0 + e) / (1.0 + e * std::cos(nu * kepler::DEG));
  EXPECT_NEAR(rNode / t.r(), 1.0, rTol);

  // Radiant from the two velocities.
  const kepler::State m =
      kepler::meteoroidState(O[orb::Q], e, O[orb::PERI], O[orb::NODE], O[orb::INCL], nu);
  const double eE = t.E[elem::E];
  const kepler::State s = kepler::stateOf(
      t.E[elem::A] * (1.0 - eE * eE), eE, t.E[elem::PERI] - t.E[elem::NODE], t.E[elem::NODE],
      t.E[elem::INCL], t.E[elem::V]);
  const kepler::Direction d = kepler::directionOf(kepler::toEquator(kepler::sub(s.v, m.v)));
  EXPECT_NEAR(kepler::angdiff(a.G[geo::ALPHA], d.alpha) * std::cos(d.delta * kepler::DEG), 0.0,
              1e-7);
  EXPECT_NEAR(a.G[geo::DELTA], d.delta, 1e-7);
  EXPECT_NEAR(a.G[geo::VG], d.length * kepler::KMS, 1e-7);
  EXPECT_NEAR(a.G[geo::VH], kepler::norm(m.v) * kepler::KMS, 1e-7);
}

// Great-circle distance [degrees] between two directions (alpha, delta) [degrees].
inline double separation(double a1, double d1, double a2, double d2) {
  const double D = kepler::DEG;
  const double c = std::sin(d1 * D) * std::sin(d2 * D) +
                   std::cos(d1 * D) * std::cos(d2 * D) * std::cos((a1 - a2) * D);
  return std::acos(std::fmin(1.0, c)) / D;
}

// The Perseids' parent: q, e, omega, Omega, i and the perihelion of
// 1992 December 12.3 (JD 2448968.8).
inline const Orbit PERSEID_PARENT = {0.9595, 0.9632, 153.0, 139.4, 113.5,
                                     centuries(2448968.8)};

}  // namespace support
