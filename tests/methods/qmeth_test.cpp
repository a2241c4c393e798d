// Method Q: the perihelion distance that puts the arc's node at the Earth's
// distance; applicability, leftovers of arcs it cannot predict, and the
// Perseids as a physical check.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/methods_support.hpp"
#include "constants.hpp"
#include "methods/methods.hpp"

using namespace shower;
using namespace support;

namespace {

double cosd(double deg) { return std::cos(deg * kepler::DEG); }

// The parent's e, omega, Omega, i are copied into ORB(2..5); ORB(6) is never
// written.
void expectCopies(const Result& r, const Orbit& EB) {
  for (const Arc* a : {&r.pos, &r.pre}) {
    for (int k = orb::E; k <= orb::INCL; ++k) EXPECT_EQ(a->O[k], EB[k]) << k;
    EXPECT_EQ(a->O[orb::TPERI], SENTINEL);
  }
}

}  // namespace

TEST(Qmeth, PerseidsFromTheirParent) {
  const Result r = runMethod(QMETH, PERSEID_PARENT);
  ASSERT_TRUE(applicable(r.pos));
  const Geo& G = r.pos.G;
  std::printf("Perseids (Q, post): L %.2f  alpha %.2f  delta %.2f  Vg %.2f  Vh %.2f  D %.5f\n",
              G[geo::L], G[geo::ALPHA], G[geo::DELTA], G[geo::VG], G[geo::VH], r.pos.D);
  EXPECT_NEAR(G[geo::L], 140.0, 1.5);
  // The observed radiant, alpha 48, delta +58, to about 2 degrees on the sky.
  EXPECT_LT(separation(G[geo::ALPHA], G[geo::DELTA], 48.0, 58.0), 2.0);
  EXPECT_NEAR(G[geo::VG], 59.0, 1.0);
  // The maximum falls on 2026 August 12 (JD 2461264.5), give or take days.
  EXPECT_NEAR(G[geo::TMAX], centuries(2461264.5), 3.0 / 36525.0);
  expectConsistentArc(r.pos, true);
  expectConsistentArc(r.pre, false);
  expectCopies(r, PERSEID_PARENT);
}

TEST(Qmeth, CircularParentTakesTheEarthsDistance) {
  const Orbit EB = {0.7, 0.0, 40.0, 100.0, 20.0, 0.0};
  const Result r = runMethod(QMETH, EB);
  for (const Arc* a : {&r.pos, &r.pre}) {
    ASSERT_TRUE(applicable(*a));
    const double R = earthAt(a->G[geo::TMAX]).r();
    EXPECT_NEAR(a->O[orb::Q], R, 1e-14);
    EXPECT_NEAR(a->D, std::fabs(0.7 - R), 1e-14);
  }
  expectConsistentArc(r.pos, true);
  expectConsistentArc(r.pre, false);
  expectCopies(r, EB);
}

TEST(Qmeth, NodeAtRightAnglesToPerihelion) {
  // omega = 90: the nodes are at true anomalies 90 and 270, q' = R/(1 + e).
  const Orbit EB = {0.4, 0.8, 90.0, 10.0, 60.0, 0.0};
  const Result r = runMethod(QMETH, EB);
  for (const Arc* a : {&r.pos, &r.pre}) {
    ASSERT_TRUE(applicable(*a));
    EXPECT_NEAR(a->O[orb::Q], earthAt(a->G[geo::TMAX]).r() / 1.8, 1e-14);
  }
}

TEST(Qmeth, ParentWithItsNodeAtTheEarthsDistanceIsKept) {
  const double e = 0.6, omega = 250.0, node = 30.0;
  // Post arc, omega > 180: ascending node, true anomaly 360 - omega = 110.
  const Result first = runMethod(QMETH, {0.5, e, omega, node, 15.0, 0.0});
  const double R = earthAt(first.pos.G[geo::TMAX]).r();
  const double q = R * (1 + e * cosd(110.0)) / (1 + e);
  const Result r = runMethod(QMETH, {q, e, omega, node, 15.0, 0.0});
  EXPECT_NEAR(r.pos.O[orb::Q], q, 1e-14);
  EXPECT_LT(r.pos.D, 1e-14);
  EXPECT_EQ(r.pos.G[geo::TMAX], first.pos.G[geo::TMAX]);  // the search ignores q
}

TEST(Qmeth, NodeBeyondTheAsymptoteOfAHyperbola) {
  // e = 2, omega = 30: the post-perihelion node at true anomaly 150 has
  // 1 + e cos VN < 0 (asymptotes at +-120): q' < 0, not applicable. The
  // pre-perihelion node at 330 is computed.
  const Orbit EB = {0.5, 2.0, 30.0, 100.0, 40.0, 0.0};
  const Result r = runMethod(QMETH, EB);
  EXPECT_EQ(r.pos.D, NOT_APPLICABLE);
  // Leftovers: the search ran (GEO(1) is still the Earth's heliocentric
  // longitude, at the node: Omega + 180), q' was stored, RADIANT was not called.
  EXPECT_NEAR(r.pos.G[geo::L], 280.0, 0.01);
  const double R = earthAt(r.pos.G[geo::TMAX]).r();
  EXPECT_NEAR(r.pos.O[orb::Q], R * (1 + 2.0 * cosd(150.0)) / 3.0, 1e-14);
  EXPECT_LT(r.pos.O[orb::Q], 0.0);
  for (int k : {geo::ALPHA, geo::DELTA, geo::VG, geo::VH}) EXPECT_EQ(r.pos.G[k], SENTINEL);

  ASSERT_TRUE(applicable(r.pre));
  expectConsistentArc(r.pre, false);
  expectCopies(r, EB);
}

TEST(Qmeth, ParabolaWithANodeAtInfinity) {
  struct Case {
    const char* label;
    double omega;
    bool postApplicable;
  };
  for (const Case& c : {Case{"omega 0: post node at 180", 0.0, false},
                        Case{"omega 180: pre node at 180", 180.0, true}}) {
    SCOPED_TRACE(c.label);
    const Orbit EB = {0.3, 1.0, c.omega, 200.0, 70.0, 0.0};
    const Result r = runMethod(QMETH, EB);
    const Arc& dead = c.postApplicable ? r.pre : r.pos;
    const Arc& live = c.postApplicable ? r.pos : r.pre;
    EXPECT_EQ(dead.D, NOT_APPLICABLE);
    for (double g : dead.G) EXPECT_EQ(g, SENTINEL);  // no search at all
    EXPECT_EQ(dead.O[orb::Q], SENTINEL);
    ASSERT_TRUE(applicable(live));
    expectConsistentArc(live, c.postApplicable);
    expectCopies(r, EB);
  }
}
