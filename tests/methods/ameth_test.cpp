// Method A: entry tests, reproduction of a parent whose node already lies at
// the Earth's distance, the geometry of every fitted plane on real comets,
// abandonment in a later iteration, the iteration bound, the Perseid parent.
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
using kepler::wrap360;

namespace {

Outputs runA(double TBEG, double TEND, const Orbit& EB) {
  return iterfit::run(AMETH, TBEG, TEND, EB);
}

const double TBEG26 = iterfit::janFirst(2026);
const double TEND26 = iterfit::janFirst(2027);

// A fitted plane of method A found without its formulas: the argument of
// perihelion that puts a node at true anomaly vn [degrees] with sin(omega')
// of the sign of sin(omega); the inclinations i' and 180 - i' with
// sin(omega') sin(i') = Pz; each node from rotating the in-plane perihelion
// direction (cos w, sin w cos i', .) about the ecliptic pole onto P.
struct Plane {
  bool exists = false;
  double peri = 0, node = 0, incl = 0, D = 0;
  double lambda = 0;  // longitude of the node at vn [degrees]
};
Plane planeA(const Orbit& EB, double vn) {
  const kepler::Vec P = kepler::frame(EB[2] * DEG, EB[3] * DEG, EB[4] * DEG).P;
  const double wAsc = wrap360(360.0 - vn), wDesc = wrap360(180.0 - vn);
  const bool asc = std::sin(wAsc * DEG) * std::sin(EB[2] * DEG) >= 0.0;
  Plane best;
  const double w = asc ? wAsc : wDesc;
  double s = P[2] / std::sin(w * DEG);
  if (std::fabs(s) > 1.0000000001) return best;
  s = std::fmin(1.0, std::fmax(-1.0, s));
  const double i1 = std::asin(s) / DEG;
  for (double i : {i1, 180.0 - i1}) {
    Plane p;
    p.exists = true;
    p.peri = w;
    p.incl = i;
    p.node = wrap360((std::atan2(P[1], P[0]) -
                      std::atan2(std::sin(w * DEG) * std::cos(i * DEG), std::cos(w * DEG))) /
                     DEG);
    DCRIT(EB, Orbit{EB[0], EB[1], p.peri, p.node, p.incl, 0.0}, p.D);
    p.lambda = asc ? p.node : wrap360(p.node + 180.0);
    if (!best.exists || p.D < best.D) best = p;
  }
  return best;
}

// True anomaly [degrees] of the node that a fitted orbit with argument of
// perihelion omega' has on the arc (post: 0..180, pre: 180..360).
double nodeAnomaly(double peri, bool post) {
  const double a = wrap360(180.0 - peri), b = wrap360(360.0 - peri);
  const bool aOnArc = post ? a <= 180.0 : a >= 180.0;
  return aOnArc ? a : b;
}

// Parent elements that pass the entry tests must leave q and e in ORB(1),
// ORB(2); nothing else is written when no arc applies.
void expectNothingBut(const Outputs& o, bool qeWritten, const Orbit& EB) {
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(std::isnan(o.GEOPOS[k])) << k;
    EXPECT_TRUE(std::isnan(o.GEOPRE[k])) << k;
  }
  for (int k = 0; k < 6; ++k) {
    if (qeWritten && k < 2) {
      EXPECT_EQ(o.ORBPOS[k], EB[k]);
      EXPECT_EQ(o.ORBPRE[k], EB[k]);
    } else {
      EXPECT_TRUE(std::isnan(o.ORBPOS[k])) << k;
      EXPECT_TRUE(std::isnan(o.ORBPRE[k])) << k;
    }
  }
}

}  // namespace

TEST(Ameth, EntryTestsAndUnreachableDistances) {
  // Entry tests stop before anything is written; the first scan fails after
  // q and e are stored. The Earth's distance stays within 0.983..1.017 AU.
  struct Case {
    const char* label;
    Orbit EB;
    bool qeWritten;
  } cases[] = {
      {"circular", {0.99, 0.0, 40.0, 10.0, 20.0, 0}, false},
      {"e just below 1e-12", {0.99, 0.9e-12, 40.0, 10.0, 20.0, 0}, false},
      {"q = 1.1, e <= 0.999", {1.1, 0.5, 40.0, 10.0, 20.0, 0}, false},
      {"aphelion 0.75 AU", {0.5, 0.2, 40.0, 10.0, 20.0, 0}, false},
      {"aphelion 0.899 AU", {0.62, 0.1834, 300.0, 10.0, 150.0, 0}, false},
      {"q = 1.0999 passes entry, beyond reach", {1.0999, 0.5, 40.0, 10.0, 20.0, 0}, true},
      {"e = 0.999 is still tested", {1.1, 0.999, 40.0, 10.0, 20.0, 0}, false},
      {"e > 0.999 has no q test", {1.1, 0.9990001, 40.0, 10.0, 20.0, 0}, true},
      {"hyperbola beyond reach", {1.03, 1.7, 200.0, 10.0, 120.0, 0}, true},
      {"aphelion 0.95 AU passes entry, below reach", {0.9, 0.0270270, 40.0, 10.0, 20.0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectNothingBut(runA(TBEG26, TEND26, c.EB), c.qeWritten, c.EB);
  }
}

TEST(Ameth, ParentWithItsNodeAtTheEarthDistanceIsReproduced) {
  // The node of the arc is placed at the Earth's heliocentric longitude at
  // TBEG and q is chosen so that the node lies at the Earth's distance then:
  // the first scan qualifies at TBEG with that distance, the node-passage
  // search finds TBEG again and the arc converges in its first iteration with
  // the parent's own plane (D = 0). A retrograde parent is matched by the
  // second plane (180 - i'), a prograde one by the first.
  struct Case {
    const char* label;
    double peri, incl;
    bool bothArcs;  // the window starts where both nodes are at equal distances
  } cases[] = {
      {"descending node, prograde", 40.0, 30.0, false},
      {"descending node, retrograde", 40.0, 150.0, false},
      {"ascending node, prograde", 230.0, 60.0, false},
      {"ascending node, retrograde", 230.0, 120.0, false},
      {"omega 90, both arcs, prograde", 90.0, 30.0, true},
      {"omega 270, both arcs, retrograde", 270.0, 150.0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    double TBEG = TBEG26, TEND = TEND26;
    if (k.bothArcs) {
      // Start the window when the Earth's true anomaly is 90 degrees: half a
      // year later, at 270 degrees, it is again at the semi-latus rectum of
      // its orbit, so both nodes (at true anomalies 90 and 270 degrees of the
      // parent) lie at the same distance.
      double lo = TBEG26 + 20.0 / 36525.0, hi = TBEG26 + 150.0 / 36525.0;
      for (int n = 0; n < 80; ++n) {
        const double mid = 0.5 * (lo + hi);
        double X, Y, Z;
        Elem E;
        EARTHORB(mid, X, Y, Z, E);
        (E[elem::V] < kepler::PI / 2 ? lo : hi) = mid;
      }
      TBEG = lo;
      TEND = TBEG + 365.25 / 36525.0;
    }
    const iterfit::EarthNow E0 = iterfit::earthAt(TBEG);
    const double e = 0.6;
    const bool descending = k.peri <= 180.0;  // the post-perihelion node
    const double VN = descending ? 180.0 - k.peri : 360.0 - k.peri;
    const double node = descending ? wrap360(E0.lambda - 180.0) : E0.lambda;
    const double q = E0.R * (1.0 + e * std::cos(VN * DEG)) / (1.0 + e);
    const Orbit EB = {q, e, k.peri, node, k.incl, 0.0};
    ASSERT_NEAR(iterfit::distAt(q, e, VN), E0.R, 1e-14);

    const Outputs o = runA(TBEG, TEND, EB);
    const int arcs = k.bothArcs ? 2 : 1;
    for (int a = 0; a < arcs; ++a) {
      SCOPED_TRACE(a == 0 ? "post" : "pre");
      const Orbit& ORB = a == 0 ? o.ORBPOS : o.ORBPRE;
      const Geo& GEO = a == 0 ? o.GEOPOS : o.GEOPRE;
      const double D = a == 0 ? o.DPOS : o.DPRE;
      ASSERT_TRUE(applicable(D));
      EXPECT_LT(D, 1e-10);
      EXPECT_NEAR(ORB[orb::PERI], k.peri, 1e-9);
      EXPECT_NEAR(angdiff(ORB[orb::NODE], node), 0.0, 1e-9);
      EXPECT_NEAR(ORB[orb::INCL], k.incl, 1e-9);
      EXPECT_EQ(ORB[orb::Q], q);
      EXPECT_EQ(ORB[orb::E], e);
      EXPECT_TRUE(std::isnan(ORB[5]));
      // The maximum: the post-perihelion node is passed at TBEG.
      const iterfit::EarthNow Em = iterfit::earthAt(GEO[geo::TMAX]);
      if (a == 0) {
        EXPECT_NEAR(GEO[geo::TMAX], TBEG, 0.011 / 36525.0);
      }
      EXPECT_NEAR(Em.R, E0.R, 1e-4);
      EXPECT_NEAR(GEO[geo::L], wrap360(Em.lambda - 180.0), 1e-9);
      // The radiant is the parent's own at its node.
      const double vn = a == 0 ? VN : wrap360(VN + 180.0);
      Geo G{};
      RADIANT(EB, vn, Em.EARTH, Em.VEARTH, G);
      for (int j = geo::ALPHA; j <= geo::VH; ++j) EXPECT_NEAR(GEO[j], G[j], 1e-7) << j;
    }
  }
}

TEST(Ameth, NodeAtTheAphelionOfAnEclipticParent) {
  // A parent in the ecliptic (Pz = 0) whose node on the arc lies at its
  // aphelion (c = -1, v = 180 degrees). There sin(omega') is 0 (post arc,
  // omega' = 0) or sin(pi) = 1.2e-16 (pre arc, omega' = 180): the post arc
  // tests Pz and goes on with s_i = sin(i) = 0; the pre arc tests sin(omega)
  // of the parent (here 0.5) and is abandoned.
  // The window starts when the Earth's heliocentric longitude is 270 degrees
  // (as closely as a double allows), the parent's aphelion points there
  // (omega + node = 30 + 60 = 90 degrees), and q puts the aphelion at the
  // Earth's distance then, with c exactly -1 as the method forms it.
  const double PI = kepler::PI;
  double lo = TBEG26 + 150.0 / 36525.0, hi = lo + 60.0 / 36525.0;
  for (int n = 0; n < 200; ++n) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    (iterfit::earthAt(mid).lambda < 270.0 ? lo : hi) = mid;
  }
  const double TBEG = lo, TEND = TBEG + 365.25 / 36525.0;
  const double e = 0.5;
  const iterfit::EarthNow E0 = iterfit::earthAt(TBEG);
  ASSERT_NEAR(E0.lambda, 270.0, 1e-9);
  double q = E0.R * (1.0 - e) / (1.0 + e);
  for (int n = 0; n < 200 && iterfit::cosAt(q, e, E0.R) != -1.0; ++n) {
    q = std::nextafter(q, iterfit::cosAt(q, e, E0.R) < -1.0 ? 1.0 : 0.0);
  }
  ASSERT_EQ(iterfit::cosAt(q, e, E0.R), -1.0);
  const Orbit EB = {q, e, 30.0, 60.0, 0.0, 0};
  const Outputs o = runA(TBEG, TEND, EB);
  // Post: the same ecliptic orbit, described with omega' = 0 and node = 90
  // (the perihelion direction has x = cos30 cos60 - sin30 sin60, zero up to
  // rounding, so the node is exactly 90 degrees).
  ASSERT_TRUE(applicable(o.DPOS));
  EXPECT_LT(o.DPOS, 1e-9);
  EXPECT_EQ(o.ORBPOS[orb::PERI], 0.0);
  EXPECT_EQ(o.ORBPOS[orb::NODE], 90.0);
  EXPECT_EQ(o.ORBPOS[orb::INCL], 0.0);
  // The node at true anomaly 180 degrees lies at 90 + 180 = 270 degrees,
  // where the Earth is at TBEG. The coarse pass finds TBEG itself; the points
  // of the fine pass around it are a few 1e-16 centuries off and farther in
  // longitude. With its best difference restarted before the fine pass, the
  // search moves to the nearest of those; carried over, it would stay at TBEG.
  Geo Gc{}, Gr{};
  EarthAtMax Ec, Er;
  nodePassage(TBEG, TEND, PI / 2.0 + PI, false, Gc, Ec);
  nodePassage(TBEG, TEND, PI / 2.0 + PI, true, Gr, Er);
  ASSERT_NE(Gr[geo::TMAX], Gc[geo::TMAX]);
  EXPECT_EQ(o.GEOPOS[geo::TMAX], Gr[geo::TMAX]);
  // Pre: omega' = 2pi - (2pi - pi) = pi is stored, then the arc is given up.
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  EXPECT_EQ(o.ORBPRE[orb::PERI], 180.0);
  EXPECT_TRUE(std::isnan(o.ORBPRE[orb::INCL]));
  EXPECT_TRUE(std::isnan(o.GEOPRE[geo::TMAX]));
}

TEST(Ameth, EarthJustBeyondTheAphelionAbandonsOnlyThePostArc) {
  // Ecliptic parent with omega = 0. The first iteration puts the node at the
  // longitude lambda* where the Earth's distance R* exceeds the aphelion by
  // 5e-10 of itself: c = -1 - 5e-10. The post arc is abandoned there (|c| > 1),
  // the pre arc starts from that c, which the true-anomaly rule clamps to -1:
  // node at the aphelion, omega' = 180 degrees.
  const double e = 0.5, lambdaStar = 190.0;
  const iterfit::EarthNow E0 = iterfit::earthAt(TBEG26);
  Geo G{};
  EarthAtMax EM;
  nodePassage(TBEG26, TEND26, lambdaStar * DEG, true, G, EM);
  const double Q = EM.R * (1.0 - 5e-10);
  const double q = Q * (1.0 - e) / (1.0 + e);
  const double cStar = iterfit::cosAt(q, e, EM.R);
  ASSERT_LT(cStar, -1.0);
  ASSERT_GT(cStar, -1.000000001);
  ASSERT_GT(EM.R - E0.R, 1e-3);  // the first iteration does not converge
  // In the ecliptic the node at true anomaly v lies at varpi + v.
  const double v1 = std::acos(iterfit::cosAt(q, e, E0.R)) / DEG;
  const double varpi = wrap360(lambdaStar - v1);
  const Orbit EB = {q, e, 0.0, varpi, 0.0, 0};
  const Outputs o = runA(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.GEOPOS[geo::TMAX], G[geo::TMAX]);
  EXPECT_NEAR(o.ORBPOS[orb::PERI], 180.0 - v1, 1e-9);
  EXPECT_TRUE(std::isnan(o.GEOPOS[geo::ALPHA]));
  EXPECT_EQ(o.ORBPRE[orb::PERI], 180.0);
  EXPECT_TRUE(std::isfinite(o.GEOPRE[geo::TMAX]));
}

TEST(Ameth, AbandonedInALaterIteration) {
  // q = 0.975, aphelion 0.9947 AU: the Earth at TBEG (0.9833 AU) lies between,
  // so the first scan takes that distance. Each iteration moves the node to
  // where the Earth is farther from the Sun, until R passes the aphelion.
  const Orbit EB = {0.975, 0.01, 10.0, 165.0, 120.0, 0};
  const double q = EB[0], e = EB[1];
  const Outputs o = runA(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  // Iterations ran (orbit, D and searches) but the arc was never completed.
  for (int k = orb::PERI; k <= orb::INCL; ++k) EXPECT_TRUE(std::isfinite(o.ORBPOS[k])) << k;
  for (int k = geo::ALPHA; k <= geo::VH; ++k) EXPECT_TRUE(std::isnan(o.GEOPOS[k])) << k;
  ASSERT_TRUE(std::isfinite(o.GEOPOS[geo::TMAX]));
  // Not the first iteration: the last node is not at the first scan's distance.
  const double r1 = iterfit::earthAt(TBEG26).R;
  ASSERT_GT(r1, q);
  ASSERT_LT(r1, (1 + e) * q / (1 - e));
  const double v1 = std::acos(iterfit::cosAt(q, e, r1)) / DEG;
  const double vLast = nodeAnomaly(o.ORBPOS[orb::PERI], true);
  EXPECT_GT(std::fabs(vLast - v1), 1.0);
  // The last search found the Earth beyond the parent's aphelion.
  const double Rlast = iterfit::earthAt(o.GEOPOS[geo::TMAX]).R;
  EXPECT_LT(iterfit::cosAt(q, e, Rlast), -1.000000001);
  // The pre-perihelion arc starts from that c and is abandoned at once.
  EXPECT_EQ(o.ORBPRE[orb::Q], q);
  EXPECT_EQ(o.ORBPRE[orb::E], e);
  for (int k = orb::PERI; k < 6; ++k) EXPECT_TRUE(std::isnan(o.ORBPRE[k])) << k;
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(o.GEOPRE[k])) << k;
}

TEST(Ameth, ArcsAreAbandonedSeparately) {
  // The pre-perihelion arc's first search finds the Earth closer to the Sun
  // than q: that arc alone is given up, the completed post-perihelion arc stays.
  const Orbit EB = {0.99, 0.1, 10.0, 45.0, 170.0, 0};
  const Outputs o = runA(TBEG26, TEND26, EB);
  ASSERT_TRUE(applicable(o.DPOS));
  EXPECT_TRUE(std::isfinite(o.GEOPOS[geo::ALPHA]));
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  const double R = iterfit::earthAt(o.GEOPRE[geo::TMAX]).R;
  EXPECT_GT(iterfit::cosAt(EB[0], EB[1], R), 1.0);
}

TEST(Ameth, IterationBoundEndsACycle) {
  // A near-circular parent whose post-perihelion iteration alternates between
  // two Earth distances (about 1.004 and 0.984 AU) that never agree.
  const Orbit EB = {0.97, 0.02, 135.0, 135.0, 60.0, 0};
  const double q = EB[0], e = EB[1];
  // The iteration followed independently: planes from planeA, the node-passage
  // search with its best difference restarted before the fine pass.
  const double r1 = iterfit::earthAt(TBEG26).R;
  ASSERT_LE(std::fabs(iterfit::cosAt(q, e, r1)), 1.0);  // the first scan stops at TBEG
  double r = r1, c = iterfit::cosAt(q, e, r1);
  std::vector<double> T(1001, 0.0);
  for (int n = 1; n <= 1000; ++n) {
    const Plane p = planeA(EB, std::acos(std::fmin(1.0, std::fmax(-1.0, c))) / DEG);
    ASSERT_TRUE(p.exists) << n;
    Geo G{};
    EarthAtMax EM;
    nodePassage(TBEG26, TEND26, p.lambda * DEG, true, G, EM);
    ASSERT_GE(std::fabs(EM.R - r), 1e-4) << n;  // never converges
    r = EM.R;
    c = iterfit::cosAt(q, e, r);
    ASSERT_LE(std::fabs(c), 1.0) << n;  // never leaves the parent's reach
    T[n] = G[geo::TMAX];
  }
  ASSERT_GT(std::fabs(T[1000] - T[999]), 10.0 / 36525.0);  // a true cycle

  const Outputs o = runA(TBEG26, TEND26, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  for (int k = geo::ALPHA; k <= geo::VH; ++k) EXPECT_TRUE(std::isnan(o.GEOPOS[k])) << k;
  // The arc ends with its 1000th search, neither converged nor out of reach.
  EXPECT_NEAR(o.GEOPOS[geo::TMAX], T[1000], 1e-12);
  const double Rlast = iterfit::earthAt(o.GEOPOS[geo::TMAX]).R;
  const double rLast = iterfit::distAt(q, e, nodeAnomaly(o.ORBPOS[orb::PERI], true));
  EXPECT_GT(std::fabs(Rlast - rLast), 1e-4);
  // The pre-perihelion arc starts from r = R and c of that last search: its
  // first node is the plane placed for R, not for the r before it.
  ASSERT_TRUE(std::isfinite(o.GEOPRE[geo::L]));
  const double vR = std::acos(iterfit::cosAt(q, e, Rlast)) / DEG;
  const double vr = std::acos(iterfit::cosAt(q, e, rLast)) / DEG;
  const Plane fromR = planeA(EB, 360.0 - vR), fromr = planeA(EB, 360.0 - vr);
  ASSERT_TRUE(fromR.exists);
  EXPECT_NEAR(angdiff(o.GEOPRE[geo::L], fromR.lambda), 0.0, 0.01);
  if (fromr.exists) {
    EXPECT_GT(std::fabs(angdiff(o.GEOPRE[geo::L], fromr.lambda)), 1.0);
  }
}

TEST(Ameth, PerseidParentHasNoPlaneAtTheFirstDistance) {
  // 109P/Swift-Tuttle in 2026. The first scan stops at TBEG (Earth at 0.983
  // AU, between q and the far aphelion). The node there lies at v with
  // sin(omega') = sin(v) = 0.31, while Pz = sin(153) sin(113.5) = 0.416: no
  // inclination satisfies sin(omega') sin(i') = Pz, and the pre-perihelion
  // arc, starting from the same distance, has the same sin(omega'). Both arcs
  // are abandoned before any search. (A plane would exist only for Earth
  // distances above about 1.0044 AU, which the iteration never reaches.)
  const Orbit EB = {0.9595, 0.9632, 153.0, 139.4, 113.5, (2448968.8 - JD_J2000) / DAYS_PER_CENTURY};
  const double TBEG = (2461041.5 - JD_J2000) / DAYS_PER_CENTURY;
  const double TEND = (2461406.5 - JD_J2000) / DAYS_PER_CENTURY;
  const double r1 = iterfit::earthAt(TBEG).R;
  const double c1 = iterfit::cosAt(EB[0], EB[1], r1);
  ASSERT_LE(std::fabs(c1), 1.0);
  const double Pz = std::sin(153.0 * DEG) * std::sin(113.5 * DEG);
  EXPECT_GT(Pz / std::sin(std::acos(c1)), 1.0000000001);
  EXPECT_FALSE(planeA(EB, std::acos(c1) / DEG).exists);

  const Outputs o = runA(TBEG, TEND, EB);
  EXPECT_EQ(o.DPOS, NOT_APPLICABLE);
  EXPECT_EQ(o.DPRE, NOT_APPLICABLE);
  // Given up in step with the plane, before any search recorded a time; the
  // argument of perihelion of the first node was stored: 180 - v.
  EXPECT_TRUE(std::isnan(o.GEOPOS[geo::TMAX]));
  EXPECT_TRUE(std::isnan(o.GEOPRE[geo::TMAX]));
  EXPECT_NEAR(o.ORBPOS[orb::PERI], 180.0 - std::acos(c1) / DEG, 1e-9);
  EXPECT_NEAR(o.ORBPRE[orb::PERI], std::acos(c1) / DEG, 1e-9);
  EXPECT_TRUE(std::isnan(o.ORBPOS[orb::INCL]));
}

TEST(Ameth, CometListSweep) {
  // Every tenth comet of the list, for the year of its perihelion: A ends,
  // and every applicable arc is a plane through the parent's perihelion
  // direction (the better of the two by D), with its node on the arc at the
  // Earth's distance and longitude at the maximum, and the radiant of that node.
  const auto comets = iterfit::readComets(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  ASSERT_GT(comets.size(), 3000u);
  const auto t0 = std::chrono::steady_clock::now();
  int runs = 0, arcs = 0;
  for (size_t n = 0; n < comets.size(); n += 10) {
    const iterfit::Comet& c = comets[n];
    if (!iterfit::acceptable(c.EB)) continue;
    SCOPED_TRACE(c.name);
    const double TBEG = iterfit::janFirst(c.year), TEND = iterfit::janFirst(c.year + 1);
    const Outputs o = runA(TBEG, TEND, c.EB);
    ++runs;
    const kepler::Vec P = kepler::frame(c.EB[2] * DEG, c.EB[3] * DEG, c.EB[4] * DEG).P;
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
      EXPECT_GE(D, 0.0);
      const kepler::Vec Pf = kepler::frame(ORB[2] * DEG, ORB[3] * DEG, ORB[4] * DEG).P;
      EXPECT_LT(kepler::norm(kepler::sub(Pf, P)), 1e-9);
      const double vn = nodeAnomaly(ORB[orb::PERI], post);
      const Plane p = planeA(c.EB, vn);
      ASSERT_TRUE(p.exists);
      EXPECT_NEAR(angdiff(ORB[orb::NODE], p.node), 0.0, 1e-6);
      EXPECT_NEAR(ORB[orb::INCL], p.incl, 1e-6);
      EXPECT_NEAR(D, p.D, 1e-9);
      const iterfit::EarthNow Em = iterfit::earthAt(GEO[geo::TMAX]);
      EXPECT_NEAR(iterfit::distAt(c.EB[0], c.EB[1], vn), Em.R, 1.0001e-4);
      EXPECT_NEAR(angdiff(p.lambda, Em.lambda), 0.0, 0.01);
      EXPECT_NEAR(GEO[geo::L], wrap360(Em.lambda - 180.0), 1e-9);
      EXPECT_GT(GEO[geo::TMAX], TBEG - 1.01 / 36525.0);
      EXPECT_LT(GEO[geo::TMAX], TEND + 1.01 / 36525.0);
      Geo G{};
      RADIANT(ORB, vn, Em.EARTH, Em.VEARTH, G);
      for (int j = geo::ALPHA; j <= geo::VH; ++j) {
        EXPECT_NEAR(GEO[j], G[j], 1e-6 * (1.0 + std::fabs(G[j]))) << j;
      }
    }
  }
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::cout << "AMETH sweep: " << runs << " comets, " << arcs << " applicable arcs, " << sec
            << " s\n";
  EXPECT_GT(arcs, 50);
}
