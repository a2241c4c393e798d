// EARTHORB at the reference epochs with published digits, over the whole range
// of accepted years, and the consistency of its position with its elements.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "../support/kepler.hpp"
#include "constants.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

using namespace shower;

namespace {

struct Reference {
  const char* label;
  double T;
  // NaN where no value is published; each value is checked to half a unit of
  // its last published digit.
  double e, peri, node, incl, L, v, r, X, Y, Z;
};

const double NO = std::nan("");
const Reference REFERENCES[] = {
    {"J2000.0", 0.0, 0.0167086172, 1.7965956473, kepler::PI / 2.0, 0.0, 1.75347031435,
     6.2385886280, 0.983308451, -0.177204626, 0.967209403, 0.0},
    {"J1900.0", -1.0, 0.0167505308, 1.7909684693, 6.1979138653, 0.000228011384, NO, 6.2557244317,
     NO, -0.188313964, 0.965055077, 0.000215587114},
    {"J2025.0", 0.25, NO, NO, 3.0510607430, 0.000056952227, NO, NO, NO, -0.174423964, 0.967728686,
     -0.000053990498},
};

void expectDigits(const char* what, double got, double published, double halfUnit) {
  if (std::isnan(published)) return;
  EXPECT_NEAR(got, published, halfUnit) << what;
}

}  // namespace

TEST(Earthorb, PublishedValuesAtReferenceEpochs) {
  for (const Reference& ref : REFERENCES) {
    SCOPED_TRACE(ref.label);
    double X, Y, Z;
    Elem E;
    EARTHORB(ref.T, X, Y, Z, E);
    expectDigits("e", E[elem::E], ref.e, 0.5e-10);
    expectDigits("perihelion", E[elem::PERI], ref.peri, 0.5e-10);
    expectDigits("node", E[elem::NODE], ref.node, 0.5e-10);
    expectDigits("inclination", E[elem::INCL], ref.incl, 0.5e-12);
    expectDigits("L", E[elem::L], ref.L, 0.5e-11);
    expectDigits("v", E[elem::V], ref.v, 0.5e-10);
    expectDigits("r", std::sqrt(X * X + Y * Y + Z * Z), ref.r, 0.5e-9);
    expectDigits("X", X, ref.X, 0.5e-9);
    expectDigits("Y", Y, ref.Y, 0.5e-9);
    expectDigits("Z", Z, ref.Z, 0.5e-12);
  }
}

TEST(Earthorb, AtJ2000TheNodeComesFromTheVanishingCosineRule) {
  double X, Y, Z;
  Elem E;
  EARTHORB(0.0, X, Y, Z, E);
  EXPECT_EQ(E[elem::NODE], pi() / 2.0);
  EXPECT_EQ(E[elem::INCL], 0.0);
  EXPECT_EQ(Z, 0.0);
  EXPECT_NEAR(E[elem::PERI] * 180.0 / pi(), 102.937348, 0.5e-6);
}

TEST(Earthorb, WholeRangeOfYearsStaysFiniteAndInRange) {
  // Year -9999 to 9999 is T from about -120 to +80; step a little over 33 days.
  for (double T = -120.0; T <= 80.0; T += 0.0913) {
    double X, Y, Z;
    Elem E;
    EARTHORB(T, X, Y, Z, E);
    SCOPED_TRACE(T);
    ASSERT_EQ(E[elem::A], 1.00000101778);
    ASSERT_GT(E[elem::E], 0.0);
    ASSERT_LT(E[elem::E], 0.03);
    for (int k : {elem::L, elem::PERI, elem::NODE, elem::V}) {
      ASSERT_GE(E[k], 0.0) << k;
      ASSERT_LT(E[k], 2.0 * kepler::PI) << k;
    }
    ASSERT_GE(E[elem::INCL], 0.0);
    ASSERT_LT(E[elem::INCL], 0.1);
    const double r = std::sqrt(X * X + Y * Y + Z * Z);
    ASSERT_NEAR(r, E[elem::A] * (1 - E[elem::E] * E[elem::E]) / (1 + E[elem::E] * std::cos(E[elem::V])),
                1e-12);
    // The mean longitude reduced by repeated steps of 2 pi agrees with an
    // exact remainder up to the rounding of the ~12000 steps.
    const double raw = 1.75347031435 + 628.307584918 * T - 9.9189e-08 * T * T + 7.3e-13 * T * T * T;
    double exact = std::fmod(raw, 2.0 * pi());
    if (exact < 0) exact += 2.0 * pi();
    double diff = std::fabs(E[elem::L] - exact);
    diff = std::fmin(diff, 2.0 * pi() - diff);
    ASSERT_LT(diff, 1e-7);
  }
}

TEST(Earthorb, PositionLiesInThePlaneOfItsElements) {
  // The position is perpendicular to the orbit pole built from the node and
  // inclination, and its longitude is the true anomaly plus the longitude of
  // perihelion to within the square of the (small) inclination.
  for (double T : {-100.0, -30.0, -1.0, 0.26, 5.0, 70.0}) {
    SCOPED_TRACE(T);
    double X, Y, Z;
    Elem E;
    EARTHORB(T, X, Y, Z, E);
    const kepler::Frame f = kepler::frame(0.0, E[elem::NODE], E[elem::INCL]);
    EXPECT_NEAR(kepler::dot(f.W, {X, Y, Z}), 0.0, 1e-15);
    const double lon = std::atan2(Y, X) * 180.0 / kepler::PI;
    const double expect = (E[elem::V] + E[elem::PERI]) * 180.0 / kepler::PI;
    const double tol = E[elem::INCL] * E[elem::INCL] * 180.0 / kepler::PI + 1e-9;
    EXPECT_NEAR(kepler::angdiff(lon, expect), 0.0, tol);
  }
}

namespace {

// The mean longitude as the plain loops of repeated addition leave it.
double literalMeanLongitude(double T) {
  const double TWOPI = 2.0 * (4.0 * std::atan(1.0));
  const double T2 = T * T;
  const double T3 = T2 * T;
  double L = 1.75347031435 + 628.307584918 * T - 9.9189e-08 * T2 + 7.3e-13 * T3;
  while (L < 0.0) L = L + TWOPI;
  while (L >= TWOPI) L = L - TWOPI;
  return L;
}

// Regression: the reduction of the mean longitude made each of its up to
// 12,000 additions of 2pi one by one, so that a run in year -9999 took 60 ms
// and the costliest one seconds; the reduction in runs must leave the same bits.
TEST(Earthorb, MeanLongitudeReductionLeavesTheBitsOfTheRepeatedAdditions) {
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> anyT(-121.0, 81.0);
  double X, Y, Z;
  shower::Elem ELEM;
  auto check = [&](double T) {
    shower::EARTHORB(T, X, Y, Z, ELEM);
    const double want = literalMeanLongitude(T);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ELEM[shower::elem::L]), std::bit_cast<std::uint64_t>(want))
        << "T = " << T << ": " << ELEM[shower::elem::L] << " against " << want;
  };
  for (int j = 0; j < 20000; ++j) check(anyT(rng));
  // Dense runs at both ends of the accepted years and around J2000.
  for (const double T0 : {-120.6, -100.0, -0.01, 0.0, 79.9}) {
    for (int j = 0; j < 2000; ++j) check(T0 + j * 1e-4);
  }
  // The mean longitude starting just beyond powers of two in magnitude.
  for (int k = 3; k <= 17; ++k) {
    const double target = std::ldexp(1.0, k);
    for (const double sign : {-1.0, 1.0}) {
      const double T = (sign * target - 1.75347031435) / 628.307584918;
      for (int j = -50; j <= 50; ++j) check(T + j * 1e-15 * (1.0 + std::fabs(T)));
    }
  }
}

}  // namespace
