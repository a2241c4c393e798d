// Method B: the orbit nearest to the parent in the (q, e) plane among those
// with the arc's node at the Earth's distance; scans, tie rule, applicability
// and leftovers.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/methods_support.hpp"
#include "constants.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"

using namespace shower;
using namespace support;

namespace {

double cosd(double deg) { return std::cos(deg * kepler::DEG); }

// Distance in the (q, e) plane from (q, e) to the orbit e' of the family
// q'(e') = R (1 + e' c)/(1 + e').
double familyDistance(double ep, double c, double R, double q, double e) {
  const double qp = R * (1 + ep * c) / (1 + ep);
  return std::hypot(q - qp, ep - e);
}

// Independent minimum over 0 <= e' <= 5.1: a dense sample, then golden-section
// refinement around the best sample.
double familyMinimum(double c, double R, double q, double e, double& at) {
  double best = 1e300;
  for (int k = 0; k <= 51000; ++k) {
    const double ep = k * 1e-4;
    const double d = familyDistance(ep, c, R, q, e);
    if (d < best) {
      best = d;
      at = ep;
    }
  }
  double lo = std::fmax(0.0, at - 1e-4), hi = std::fmin(5.1, at + 1e-4);
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int k = 0; k < 100; ++k) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (familyDistance(a, c, R, q, e) < familyDistance(b, c, R, q, e)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  at = 0.5 * (lo + hi);
  return std::fmin(best, familyDistance(at, c, R, q, e));
}

// Earth's distance at the node-passage time of an arc's node, by the shared
// search that the method uses.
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
    for (int k = orb::PERI; k <= orb::INCL; ++k) EXPECT_EQ(a->O[k], EB[k]) << k;
    EXPECT_EQ(a->O[orb::TPERI], SENTINEL);
  }
}

}  // namespace

TEST(Bmeth, FindsTheNearestOrbitOfTheFamily) {
  struct Case {
    const char* label;
    Orbit EB;
  };
  const Case cases[] = {
      {"Perseids' parent", PERSEID_PARENT},
      {"short-period ellipse", {0.33, 0.85, 186.5, 334.6, 11.8, 0}},
      {"far parent", {2.5, 0.3, 60.0, 20.0, 10.0, 0}},
      {"hyperbola", {0.8, 1.6, 300.0, 80.0, 140.0, 0}},
      {"near-circular", {0.9, 0.03, 120.0, 250.0, 5.0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result r = runMethod(BMETH, c.EB);
    for (bool post : {true, false}) {
      const Arc& a = post ? r.pos : r.pre;
      ASSERT_TRUE(applicable(a));
      double lambda, vn;
      nodeOfArc(c.EB[orb::PERI], c.EB[orb::NODE], post, lambda, vn);
      const double R = earthAt(a.G[geo::TMAX]).r();
      double at = -1.0;
      const double dmin = familyMinimum(cosd(vn), R, c.EB[orb::Q], c.EB[orb::E], at);
      // The fine scan's step of 1e-4 in e' bounds the excess.
      EXPECT_GE(a.D, dmin - 1e-12);
      EXPECT_LE(a.D, dmin + 1e-4);
      EXPECT_NEAR(a.O[orb::E], at, 2e-4);
      EXPECT_NEAR(a.D, std::hypot(c.EB[orb::Q] - a.O[orb::Q], c.EB[orb::E] - a.O[orb::E]), 1e-14);
      expectConsistentArc(a, post);
    }
    expectCopies(r, c.EB);
  }
}

TEST(Bmeth, ParentWithItsNodeAtTheEarthsDistance) {
  // e = 0.6 and the node at the Earth's distance: the fit stays within one
  // fine step of the parent.
  const double e = 0.6;
  Orbit EB = {0.5, e, 40.0, 100.0, 30.0, 0};
  const double R = earthDistanceAtNode(EB, true);
  EB[orb::Q] = R * (1 + e * cosd(140.0)) / (1 + e);
  const Result r = runMethod(BMETH, EB);
  EXPECT_NEAR(r.pos.O[orb::E], e, 1e-4);
  EXPECT_LT(r.pos.D, 1e-4);
}

TEST(Bmeth, MinimumAtZeroEccentricityIsFoundFromTheStartOfTheFineScan) {
  // omega = 180 puts the post-perihelion node at perihelion (c = 1): every
  // orbit of the family has q' = R, so the distance is sqrt((q - R)^2 + e'^2)
  // and the circular orbit e' = 0 is the nearest. The coarse best e' = 0 makes
  // the fine scan start at 0, where it cannot do better.
  const Orbit EB = {0.5, 0.0, 180.0, 100.0, 30.0, 0};
  const Result r = runMethod(BMETH, EB);
  const double R = earthDistanceAtNode(EB, true);
  EXPECT_EQ(r.pos.O[orb::E], 0.0);
  EXPECT_EQ(r.pos.O[orb::Q], R);
  EXPECT_EQ(r.pos.D, std::fabs(0.5 - R));
}

TEST(Bmeth, OfTwoEqualDistancesTheSmallerEccentricityStays) {
  // c = 1 and q = R as above, so d = |e' - e| to the last bit. With e exactly
  // halfway between two points of the fine scan (which starts at 0, the
  // coarse best being 0.1), both points give the same distance.
  Orbit EB = {0.0, 0.0, 180.0, 100.0, 30.0, 0};
  const double R = earthDistanceAtNode(EB, true);
  EB[orb::Q] = R;
  double g = 0.0;
  bool tested = false;
  for (int k = 0; k < 1300 && !tested; ++k) {
    const double g1 = g + 0.0001;
    const double mid = (g + g1) / 2.0;
    if (k >= 1200 && mid - g == g1 - mid) {
      EB[orb::E] = mid;
      const Result r = runMethod(BMETH, EB);
      EXPECT_EQ(r.pos.O[orb::E], g) << k;
      EXPECT_EQ(r.pos.D, mid - g);
      tested = true;
    }
    g = g1;
  }
  EXPECT_TRUE(tested);
}

// Two trials whose squared distances differ while their rounded roots are
// equal: the later, of the smaller square, is no nearer, and the earlier
// (smaller) eccentricity stays. A search that compared the squares alone
// would take the later one. With c = 1 every trial has q' = R (to a rounding
// or so), and q = R + a makes the square a^2 + (e' - e)^2; with e a little
// above the middle of two points of the fine scan (which starts at 0, the
// coarse best being 0.1) the two squares can differ by a rounding step while
// their roots round alike. The fixture is searched for over a and e.
TEST(Bmeth, OfTwoRootsRoundedAlikeTheEarlierTrialStays) {
  Orbit EB = {0.0, 0.0, 180.0, 100.0, 30.0, 0};
  const double R = earthDistanceAtNode(EB, true);
  double g = 0.0;
  for (int k = 0; k < 1200; ++k) g = g + 0.0001;
  const double g1 = g + 0.0001;
  bool tested = false;
  for (int j = 0; j < 200 && !tested; ++j) {
    const double q = R + 0.5 + j * 0.001;
    auto square = [&](double ep, double e) {
      const double qp = (1.0 + ep * 1.0) * R / (ep + 1.0);
      return (q - qp) * (q - qp) + (ep - e) * (ep - e);
    };
    for (int i = 1; i < 2000 && !tested; ++i) {
      const double e = (g + g1) / 2.0 + i * 1e-14;
      const double s0 = square(g, e), s1 = square(g1, e);
      if (!(s1 < s0 && std::sqrt(s1) == std::sqrt(s0))) continue;
      EB[orb::Q] = q;
      EB[orb::E] = e;
      const Result r = runMethod(BMETH, EB);
      EXPECT_EQ(r.pos.O[orb::E], g) << j << " " << i;
      EXPECT_EQ(r.pos.D, std::sqrt(s0));
      tested = true;
    }
  }
  EXPECT_TRUE(tested);
}

TEST(Bmeth, ParabolaWithANodeAtInfinity) {
  for (double omega : {0.0, 180.0}) {
    SCOPED_TRACE(omega);
    const Orbit EB = {0.3, 1.0, omega, 200.0, 70.0, 0.0};
    const Result r = runMethod(BMETH, EB);
    const bool postDead = omega == 0.0;
    const Arc& dead = postDead ? r.pos : r.pre;
    const Arc& live = postDead ? r.pre : r.pos;
    EXPECT_EQ(dead.D, NOT_APPLICABLE);
    for (double x : dead.G) EXPECT_EQ(x, SENTINEL);
    EXPECT_EQ(dead.O[orb::Q], SENTINEL);
    EXPECT_EQ(dead.O[orb::E], SENTINEL);
    ASSERT_TRUE(applicable(live));
    expectConsistentArc(live, !postDead);
    expectCopies(r, EB);
  }
}

TEST(Bmeth, HyperbolicFitsAreAllowed) {
  // A strongly hyperbolic parent is fitted with e' near its own e, above the
  // coarse scan's last trial of 4.9.
  const Orbit EB = {0.9, 5.0, 100.0, 40.0, 30.0, 0};
  const Result r = runMethod(BMETH, EB);
  for (const Arc* a : {&r.pos, &r.pre}) {
    ASSERT_TRUE(applicable(*a));
    EXPECT_GT(a->O[orb::E], 4.8);
    EXPECT_LE(a->O[orb::E], 5.1 + 1e-9);
  }
}

TEST(Bmeth, FitOnTheFarBranchOfAHyperbolaIsAccepted) {
  // The interstellar comet C/2019 Q4: e = 3.36 and the post-perihelion node
  // (true anomaly 150.9) beyond the asymptote (107.3). The nearest orbit of
  // the family has q' < 0: no trial is rejected, so the arc gets a finite D.
  // At its node (r = R > 0) the vis-viva radicand 2/r - (1 - e')/q' is
  // negative: the speeds and the radiant come out as not-a-number, and the
  // self-checks of RADIANT, which fail only on a difference above the
  // tolerance, let them through.
  const Orbit EB = {2.00658189, 3.35621510, 209.12368, 308.14873, 44.05257, 0};
  const Result r = runMethod(BMETH, EB);
  const Arc& a = r.pos;
  ASSERT_TRUE(applicable(a));
  const double qp = a.O[orb::Q], ep = a.O[orb::E];
  EXPECT_LT(qp, 0.0);
  EXPECT_GT(ep, 1.0);
  const double R = earthAt(a.G[geo::TMAX]).r();
  const double c = cosd(360.0 - 209.12368);
  EXPECT_NEAR(qp * (1 + ep) / (1 + ep * c), R, 1e-12);
  EXPECT_LT(2 / R - (1 - ep) / qp, 0.0);
  EXPECT_NEAR(a.D, std::hypot(EB[orb::Q] - qp, EB[orb::E] - ep), 1e-14);
  for (int k : {geo::ALPHA, geo::DELTA, geo::VG, geo::VH}) EXPECT_TRUE(std::isnan(a.G[k])) << k;
}

TEST(Bmeth, CoarseScanBeginsWithTheCircularOrbit) {
  // C/1935 M1 (Jackson) in 2026, post-perihelion arc (node at true anomaly
  // 55.7 degrees): seen from the parent (q = 3.49 AU, e = 1), the distance to
  // the family has two minima, the circular orbit e' = 0 and, 5e-5 farther,
  // an orbit near e' = 0.45. The coarse trial 0.1 lies on the slope between
  // them, farther than 0.5: without the trial at e' = 0 the coarse best would
  // be 0.5 and the fine scan, from 0.3, would settle on the second minimum.
  const Orbit EB = {3.4857, 1.0, 124.3132, 74.2111, 141.9494, 0};
  const double q = EB[orb::Q], e = EB[orb::E];
  double lambda, vn;
  nodeOfArc(EB[orb::PERI], EB[orb::NODE], true, lambda, vn);
  const double R = earthDistanceAtNode(EB, true);
  const double c = cosd(vn);
  ASSERT_LT(familyDistance(0.0, c, R, q, e), familyDistance(0.5, c, R, q, e));
  ASSERT_LT(familyDistance(0.5, c, R, q, e), familyDistance(0.1, c, R, q, e));
  const Result r = runMethod(BMETH, EB);
  EXPECT_EQ(r.pos.O[orb::E], 0.0);
  EXPECT_EQ(r.pos.O[orb::Q], R);
  EXPECT_EQ(r.pos.D, std::sqrt((q - R) * (q - R) + e * e));
}

TEST(Bmeth, StronglyHyperbolicParentIsFittedAtTheEndOfTheScans) {
  // For e above about 5.2 the distance to the family falls all the way to
  // the last trial of the scans: the coarse best is its last trial, 4.9, and
  // the fine scan ends 0.2 beyond, at e' = 5.1 (less the roundings of some
  // 4000 additions, below 1e-11). D is the distance in the (q, e) plane to
  // the orbit found.
  for (double e : {5.3, 6.0, 9.99999999}) {
    SCOPED_TRACE(e);
    const Orbit EB = {0.9, e, 100.0, 40.0, 30.0, 0};
    const Result r = runMethod(BMETH, EB);
    for (bool post : {true, false}) {
      SCOPED_TRACE(post ? "post" : "pre");
      const Arc& a = post ? r.pos : r.pre;
      ASSERT_TRUE(applicable(a));
      double lambda, vn;
      nodeOfArc(EB[orb::PERI], EB[orb::NODE], post, lambda, vn);
      const double R = earthDistanceAtNode(EB, post);
      const double qp = a.O[orb::Q], ep = a.O[orb::E];
      EXPECT_NEAR(ep, 5.1, 1e-11);
      EXPECT_NEAR(qp, R * (1 + ep * cosd(vn)) / (1 + ep), 1e-14);
      EXPECT_LT(familyDistance(5.1, cosd(vn), R, EB[orb::Q], e),
                familyDistance(5.0999, cosd(vn), R, EB[orb::Q], e));
      EXPECT_EQ(a.D, std::sqrt((EB[orb::Q] - qp) * (EB[orb::Q] - qp) + (ep - e) * (ep - e)));
    }
  }
}
