// Method W: the argument of perihelion that turns the arc's node to the
// Earth's distance; applicability, the ends of the range of distances, the
// table of the new omega, the D-discriminant and the leftovers.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/methods_support.hpp"
#include "constants.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"

using namespace shower;
using namespace support;

namespace {

double earthDistanceAtNode(const Orbit& EB, bool post) {
  double lambda, vn;
  nodeOfArc(EB[orb::PERI], EB[orb::NODE], post, lambda, vn);
  Geo G{};
  EarthAtMax EM;
  nodePassage(TBEG, TEND, lambda * (pi() / 180.0), false, G, EM);
  return EM.R;
}

void expectCopies(const Result& r, const Orbit& EB) {
  for (const Arc* a : {&r.pos, &r.pre}) {
    for (int k : {orb::Q, orb::E, orb::NODE, orb::INCL}) EXPECT_EQ(a->O[k], EB[k]) << k;
    EXPECT_EQ(a->O[orb::TPERI], SENTINEL);
  }
}

}  // namespace

TEST(Wmeth, ParentsThatCannotReachTheEarthAreRejectedWithoutSearch) {
  struct Case {
    const char* label;
    double q, e;
  };
  const Case cases[] = {
      {"circular at 1 AU", 1.0, 0.0},
      {"circular, tiny e", 1.0, 1e-13},
      {"perihelion beyond 1.1 AU", 1.2, 0.5},
      {"e = 0.999 is not above 0.999", 1.2, 0.999},
      {"aphelion inside 0.9 AU", 0.3, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Orbit EB = {c.q, c.e, 40.0, 100.0, 30.0, 0};
    const Result r = runMethod(WMETH, EB);
    for (const Arc* a : {&r.pos, &r.pre}) {
      EXPECT_EQ(a->D, NOT_APPLICABLE);
      for (double x : a->G) EXPECT_EQ(x, SENTINEL);
      for (int k = orb::Q; k <= orb::INCL; ++k) EXPECT_EQ(a->O[k], EB[k]);
      EXPECT_EQ(a->O[orb::TPERI], SENTINEL);
    }
  }
}

TEST(Wmeth, NearParabolicParentBeyondTheEarthPassesTheFirstTestOnly) {
  // e > 0.999 skips the distance tests; with q = 2 no point of the conic is at
  // the Earth's distance, so each arc fails after its search.
  for (double e : {0.9995, 1.0, 3.0}) {
    SCOPED_TRACE(e);
    const Orbit EB = {2.0, e, 40.0, 100.0, 30.0, 0};
    const Result r = runMethod(WMETH, EB);
    for (const Arc* a : {&r.pos, &r.pre}) {
      EXPECT_EQ(a->D, NOT_APPLICABLE);
      EXPECT_NE(a->G[geo::TMAX], SENTINEL);
      EXPECT_NE(a->G[geo::L], SENTINEL);
      for (int k : {geo::ALPHA, geo::DELTA, geo::VG, geo::VH}) EXPECT_EQ(a->G[k], SENTINEL);
      EXPECT_EQ(a->O[orb::PERI], EB[orb::PERI]);
    }
    // GEO(1) is left as the Earth's heliocentric longitude at the node.
    EXPECT_NEAR(r.pos.G[geo::L], 280.0, 0.01);
    EXPECT_NEAR(r.pre.G[geo::L], 100.0, 0.01);
  }
}

TEST(Wmeth, ParentWithItsNodeAtTheEarthsDistanceKeepsItsOmega) {
  // Each cell of the table of the new omega, with q chosen so that the arc's
  // node of the parent lies at the Earth's distance: omega' = omega, D = 0.
  struct Case {
    const char* label;
    double omega;
    bool post;
    double vn;  // parent's true anomaly of the arc's node
  };
  const Case cases[] = {
      {"post, omega <= 180", 40.0, true, 140.0},
      {"pre, omega <= 180", 40.0, false, 320.0},
      {"post, omega > 180", 250.0, true, 110.0},
      {"pre, omega > 180", 250.0, false, 290.0},
  };
  const double e = 0.7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Orbit EB = {0.0, e, c.omega, 100.0, 30.0, 0};
    const double R = earthDistanceAtNode(EB, c.post);
    EB[orb::Q] = R * (1 + e * std::cos(c.vn * kepler::DEG)) / (1 + e);
    const Result r = runMethod(WMETH, EB);
    const Arc& a = c.post ? r.pos : r.pre;
    ASSERT_TRUE(applicable(a));
    EXPECT_NEAR(a.O[orb::PERI], c.omega, 1e-9);
    EXPECT_LT(a.D, 1e-10);
    expectConsistentArc(a, c.post);
    expectCopies(r, EB);
  }
}

TEST(Wmeth, EndsOfTheRangeOfDistances) {
  const double e = 0.5;
  Orbit EB = {0.0, e, 40.0, 100.0, 30.0, 0};
  const double R = earthDistanceAtNode(EB, true);
  struct Case {
    const char* label;
    double q;       // parent's perihelion distance
    double omega;   // expected omega' on the post arc (omega <= 180: 180 - v)
    double tol;
  };
  const Case cases[] = {
      // R = q: c = 1, v = 0, the node moves to perihelion.
      {"R at perihelion", R, 180.0, 1e-5},
      // q = R/(1 + e): the point at true anomaly 90 lies at R; c is within
      // 1e-12 of 0 and v = 90 exactly.
      {"R at the latus rectum", R / (1 + e), 90.0, 0.0},
      // R = aphelion: c = -1, v = 180, the node moves to aphelion.
      {"R at aphelion", R * (1 - e) / (1 + e), 0.0, 1e-5},
      // R up to 1e-6 (in c) beyond aphelion is clamped to it: v = 180 exactly.
      {"R just beyond aphelion", R * (1 - e * 1.0000005) / (1 + e), 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EB[orb::Q] = c.q;
    const Result r = runMethod(WMETH, EB);
    ASSERT_TRUE(applicable(r.pos));
    EXPECT_NEAR(r.pos.O[orb::PERI], c.omega, c.tol);
    // D = 2e |sin((omega - omega')/2)|.
    EXPECT_NEAR(r.pos.D, 2 * e * std::fabs(std::sin((40.0 - r.pos.O[orb::PERI]) * kepler::DEG / 2)),
                1e-14);
    expectConsistentArc(r.pos, true, 1e-6);
  }
  // Further beyond aphelion the arc is not applicable.
  EB[orb::Q] = R * (1 - e * 1.000002) / (1 + e);
  const Result r = runMethod(WMETH, EB);
  EXPECT_EQ(r.pos.D, NOT_APPLICABLE);
  EXPECT_EQ(r.pos.O[orb::PERI], 40.0);
  EXPECT_EQ(r.pos.G[geo::ALPHA], SENTINEL);
}

TEST(Wmeth, NewOmegaOfThePostArcAboveFullCircleIsNotReduced) {
  // Post arc, omega > 180, node moved to perihelion: omega' = 360 - 0 = 360.
  const double e = 0.5;
  Orbit EB = {0.0, e, 250.0, 100.0, 30.0, 0};
  EB[orb::Q] = earthDistanceAtNode(EB, true) * (1 + 1e-9);
  const Result r = runMethod(WMETH, EB);
  ASSERT_TRUE(applicable(r.pos));
  EXPECT_EQ(r.pos.O[orb::PERI], 360.0);
}

TEST(Wmeth, BothArcsOfAnEllipseCrossingTheEarthsOrbit) {
  const Orbit EB = {0.6, 0.6, 300.0, 45.0, 10.0, 0};
  const Result r = runMethod(WMETH, EB);
  for (bool post : {true, false}) {
    SCOPED_TRACE(post);
    const Arc& a = post ? r.pos : r.pre;
    ASSERT_TRUE(applicable(a));
    const double R = earthAt(a.G[geo::TMAX]).r();
    // The fitted node is at true anomaly v (post) or 360 - v (pre) with
    // cos v = ((1 + e) q/R - 1)/e, and omega' follows the table for omega > 180.
    const double v = std::acos(((1.6 * 0.6) / R - 1) / 0.6) / kepler::DEG;
    EXPECT_NEAR(a.O[orb::PERI], post ? 360.0 - v : 180.0 + v, 1e-9);
    EXPECT_NEAR(a.D, 1.2 * std::fabs(std::sin((300.0 - a.O[orb::PERI]) * kepler::DEG / 2)), 1e-14);
    expectConsistentArc(a, post);
  }
  expectCopies(r, EB);
}
