// DCRIT: the identities of the D-discriminant, the clamp of DAI near 4, the
// ARGS message, and a cross-check against the geometry of the two orbit planes
// computed with vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "../support/kepler.hpp"
#include "../support/largest_error.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

using namespace shower;
using kepler::DEG;

namespace {

double dcrit(const Orbit& a, const Orbit& b) {
  double D = -1.0;
  DCRIT(a, b, D);
  return D;
}

// D from vectors: the mutual inclination from the two orbit normals, and the
// angle between the perihelion directions as the difference of their angles
// from the line of intersection of the planes, each measured in its own plane
// in the direction of motion.
struct Geometric {
  double D, DAI;
};
Geometric geometric(const Orbit& a, const Orbit& b) {
  const kepler::Frame fa = kepler::frame(a[2] * DEG, a[3] * DEG, a[4] * DEG);
  const kepler::Frame fb = kepler::frame(b[2] * DEG, b[3] * DEG, b[4] * DEG);
  const kepler::Vec dn = kepler::sub(fa.W, fb.W);
  const double DAI = kepler::dot(dn, dn);  // (2 sin(I/2))^2
  const kepler::Vec L = kepler::cross(fa.W, fb.W);
  auto angleFromLine = [&L](const kepler::Frame& f) {
    return std::atan2(kepler::dot(kepler::cross(L, f.P), f.W), kepler::dot(L, f.P));
  };
  const double PIANG = angleFromLine(fa) - angleFromLine(fb);
  const double ee = a[1] + b[1];
  const double s = std::sin(PIANG / 2.0);
  const double D = std::sqrt(ee * ee * s * s + (a[0] - b[0]) * (a[0] - b[0]) +
                             (a[1] - b[1]) * (a[1] - b[1]) + DAI);
  return {D, DAI};
}

}  // namespace

TEST(Dcrit, IdenticalOrbitsGiveZero) {
  for (const Orbit& o : {Orbit{0.9595, 0.9632, 153.0, 139.4, 113.5, 0},
                         Orbit{0.1, 0.0, 0.0, 0.0, 0.0, 0}, Orbit{3.0, 5.0, 359.9, 359.9, 179.9, 0}}) {
    EXPECT_EQ(dcrit(o, o), 0.0);
  }
}

TEST(Dcrit, OrbitsDifferingInOneElement) {
  const Orbit base = {0.9, 0.7, 40.0, 120.0, 60.0, 0};
  Orbit o = base;
  o[orb::Q] = 1.25;
  EXPECT_DOUBLE_EQ(dcrit(base, o), 0.35);
  o = base;
  o[orb::E] = 0.2;
  EXPECT_DOUBLE_EQ(dcrit(base, o), 0.5);
  for (double dw : {10.0, -75.0, 180.0, 300.0}) {
    SCOPED_TRACE(dw);
    o = base;
    o[orb::PERI] = base[orb::PERI] + dw;
    EXPECT_NEAR(dcrit(base, o), 1.4 * std::fabs(std::sin(dw * DEG / 2.0)), 1e-14);
  }
}

TEST(Dcrit, EclipticOrbitsCompareLongitudesOfPerihelion) {
  // In the ecliptic the planes coincide (DAI = 0) and PI is the difference of
  // the longitudes of perihelion omega + node, for node differences on both
  // sides of 180 degrees.
  for (double dN : {0.0, 50.0, 179.0, 181.0, 250.0, 350.0, -100.0, -200.0, -340.0}) {
    SCOPED_TRACE(dN);
    const Orbit a = {1.0, 0.6, 30.0, 0.0, 0.0, 0};
    Orbit b = {0.8, 0.5, 75.0, 0.0, 0.0, 0};
    Orbit c = a;
    if (dN >= 0) {
      c[orb::NODE] = dN;
    } else {
      b[orb::NODE] = -dN;
    }
    const double dvarpi = (c[2] + c[3]) - (b[2] + b[3]);
    const double expect =
        std::sqrt(1.1 * 1.1 * std::pow(std::sin(dvarpi * DEG / 2.0), 2) + 0.04 + 0.01);
    EXPECT_NEAR(dcrit(c, b), expect, 1e-14);
  }
}

TEST(Dcrit, DaiNearFourIsClampedWithoutMessage) {
  // Perpendicular planes with nodes 180 degrees apart: DAI = 4 up to rounding.
  const Orbit a = {1.0, 0.5, 30.0, 10.0, 90.0, 0};
  Orbit b = a;
  b[orb::NODE] = 190.0;
  EXPECT_NEAR(dcrit(a, b), std::sqrt(3.9999999), 1e-12);
  EXPECT_NEAR(dcrit(b, a), std::sqrt(3.9999999), 1e-12);
  // Just inside the clamp range from below: 4 sin^2(89.995 deg) = 3.99999997;
  // the planes are still perpendicular, so PI is just the difference of omega.
  b[orb::NODE] = 189.99;
  EXPECT_NEAR(dcrit(a, b), std::sqrt(3.9999999), 1e-12);
  // Just outside it: no clamp.
  b[orb::NODE] = 189.95;
  const double dai = 4.0 * std::pow(std::sin(179.95 * DEG / 2.0), 2);
  ASSERT_LT(dai, 3.9999999);
  EXPECT_NEAR(dcrit(a, b), std::sqrt(dai), 1e-12);
}

TEST(Dcrit, ExchangingTheOrbitsGivesTheSameD) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int n = 0; n < 1000; ++n) {
    const Orbit a = {3 * u(gen), 2 * u(gen), 360 * u(gen), 360 * u(gen), 180 * u(gen), 0};
    const Orbit b = {3 * u(gen), 2 * u(gen), 360 * u(gen), 360 * u(gen), 180 * u(gen), 0};
    ASSERT_NEAR(dcrit(a, b), dcrit(b, a), 1e-13) << n;
  }
}

TEST(Dcrit, AgreesWithTheVectorGeometryOfThePlanes) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  support::LargestError worstDai, worstD;
  int used = 0;
  for (int n = 0; n < 20000; ++n) {
    const Orbit a = {3 * u(gen), 2 * u(gen), 360 * u(gen), 360 * u(gen), 180 * u(gen), 0};
    const Orbit b = {3 * u(gen), 2 * u(gen), 360 * u(gen), 360 * u(gen), 180 * u(gen), 0};
    const Geometric g = geometric(a, b);
    if (g.DAI >= 3.9999) continue;  // clamp and ill-conditioned node line
    // The mutual inclination alone: circular orbits with equal q.
    const Orbit ca = {1.0, 0.0, a[2], a[3], a[4], 0};
    const Orbit cb = {1.0, 0.0, b[2], b[3], b[4], 0};
    const double D0 = dcrit(ca, cb);
    ++used;
    const std::string label = "pair " + std::to_string(n);
    if (!(D0 >= 2.0)) worstDai.add(std::fabs(D0 * D0 - g.DAI), label);
    worstD.add(std::fabs(dcrit(a, b) - g.D), label);
  }
  std::printf("DCRIT vs vectors over %d pairs: largest |DAI difference| %.3g, |D difference| %.3g\n",
              used, worstDai.value(), worstD.value());
  EXPECT_LT(worstDai.value(), 1e-12);
  EXPECT_LT(worstD.value(), 1e-9);
}

// Both tests can only fail for angles far outside the accepted ranges: the
// identities that bound DAI by 4 and ARGS by 1 hold for any real angles, but an
// inclination of some 1e15 degrees loses the bits that tie sin(i1), sin(i2)
// and the functions of their sum and difference together.
TEST(Dcrit, DaiBeyondFourStopsWithItsMessageAndValue) {
  try {
    double D = 0;
    DCRIT({1.0, 0.5, 0.0, 0.0, 3e15, 0}, {1.0, 0.5, 0.0, 180.0, 60.0, 0}, D);
    ADD_FAILURE() << "no failure";
  } catch (const ConsistencyFailure& f) {
    EXPECT_EQ(f.record, "  ERROR IN SUBROUTINE `DCRIT` (QUANTITY DAI.GE.4).");
    ASSERT_TRUE(f.value.has_value());
    EXPECT_GE(*f.value, 4.0000001);
  }
}

TEST(Dcrit, ArgsBeyondOneStopsWithItsMessage) {
  try {
    double D = 0;
    DCRIT({1.0, 0.5, 0.0, 0.0, 7e15, 0}, {1.0, 0.5, 0.0, 180.0, 30.0, 0}, D);
    ADD_FAILURE() << "no failure";
  } catch (const ConsistencyFailure& f) {
    EXPECT_EQ(f.record, "  ERROR IN SUBROUTINE `DCRIT` (ABS(ARGS).GT.1).");
    EXPECT_FALSE(f.value.has_value());
  }
}
