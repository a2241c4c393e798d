// RADIANT against an independent perifocal-frame computation of both
// heliocentric velocities, and the special rules for the declination, the
// poles, the right ascension near 0/90/270/360 and its self-check messages.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

#include "../support/kepler.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

using namespace shower;
using kepler::DEG;
using kepler::Vec;

namespace {

const std::string MSG1 = "  ERROR IN SUBROUTINE `RADIANT` (ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)";
const std::string MSG2 = "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VE).";
const std::string MSG3 = "  ERROR IN SUBROUTINE `RADIANT` (AV.NE.VH).";
const std::string MSG4 = "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VEZ).";
const std::string MSG5 = "  ERROR IN SUBROUTINE `RADIANT` (AVZ.NE.VHZ).";
const std::string MSG6 = "  ERROR IN SUBROUTINE `RADIANT` (SIN**2(A) + COS**2(A).GT.1).";

// A slightly inclined Earth orbit with all angles away from special values.
const Earth EARTH0 = {1.00000101778, 0.0167086172, 1.8, 3.05, 0.0001, 0.0};
const double VEARTH0 = 2.3;

// Earth's heliocentric ecliptic state for an EARTH record and true anomaly.
kepler::State earthState(const Earth& E, double vE) {
  return kepler::stateOf(E[earth::A] * (1.0 - E[earth::E] * E[earth::E]), E[earth::E],
                         E[earth::PERI], E[earth::NODE], E[earth::INCL], vE);
}

struct Expected {
  double alpha, delta, vg, vh;
};
Expected independent(const Orbit& O, double v, const Earth& E, double vE) {
  const kepler::State m = kepler::meteoroidState(O[0], O[1], O[2], O[3], O[4], v);
  const kepler::State t = earthState(E, vE);
  const kepler::Direction d = kepler::directionOf(kepler::toEquator(kepler::sub(t.v, m.v)));
  return {d.alpha, d.delta, d.length * kepler::KMS, kepler::norm(m.v) * kepler::KMS};
}

void expectAgrees(const Orbit& O, double v, const Earth& E, double vE) {
  Geo G = {-7.0, -1, -1, -1, -1, 0.123};
  RADIANT(O, v, E, vE, G);
  const Expected x = independent(O, v, E, vE);
  // Near the poles the right ascension is ill-defined; weight it by cos(delta).
  EXPECT_NEAR(kepler::angdiff(G[geo::ALPHA], x.alpha) * std::cos(x.delta * DEG), 0.0, 1e-8);
  EXPECT_GE(G[geo::ALPHA], 0.0);
  EXPECT_LE(G[geo::ALPHA], 360.0);
  EXPECT_NEAR(G[geo::DELTA], x.delta, 1e-8);
  EXPECT_NEAR(G[geo::VG], x.vg, 1e-8);
  EXPECT_NEAR(G[geo::VH], x.vh, 1e-8);
  EXPECT_EQ(G[geo::L], -7.0);
  EXPECT_EQ(G[geo::TMAX], 0.123);
}

}  // namespace

TEST(Radiant, AgreesWithPerifocalVelocitiesOnNamedConics) {
  struct Case {
    const char* label;
    Orbit O;
    double v;
  };
  const Case cases[] = {
      {"circular", {1.0, 0.0, 40.0, 100.0, 30.0, 0}, 37.0},
      {"circular at v = 0", {0.7, 0.0, 10.0, 200.0, 150.0, 0}, 0.0},
      {"ellipse at perihelion", {0.5, 0.7, 120.0, 20.0, 70.0, 0}, 0.0},
      {"ellipse at aphelion", {0.5, 0.7, 120.0, 20.0, 70.0, 0}, 180.0},
      {"ellipse, pre-perihelion", {0.9, 0.6, 300.0, 45.0, 10.0, 0}, 250.0},
      {"parabola", {0.6, 1.0, 80.0, 300.0, 113.5, 0}, 120.0},
      {"hyperbola", {0.3, 2.5, 200.0, 10.0, 5.0, 0}, 100.0},
      {"ecliptic prograde", {0.4, 0.8, 30.0, 60.0, 0.0, 0}, 150.0},
      {"retrograde near 180", {0.95, 0.96, 153.0, 139.4, 179.9, 0}, 27.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectAgrees(c.O, c.v, EARTH0, VEARTH0);
  }
}

TEST(Radiant, AgreesWithPerifocalVelocitiesOnRandomConics) {
  std::mt19937 gen(20260101);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int n = 0; n < 2000; ++n) {
    const double e = u(gen) < 0.1 ? 1.0 : 3.0 * u(gen);
    Orbit O = {0.05 + 3.0 * u(gen), e, 360.0 * u(gen), 360.0 * u(gen), 180.0 * u(gen), 0};
    double v = 360.0 * u(gen);
    if (1.0 + e * std::cos(v * DEG) < 0.05) continue;  // beyond the asymptotes
    Earth E = {1.0 + 0.01 * u(gen), 0.03 * u(gen), 2 * kepler::PI * u(gen),
               2 * kepler::PI * u(gen), 0.001 * u(gen), 0};
    SCOPED_TRACE(n);
    expectAgrees(O, v, E, 2 * kepler::PI * u(gen));
    if (HasFailure()) break;
  }
}

TEST(Radiant, HeliocentricSpeedIsTheVisVivaSpeed) {
  Geo G{};
  // Circular: k/sqrt(q) at every point.
  for (double v : {0.0, 90.0, 200.0, 359.0}) {
    RADIANT({0.64, 0.0, 10.0, 20.0, 30.0, 0}, v, EARTH0, VEARTH0, G);
    EXPECT_NEAR(G[geo::VH], kepler::K / 0.8 * kepler::KMS, 1e-10);
  }
  // Parabola: k*sqrt(2/r), r = 2q/(1 + cos v).
  RADIANT({0.5, 1.0, 10.0, 20.0, 30.0, 0}, 90.0, EARTH0, VEARTH0, G);
  EXPECT_NEAR(G[geo::VH], kepler::K * std::sqrt(2.0 / 1.0) * kepler::KMS, 1e-10);
}

TEST(Radiant, EqualVelocitiesGiveZeroSpeedAndZeroRadiant) {
  // Meteoroid on the Earth's own circular orbit at the Earth's place: every
  // angle is zero, so the two velocity vectors are bit for bit the same.
  Geo G = {5, 9, 9, 9, 9, 6};
  RADIANT({1.0, 0.0, 0.0, 0.0, 0.0, 0}, 0.0, {1.0, 0.0, 0.0, 0.0, 0.0, 0}, 0.0, G);
  EXPECT_EQ(G[geo::ALPHA], 0.0);
  EXPECT_EQ(G[geo::DELTA], 0.0);
  EXPECT_EQ(G[geo::VG], 0.0);
  EXPECT_NEAR(G[geo::VH], kepler::K * kepler::KMS, 1e-12);
  EXPECT_EQ(G[geo::L], 5.0);
  EXPECT_EQ(G[geo::TMAX], 6.0);
}

namespace {

// The meteoroid orbit through the Earth's place whose geocentric velocity
// (Earth's less the meteoroid's, equatorial, AU/day) is G.
struct Encounter {
  Orbit O;
  double v;
};
Encounter encounterWith(const Vec& G) {
  const kepler::State t = earthState(EARTH0, VEARTH0);
  const Vec vm = kepler::sub(t.v, kepler::toEcliptic(G));
  const kepler::Elements el = kepler::elementsOf(t.r, vm);
  return {{el.q, el.e, el.omega, el.node, el.incl, 0}, el.nu};
}

Geo radiantOf(const Vec& G) {
  const Encounter x = encounterWith(G);
  Geo out{};
  RADIANT(x.O, x.v, EARTH0, VEARTH0, out);
  return out;
}

}  // namespace

TEST(Radiant, RadiantInTheEquatorHasDeclinationExactlyZero) {
  for (const Vec& G : {Vec{0.01, 0.02, 0.0}, Vec{-0.03, 0.005, 0.0}, Vec{0.004, -0.02, 0.0}}) {
    const Geo out = radiantOf(G);
    EXPECT_EQ(out[geo::DELTA], 0.0);
    EXPECT_NEAR(out[geo::ALPHA], kepler::directionOf(G).alpha, 1e-8);
  }
}

TEST(Radiant, RadiantAtAPoleHasRightAscensionZero) {
  for (double s : {1.0, -1.0}) {
    SCOPED_TRACE(s);
    const Geo out = radiantOf({0.0, 0.0, s * 0.02});
    EXPECT_EQ(out[geo::ALPHA], 0.0);
    EXPECT_NEAR(out[geo::DELTA], s * 90.0, 1e-12);
    EXPECT_NEAR(out[geo::VG], 0.02 * kepler::KMS, 1e-9);
  }
}

TEST(Radiant, RadiantAtTheSixHourAndEighteenHourCircle) {
  // cos A below 1e-12: 90 degrees for positive Ry, 270 for negative.
  EXPECT_DOUBLE_EQ(radiantOf({0.0, 0.02, 0.01})[geo::ALPHA], 90.0);
  EXPECT_DOUBLE_EQ(radiantOf({0.0, -0.02, -0.01})[geo::ALPHA], 270.0);
}

TEST(Radiant, TinyNegativeSineGivesRightAscensionJustBelow360) {
  const Geo out = radiantOf({0.02, -2e-12, 0.01});
  EXPECT_GT(out[geo::ALPHA], 359.999999);
  EXPECT_LT(out[geo::ALPHA], 360.0);
  const Geo pos = radiantOf({0.02, 2e-12, 0.01});
  EXPECT_GE(pos[geo::ALPHA], 0.0);
  EXPECT_LT(pos[geo::ALPHA], 1e-6);
}

TEST(Radiant, RadiantAMicroradianFromThePoleFailsTheRightAscensionCheck) {
  // 1 - Rz^2/Vg^2 is then about 1e-12 and carries a relative rounding error of
  // about 1e-4: sin^2 A + cos^2 A misses 1 by far more than 1e-12.
  for (double az : {0.3, 2.0, 4.0}) {
    SCOPED_TRACE(az);
    try {
      radiantOf({0.02e-6 * std::cos(az), 0.02e-6 * std::sin(az), 0.02});
      ADD_FAILURE() << "no failure";
    } catch (const ConsistencyFailure& f) {
      EXPECT_EQ(f.record, MSG6);
      EXPECT_FALSE(f.value.has_value());
    }
  }
}

TEST(Radiant, MessagesOfTheHfiCheck) {
  // An eccentricity so large that e^2 overflows makes N infinite and both
  // components of HFI zero.
  Geo G{};
  for (int side = 0; side < 2; ++side) {
    Orbit O = {0.5, 0.5, 10, 20, 30, 0};
    Earth E = EARTH0;
    (side == 0 ? O[orb::E] : E[earth::E]) = 1e200;
    SCOPED_TRACE(side == 0 ? "meteoroid" : "Earth");
    try {
      RADIANT(O, 60.0, E, VEARTH0, G);
      ADD_FAILURE() << "no failure";
    } catch (const ConsistencyFailure& f) {
      EXPECT_EQ(f.record, MSG1);
    }
  }
}

TEST(Radiant, MessagesOfTheSpeedChecks) {
  // A speed of about 1e13 AU/day has a rounding unit far above 1e-12: the
  // vector length then rarely equals the vis-viva speed within the tolerance.
  std::set<std::string> meteoroid, earthSide;
  Geo G{};
  for (int n = 0; n < 40; ++n) {
    const double v = 7.0 + 8.7 * n;
    try {
      RADIANT({1e-30, 0.3, 11.0 * n, 5.0 * n, 3.0 + 4.0 * n, 0}, v, EARTH0, VEARTH0, G);
    } catch (const ConsistencyFailure& f) {
      meteoroid.insert(f.record);
    }
    try {
      RADIANT({0.5, 0.3, 10, 20, 30, 0}, 60.0, {1e-30, 0.0, 0.1 * n, 0.2 * n, 0.3, 0}, v * DEG,
              G);
    } catch (const ConsistencyFailure& f) {
      earthSide.insert(f.record);
    }
  }
  ASSERT_FALSE(meteoroid.empty());
  ASSERT_FALSE(earthSide.empty());
  for (const std::string& m : meteoroid) EXPECT_TRUE(m == MSG2 || m == MSG3) << m;
  for (const std::string& m : earthSide) EXPECT_TRUE(m == MSG4 || m == MSG5) << m;
  EXPECT_TRUE(meteoroid.count(MSG2));
  EXPECT_TRUE(earthSide.count(MSG4));
}
