// Method H: unreachable distances and the circle, the node and inclination
// rules (U exactly 90 and 270 degrees, both sides of 90 degrees), the fitted
// orbit as the parent turned as a rigid body, the rule that any failure
// discards both arcs, the iteration bound, the Perseid parent, and the
// comet-list sweep.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

#include "../support/iterfit.hpp"
#include "../support/kepler.hpp"
#include "constants.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"

using namespace shower;
using iterfit::applicable;
using iterfit::Outputs;
using kepler::angdiff;
using kepler::DEG;
using kepler::Vec;
using kepler::wrap360;

namespace {

Outputs runH(double TBEG, double TEND, const Orbit& EB) {
  return iterfit::run(HMETH, TBEG, TEND, EB);
}

const double TBEG26 = iterfit::janFirst(2026);
const double TEND26 = iterfit::janFirst(2027);

// The parent orbit turned as a rigid body about the ecliptic line through the
// Sun at right angles to the longitude of its point at true anomaly vp
// [degrees], by the angle that brings the point into the ecliptic. Returns
// omega', node, incl [degrees] of the turned orbit, from its pole and
// perihelion vectors.
struct Turned {
  double peri, node, incl;
};
Turned turned(const Orbit& EB, double vp) {
  using namespace kepler;
  const Frame f = frame(EB[2] * DEG, EB[3] * DEG, EB[4] * DEG);
  const Vec x = add(scale(std::cos(vp * DEG), f.P), scale(std::sin(vp * DEG), f.Q));
  const double lam = std::atan2(x[1], x[0]);
  const double beta = std::asin(x[2]);
  const Vec axis = {-std::sin(lam), std::cos(lam), 0.0};
  auto rot = [&](const Vec& u, double t) {  // Rodrigues' rotation about axis
    return add(add(scale(std::cos(t), u), scale(std::sin(t), cross(axis, u))),
               scale(dot(axis, u) * (1.0 - std::cos(t)), axis));
  };
  const double t = std::fabs(rot(x, beta)[2]) < std::fabs(rot(x, -beta)[2]) ? beta : -beta;
  const Vec P = rot(f.P, t), W = rot(f.W, t);
  Turned r;
  r.incl = std::acos(W[2]) / DEG;
  r.node = wrap360(std::atan2(W[0], -W[1]) / DEG);
  const Vec N = {std::cos(r.node * DEG), std::sin(r.node * DEG), 0.0};
  r.peri = wrap360(std::atan2(dot(cross(N, P), W), dot(N, P)) / DEG);
  return r;
}

// True anomaly [degrees] on the arc of the point at the Earth's distance R.
double anomalyAt(const Orbit& EB, double R, bool post) {
  const double c = std::fmin(1.0, std::fmax(-1.0, iterfit::cosAt(EB[0], EB[1], R)));
  const double v = std::acos(c) / DEG;
  return post ? v : 360.0 - v;
}

void expectNoArc(const Outputs& o, const Orbit& EB) {
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  EXPECT_EQ(o.ORBPOS[orb::Q], EB[0]);
  EXPECT_EQ(o.ORBPRE[orb::Q], EB[0]);
  EXPECT_EQ(o.ORBPOS[orb::E], EB[1]);
  EXPECT_EQ(o.ORBPRE[orb::E], EB[1]);
  for (int k = orb::PERI; k < 6; ++k) {
    EXPECT_TRUE(std::isnan(o.ORBPOS[k])) << k;
    EXPECT_TRUE(std::isnan(o.ORBPRE[k])) << k;
  }
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(std::isnan(o.GEOPOS[k])) << k;
    EXPECT_TRUE(std::isnan(o.GEOPRE[k])) << k;
  }
}

}  // namespace

TEST(Hmeth, UnreachableDistancesAndCircles) {
  // The Earth stays within 0.983..1.017 AU; q and e are stored first.
  const double r0 = iterfit::earthAt(TBEG26).R;
  // A near-circle through the Earth's distance at TBEG: without the test on e
  // the first scan would accept it (c is rounding noise of about 1e-4).
  const double tinyE = 0.5e-12;
  const double qNear = r0 / (1.0 + tinyE);
  ASSERT_LE(std::fabs(iterfit::cosAt(qNear, tinyE, r0)), 1.0);
  struct Case {
    const char* label;
    Orbit EB;
  } cases[] = {
      {"circle at 1 AU", {1.0, 0.0, 40.0, 10.0, 20.0, 0}},
      {"near-circle through the Earth at TBEG", {qNear, tinyE, 40.0, 10.0, 20.0, 0}},
      {"q beyond reach", {1.05, 0.5, 40.0, 10.0, 20.0, 0}},
      {"hyperbola beyond reach", {1.03, 1.5, 200.0, 10.0, 120.0, 0}},
      {"aphelion 0.75 AU", {0.5, 0.2, 40.0, 10.0, 20.0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectNoArc(runH(TBEG26, TEND26, c.EB), c.EB);
  }
}

TEST(Hmeth, PointNinetyDegreesFromTheNode) {
  // q(1 + e) = Earth's distance at TBEG: the first scan stops at TBEG with
  // |c| < 1e-9, so v = 90 degrees exactly and U = omega + 90 is exactly 90
  // (omega = 0) or 270 degrees (omega = 180). The point lies 90 degrees of
  // longitude from the parent's node (delta = 90 or 270), highest above or
  // below the ecliptic; turning it into the ecliptic about the line of nodes
  // gives an orbit in the ecliptic (|cos delta| = 0): 0 degrees for a prograde
  // parent, 180 for a retrograde one. For i = 90 the side is left as found:
  // cos(delta) is +6e-17 at U = 90 (0 degrees) and -1.8e-16 at U = 270, where
  // the arc tangent plus 180 degrees gives 180 degrees. The node
  // is placed at the Earth's longitude at TBEG, so the arc converges at once.
  // U = 90 keeps the point as the ascending node, U = 270 makes it descending.
  struct Case {
    const char* label;
    double peri, incl, delta, inclOut;
    bool ascending;
  } cases[] = {
      {"U 90, prograde", 0.0, 30.0, 90.0, 0.0, true},
      {"U 90, retrograde", 0.0, 150.0, 270.0, 180.0, true},
      {"U 90, i = 90", 0.0, 90.0, 90.0, 0.0, true},
      {"U 270, prograde", 180.0, 30.0, 270.0, 0.0, false},
      {"U 270, retrograde", 180.0, 150.0, 90.0, 180.0, false},
      {"U 270, i = 90", 180.0, 90.0, 270.0, 180.0, false},
  };
  const iterfit::EarthNow E0 = iterfit::earthAt(TBEG26);
  const double e = 0.5, q = E0.R / (1.0 + e);
  ASSERT_LT(std::fabs(iterfit::cosAt(q, e, E0.R)), 1e-9);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const Orbit EB = {q, e, k.peri, wrap360(E0.lambda - k.delta), k.incl, 0};
    const Outputs o = runH(TBEG26, TEND26, EB);
    ASSERT_TRUE(applicable(o.DPOS));
    ASSERT_TRUE(applicable(o.DPRE));
    // The point's longitude is node + delta exactly as the method forms it
    // (U = 0 + pi/2 or pi + pi/2, and delta is pi/2 or 3pi/2 from the
    // vanishing cos U), within rounding of the Earth's longitude at TBEG. The
    // search carries its best difference into the fine pass, so TBEG itself,
    // found by the coarse pass, stays: the fine points near it are 2.5e-15
    // centuries off and farther in longitude, and a restarted best would move
    // the maximum to one of them.
    const double PI = kepler::PI;
    double lambda = EB[orb::NODE] * (PI / 180.0) + (k.delta == 90.0 ? PI / 2.0 : 3.0 * PI / 2.0);
    if (lambda >= 2.0 * PI) lambda = lambda - 2.0 * PI;
    Geo Gr{};
    EarthAtMax Er;
    nodePassage(TBEG26, TEND26, lambda, true, Gr, Er);
    ASSERT_NE(Gr[geo::TMAX], TBEG26);
    EXPECT_EQ(o.GEOPOS[geo::TMAX], TBEG26);
    const iterfit::EarthNow Em = iterfit::earthAt(o.GEOPOS[geo::TMAX]);
    const double vf = anomalyAt(EB, Em.R, true);  // the node's anomaly on the fitted orbit
    EXPECT_NEAR(vf, 90.0, 0.01);
    if (k.ascending) {
      EXPECT_NEAR(angdiff(o.ORBPOS[orb::NODE], E0.lambda), 0.0, 1e-9);
      EXPECT_NEAR(o.ORBPOS[orb::PERI], 360.0 - vf, 1e-7);
    } else {
      EXPECT_NEAR(angdiff(o.ORBPOS[orb::NODE], E0.lambda + 180.0), 0.0, 1e-9);
      EXPECT_NEAR(o.ORBPOS[orb::PERI], 180.0 - vf, 1e-7);
    }
    EXPECT_NEAR(o.ORBPOS[orb::INCL], k.inclOut, 1e-9);
    Geo G{};
    RADIANT(o.ORBPOS, vf, Em.EARTH, Em.VEARTH, G);
    for (int j = geo::ALPHA; j <= geo::VH; ++j) EXPECT_NEAR(o.GEOPOS[j], G[j], 1e-6) << j;
  }
}

TEST(Hmeth, FittedOrbitIsTheParentTurnedAsARigidBody) {
  // e = 0.6, q = 0.5: every Earth distance is reached, near v = 110 degrees
  // (post) and 250 degrees (pre). The table puts U = omega + v in all four
  // quadrants on both sides of 90 degrees of inclination. The turned orbit is
  // computed for the anomaly of the final R; the method placed the point for
  // the r of its last iteration (within 0.0001 AU), hence the tolerance.
  struct Case {
    double peri, node, incl;
  } cases[] = {
      {30, 40, 20},  {120, 200, 50},  {250, 300, 70}, {330, 100, 130},
      {60, 10, 160}, {200, 150, 100}, {100, 250, 85}, {300, 330, 95},
  };
  for (const Case& k : cases) {
    const Orbit EB = {0.5, 0.6, k.peri, k.node, k.incl, 0};
    SCOPED_TRACE(testing::Message() << k.peri << " " << k.node << " " << k.incl);
    const Outputs o = runH(TBEG26, TEND26, EB);
    ASSERT_TRUE(applicable(o.DPOS));
    ASSERT_TRUE(applicable(o.DPRE));
    for (int a = 0; a < 2; ++a) {
      const bool post = a == 0;
      SCOPED_TRACE(post ? "post" : "pre");
      const Orbit& ORB = post ? o.ORBPOS : o.ORBPRE;
      const Geo& GEO = post ? o.GEOPOS : o.GEOPRE;
      const iterfit::EarthNow Em = iterfit::earthAt(GEO[geo::TMAX]);
      const Turned t = turned(EB, anomalyAt(EB, Em.R, post));
      EXPECT_NEAR(angdiff(ORB[orb::PERI], t.peri), 0.0, 0.05);
      EXPECT_NEAR(angdiff(ORB[orb::NODE], t.node), 0.0, 0.05);
      EXPECT_NEAR(ORB[orb::INCL], t.incl, 0.05);
      EXPECT_EQ(ORB[orb::INCL] > 90.0, k.incl > 90.0);
    }
  }
}

TEST(Hmeth, AbandonedInALaterIteration) {
  // q = 0.975, aphelion 0.9947 AU: the first scan stops at TBEG (0.9833 AU);
  // the iterations drive the point to where the Earth is beyond the aphelion.
  const Orbit EB = {0.975, 0.01, 10.0, 165.0, 120.0, 0};
  const Outputs o = runH(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  EXPECT_TRUE(std::isnan(o.GEOPOS[geo::ALPHA]));
  EXPECT_TRUE(std::isnan(o.ORBPOS[orb::PERI]));
  ASSERT_TRUE(std::isfinite(o.GEOPOS[geo::TMAX]));
  EXPECT_LT(iterfit::cosAt(EB[0], EB[1], iterfit::earthAt(o.GEOPOS[geo::TMAX]).R), -1.000000001);
  // The last search was not the first: the first point lies elsewhere.
  const double U = wrap360(EB[2] + anomalyAt(EB, iterfit::earthAt(TBEG26).R, true));
  const double delta =
      std::atan2(std::sin(U * DEG) * std::cos(EB[4] * DEG), std::cos(U * DEG)) / DEG;
  EXPECT_GT(std::fabs(angdiff(o.GEOPOS[geo::L], EB[3] + delta)), 1.0);
}

TEST(Hmeth, LaterFailureDiscardsTheCompletedPostPerihelionArc) {
  // The post-perihelion arc is completed (its radiant is written); the first
  // search of the pre-perihelion arc finds the Earth closer to the Sun than
  // q, and both arcs become not applicable. Method A keeps the first arc.
  const Orbit EB = {0.99, 0.1, 10.0, 45.0, 170.0, 0};
  const Outputs o = runH(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  for (int k = geo::ALPHA; k <= geo::VH; ++k) EXPECT_TRUE(std::isfinite(o.GEOPOS[k])) << k;
  for (int k = orb::PERI; k <= orb::INCL; ++k) EXPECT_TRUE(std::isfinite(o.ORBPOS[k])) << k;
  ASSERT_TRUE(std::isfinite(o.GEOPRE[geo::TMAX]));
  EXPECT_TRUE(std::isnan(o.GEOPRE[geo::ALPHA]));
  EXPECT_TRUE(std::isnan(o.ORBPRE[orb::PERI]));
  EXPECT_GT(iterfit::cosAt(EB[0], EB[1], iterfit::earthAt(o.GEOPRE[geo::TMAX]).R), 1.000000001);
  const Outputs a = iterfit::run(AMETH, TBEG26, TEND26, EB);
  EXPECT_TRUE(applicable(a.DPOS));
  EXPECT_EQ(a.DPRE, NOT_APPLICABLE);
}

TEST(Hmeth, IterationBoundEndsACycle) {
  // Near-circular parent whose post-perihelion iteration settles into a cycle
  // between Earth distances of about 0.986 and 0.991 AU. The iteration is
  // followed independently (arc cosine, atan2, the node-passage search with
  // its best difference carried into the fine pass) for 1000 searches.
  const Orbit EB = {0.96, 0.02, 135.0, 180.0, 60.0, 0};
  const double q = EB[0], e = EB[1];
  double r = iterfit::earthAt(TBEG26).R;
  double c = iterfit::cosAt(q, e, r);
  ASSERT_LE(std::fabs(c), 1.0);  // the first scan stops at TBEG
  std::vector<double> T(1001, 0.0);
  for (int n = 1; n <= 1000; ++n) {
    const double v = std::acos(std::fmin(1.0, std::fmax(-1.0, c)));
    const double U = EB[2] * DEG + v;
    const double delta = std::atan2(std::sin(U) * std::cos(EB[4] * DEG), std::cos(U));
    const double lambda = std::fmod(EB[3] * DEG + delta + 4.0 * kepler::PI, 2.0 * kepler::PI);
    Geo G{};
    EarthAtMax EM;
    nodePassage(TBEG26, TEND26, lambda, false, G, EM);
    c = iterfit::cosAt(q, e, EM.R);
    ASSERT_LE(std::fabs(c), 1.000000001) << n;  // always within reach
    ASSERT_GE(std::fabs(EM.R - r), 1e-4) << n;  // never converges
    r = EM.R;
    T[n] = G[geo::TMAX];
  }
  ASSERT_GT(std::fabs(T[1000] - T[999]), 10.0 / 36525.0);

  const Outputs o = runH(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  // The 1000th search was the last one; the arc was never completed and the
  // pre-perihelion arc never begun.
  EXPECT_NEAR(o.GEOPOS[geo::TMAX], T[1000], 1e-12);
  EXPECT_TRUE(std::isnan(o.GEOPOS[geo::ALPHA]));
  for (int k = orb::PERI; k < 6; ++k) EXPECT_TRUE(std::isnan(o.ORBPOS[k])) << k;
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(o.GEOPRE[k])) << k;
}

TEST(Hmeth, ArcEndsAtItsFirstStepBelowATenThousandthOfAnAU) {
  // 182P/LONEOS in 2026. The iteration is followed independently (as above),
  // r and c going on from the post- to the pre-perihelion arc, each arc
  // ending at its first |R - r| < 0.0001 AU. The pre-perihelion arc's second
  // step, 1.1e-4 AU, lies just above the tolerance (below twice it): the
  // third search, which ends the arc, moves the maximum by 0.1 day and the
  // radiant from 57.39 / -28.63 to 57.35 / -28.70 degrees, so the times of
  // the maximum pin the tolerance.
  const Orbit EB = {0.97802239, 0.66634235, 51.43386, 75.10005, 16.90929, 0};
  const double q = EB[0], e = EB[1];
  double r = 0.0, c = 0.0;
  ASSERT_TRUE(firstScan(TBEG26, TEND26, q, e, r, c));
  double T[2] = {0.0, 0.0};
  std::vector<double> steps[2];
  for (int a = 0; a < 2; ++a) {
    for (int n = 1; n <= 100; ++n) {
      const double v = std::acos(std::fmin(1.0, std::fmax(-1.0, c)));
      const double U = EB[2] * DEG + (a == 0 ? v : 2.0 * kepler::PI - v);
      const double delta = std::atan2(std::sin(U) * std::cos(EB[4] * DEG), std::cos(U));
      const double lambda = std::fmod(EB[3] * DEG + delta + 4.0 * kepler::PI, 2.0 * kepler::PI);
      Geo G{};
      EarthAtMax EM;
      nodePassage(TBEG26, TEND26, lambda, false, G, EM);
      c = iterfit::cosAt(q, e, EM.R);
      ASSERT_LE(std::fabs(c), 1.000000001) << a << " " << n;
      steps[a].push_back(std::fabs(EM.R - r));
      r = EM.R;
      T[a] = G[geo::TMAX];
      if (steps[a].back() < 1e-4) break;
    }
    ASSERT_LT(steps[a].back(), 1e-4) << a;
  }
  ASSERT_EQ(steps[1].size(), 3u);
  ASSERT_GE(steps[1][1], 1e-4);
  ASSERT_LT(steps[1][1], 2e-4);

  const Outputs o = runH(TBEG26, TEND26, EB);
  ASSERT_TRUE(applicable(o.DPOS));
  ASSERT_TRUE(applicable(o.DPRE));
  EXPECT_NEAR(o.GEOPOS[geo::TMAX], T[0], 1e-12);
  EXPECT_NEAR(o.GEOPRE[geo::TMAX], T[1], 1e-12);
}

TEST(Hmeth, PerseidParentGivesTheObservedRadiant) {
  // 109P/Swift-Tuttle, 2026: the post-perihelion arc must predict the
  // Perseids, observed at solar longitude 140.0, radiant 48.2 / +58.1,
  // Vg 59.1 km/s.
  const Orbit EB = {0.9595, 0.9632, 153.0, 139.4, 113.5, (2448968.8 - JD_J2000) / DAYS_PER_CENTURY};
  const double TBEG = (2461041.5 - JD_J2000) / DAYS_PER_CENTURY;
  const double TEND = (2461406.5 - JD_J2000) / DAYS_PER_CENTURY;
  const Outputs o = runH(TBEG, TEND, EB);
  ASSERT_TRUE(applicable(o.DPOS));
  EXPECT_LT(o.DPOS, 0.1);
  const Vec got = {std::cos(o.GEOPOS[geo::DELTA] * DEG) * std::cos(o.GEOPOS[geo::ALPHA] * DEG),
                   std::cos(o.GEOPOS[geo::DELTA] * DEG) * std::sin(o.GEOPOS[geo::ALPHA] * DEG),
                   std::sin(o.GEOPOS[geo::DELTA] * DEG)};
  const Vec obs = {std::cos(58.1 * DEG) * std::cos(48.2 * DEG),
                   std::cos(58.1 * DEG) * std::sin(48.2 * DEG), std::sin(58.1 * DEG)};
  EXPECT_LT(std::acos(kepler::dot(got, obs)) / DEG, 3.0);
  EXPECT_NEAR(o.GEOPOS[geo::L], 140.0, 2.0);
  EXPECT_NEAR(o.GEOPOS[geo::VG], 59.1, 2.0);
}

TEST(Hmeth, CometListSweep) {
  // Every tenth comet of the list, for the year of its perihelion: H ends,
  // and every applicable arc has the parent's q and e, its node at the
  // Earth's longitude at the maximum and at the parent's true anomaly for the
  // Earth's distance there, sin(i') = sin(i) |cos(delta)| on the parent's
  // side of 90 degrees, the rating of the stored orbit and the radiant of
  // that node.
  const auto comets = iterfit::readComets(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  ASSERT_GT(comets.size(), 3000u);
  const auto t0 = std::chrono::steady_clock::now();
  int runs = 0, arcs = 0;
  for (size_t n = 0; n < comets.size(); n += 10) {
    const iterfit::Comet& c = comets[n];
    if (!iterfit::acceptable(c.EB)) continue;
    SCOPED_TRACE(c.name);
    const double TBEG = iterfit::janFirst(c.year), TEND = iterfit::janFirst(c.year + 1);
    const Outputs o = runH(TBEG, TEND, c.EB);
    ++runs;
    EXPECT_EQ(applicable(o.DPOS), applicable(o.DPRE));
    for (int a = 0; a < 2; ++a) {
      const bool post = a == 0;
      const double D = post ? o.DPOS : o.DPRE;
      const Orbit& ORB = post ? o.ORBPOS : o.ORBPRE;
      const Geo& GEO = post ? o.GEOPOS : o.GEOPRE;
      if (!applicable(D)) {
        EXPECT_EQ(D, NOT_APPLICABLE);
        continue;
      }
      SCOPED_TRACE(post ? "post" : "pre");
      ++arcs;
      for (int k = 0; k < 6; ++k) ASSERT_TRUE(std::isfinite(GEO[k])) << k;
      for (int k = 0; k < 5; ++k) ASSERT_TRUE(std::isfinite(ORB[k])) << k;
      EXPECT_TRUE(std::isnan(ORB[5]));
      EXPECT_EQ(ORB[orb::Q], c.EB[0]);
      EXPECT_EQ(ORB[orb::E], c.EB[1]);
      const iterfit::EarthNow Em = iterfit::earthAt(GEO[geo::TMAX]);
      const double vp = anomalyAt(c.EB, Em.R, post);
      const bool asc = std::fabs(angdiff(ORB[orb::NODE], Em.lambda)) < 0.01;
      const bool desc = std::fabs(angdiff(ORB[orb::NODE] + 180.0, Em.lambda)) < 0.01;
      ASSERT_TRUE(asc != desc);
      EXPECT_NEAR(angdiff(ORB[orb::PERI] + vp, asc ? 0.0 : 180.0), 0.0, 1e-6);
      const double lambda = asc ? ORB[orb::NODE] : ORB[orb::NODE] + 180.0;
      const double cosDelta = std::cos((lambda - c.EB[3]) * DEG);
      EXPECT_NEAR(std::sin(ORB[orb::INCL] * DEG), std::sin(c.EB[4] * DEG) * std::fabs(cosDelta),
                  1e-9);
      if (std::fabs(cosDelta) > 1e-6) {
        EXPECT_EQ(asc, cosDelta > 0.0);
      }
      if (c.EB[4] != 90.0) {
        EXPECT_EQ(ORB[orb::INCL] >= 90.0, c.EB[4] > 90.0);
      }
      double Dk;
      DCRIT(c.EB, ORB, Dk);
      EXPECT_EQ(D, Dk);
      EXPECT_NEAR(GEO[geo::L], wrap360(Em.lambda - 180.0), 1e-9);
      Geo G{};
      RADIANT(ORB, vp, Em.EARTH, Em.VEARTH, G);
      for (int j = geo::ALPHA; j <= geo::VH; ++j) {
        EXPECT_NEAR(GEO[j], G[j], 1e-6 * (1.0 + std::fabs(G[j]))) << j;
      }
    }
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "HMETH sweep: " << runs << " comets, " << arcs << " applicable arcs, " << sec
            << " s\n";
  EXPECT_GT(arcs, 200);
}
