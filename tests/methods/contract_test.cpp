// The building blocks shared by the methods: node of each arc, node at
// infinity, node-passage search through the year, solar longitude.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/kepler.hpp"
#include "constants.hpp"
#include "grid.hpp"
#include "methods/contract.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

using namespace shower;
using kepler::DEG;

namespace {

// Year 2026: 1 January 2026 and 2027, 0h.
const double TBEG = (2461041.5 - 2451545.0) / 36525.0;
const double TEND = (2461406.5 - 2451545.0) / 36525.0;

// Earth's heliocentric longitude [radians, 0..2pi) at T, as the search forms it.
double earthLongitude(double T) {
  double X, Y, Z;
  Elem E;
  EARTHORB(T, X, Y, Z, E);
  double lam = E[elem::V] + E[elem::PERI];
  if (lam >= 2 * pi()) lam -= 2 * pi();
  return lam;
}

}  // namespace

TEST(NodeOfArc, TableForOmegaBelowAndAbove180) {
  struct Case {
    double omega, node;
    bool post;
    double lambda, vn;
  };
  const Case cases[] = {
      // omega <= 180: descending node after perihelion, ascending before.
      {30.0, 100.0, true, 280.0, 150.0},
      {30.0, 100.0, false, 100.0, 330.0},
      {0.0, 100.0, true, 280.0, 180.0},
      {0.0, 100.0, false, 100.0, 360.0},
      {180.0, 100.0, true, 280.0, 0.0},
      {180.0, 100.0, false, 100.0, 180.0},
      // omega > 180: ascending node after perihelion, descending before.
      {200.0, 100.0, true, 100.0, 160.0},
      {200.0, 100.0, false, 280.0, 340.0},
      {359.0, 100.0, true, 100.0, 1.0},
      {359.0, 100.0, false, 280.0, 181.0},
      // Omega + 180 reaching 360 or more is brought below 360.
      {30.0, 180.0, true, 0.0, 150.0},
      {30.0, 250.0, true, 70.0, 150.0},
      {300.0, 359.5, false, 179.5, 240.0},
      {300.0, 179.5, false, 359.5, 240.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "omega " << c.omega << " node " << c.node
                                      << (c.post ? " post" : " pre"));
    double lambda = -1, vn = -1;
    nodeOfArc(c.omega, c.node, c.post, lambda, vn);
    EXPECT_EQ(lambda, c.lambda);
    EXPECT_EQ(vn, c.vn);
  }
}

TEST(NodeOfArc, NodeLiesOnItsArcInTheEclipticAtItsLongitude) {
  // Geometry: the point at true anomaly VN has argument of latitude 0 or 180
  // (a node), lies on the arc's half of the orbit, and is seen at longitude
  // LAMBDA.
  for (double omega = 0.0; omega < 360.0; omega += 7.5) {
    for (double node : {0.0, 95.0, 181.0, 300.0}) {
      for (bool post : {true, false}) {
        double lambda, vn;
        nodeOfArc(omega, node, post, lambda, vn);
        SCOPED_TRACE(::testing::Message() << omega << " " << node << " " << post);
        if (post) {
          EXPECT_TRUE(vn >= 0.0 && vn <= 180.0) << vn;
        } else {
          EXPECT_TRUE(vn >= 180.0 && vn <= 360.0) << vn;
        }
        EXPECT_TRUE(lambda >= 0.0 && lambda < 360.0) << lambda;
        const kepler::State s = kepler::meteoroidState(1.0, 0.5, omega, node, 40.0, vn);
        EXPECT_NEAR(s.r[2], 0.0, 1e-14);
        EXPECT_NEAR(kepler::angdiff(std::atan2(s.r[1], s.r[0]) / DEG, lambda), 0.0, 1e-10);
      }
    }
  }
}

TEST(NodeAtInfinity, OnlyParabolicAndHyperbolicNodesAt180) {
  struct Case {
    const char* label;
    double e, omega;
    bool post;
    bool expect;
  };
  const Case cases[] = {
      {"parabola, omega 0, post: node at 180", 1.0, 0.0, true, true},
      {"parabola, omega 0, pre: node at 360", 1.0, 0.0, false, false},
      {"parabola, omega 180, pre: node at 180", 1.0, 180.0, false, true},
      {"parabola, omega 180, post: node at 0", 1.0, 180.0, true, false},
      {"hyperbola, omega 0", 5.0, 0.0, true, true},
      {"e exactly 0.9999999 is not above it", 0.9999999, 0.0, true, false},
      {"e just above 0.9999999", 0.99999995, 0.0, true, true},
      {"ellipse", 0.5, 0.0, true, false},
      {"node within 1e-7 degree of 180", 1.0, 0.00000005, true, true},
      {"node 2e-7 degree from 180", 1.0, 0.0000002, true, false},
      {"pre arc within 1e-7 degree", 1.0, 179.99999995, false, true},
      {"pre arc 2e-7 degree away", 1.0, 179.9999998, false, false},
      {"omega above 180 has no test", 1.0, 359.99999999, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Orbit EB = {1.0, c.e, c.omega, 50.0, 30.0, 0.0};
    double lambda, vn;
    nodeOfArc(c.omega, 50.0, c.post, lambda, vn);
    EXPECT_EQ(nodeAtInfinity(EB, c.post, vn), c.expect);
  }
}

TEST(SolarLongitude, OppositeTheEarthsHeliocentricLongitude) {
  for (auto [in, out] : {std::pair{320.0, 140.0}, {180.0, 0.0}, {0.0, 180.0}, {179.5, 359.5},
                         {359.99, 179.99}}) {
    Geo G = {in, 1, 2, 3, 4, 5};
    toSolarLongitude(G);
    EXPECT_DOUBLE_EQ(G[geo::L], out) << in;
    EXPECT_EQ(G[geo::TMAX], 5.0);
  }
}

TEST(NodePass, FindsTheCrossingAnywhereIncludingNear0And360) {
  // Independent root: bisection on the continuous longitude over the day
  // bracket of the crossing. The search's grid of a hundredth of a step puts
  // the result within half a fine step (plus slack) of it.
  const double S0 = (TEND - TBEG) / 365.25;
  for (double deg : {0.05, 0.5, 45.0, 139.4, 200.0, 319.4, 359.5, 359.95}) {
    SCOPED_TRACE(deg);
    const double LAMBDA = deg * (pi() / 180.0);
    Geo G = {-1, -1, -1, -1, -1, -1};
    EarthAtMax EM;
    nodePassage(TBEG, TEND, LAMBDA, false, G, EM);

    // Bracket: unwrap the longitude relative to LAMBDA and bisect.
    auto f = [&](double T) {
      double d = earthLongitude(T) - LAMBDA;
      if (d > pi()) d -= 2 * pi();
      if (d < -pi()) d += 2 * pi();
      return d;
    };
    double lo = TBEG, hi = TBEG;
    for (double T = TBEG; T < TEND; T += S0) {
      if (f(T) < 0 && f(T + S0) >= 0) {
        lo = T;
        hi = T + S0;
        break;
      }
    }
    ASSERT_LT(lo, hi);
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      (f(mid) < 0 ? lo : hi) = mid;
    }
    EXPECT_NEAR(G[geo::TMAX], lo, 0.0051 * S0);
    EXPECT_NEAR(kepler::angdiff(G[geo::L], deg), 0.0, 0.006);
    EXPECT_GE(G[geo::L], 0.0);
    EXPECT_LT(G[geo::L], 360.0);
    // The other elements of GEO are not touched.
    for (int k : {geo::ALPHA, geo::DELTA, geo::VG, geo::VH}) EXPECT_EQ(G[k], -1.0);
  }
}

TEST(NodePass, EarthStateIsThatOfTheFoundTime) {
  Geo G{};
  EarthAtMax EM;
  nodePassage(TBEG, TEND, 2.5, false, G, EM);
  double X, Y, Z;
  Elem E;
  EARTHORB(G[geo::TMAX], X, Y, Z, E);
  EXPECT_EQ(EM.EARTH[earth::A], E[elem::A]);
  EXPECT_EQ(EM.EARTH[earth::E], E[elem::E]);
  EXPECT_EQ(EM.EARTH[earth::NODE], E[elem::NODE]);
  EXPECT_EQ(EM.EARTH[earth::INCL], E[elem::INCL]);
  EXPECT_EQ(EM.VEARTH, E[elem::V]);
  // In 2026 the longitude of perihelion is less than the node: the argument
  // of perihelion is brought up by 2 pi.
  ASSERT_LT(E[elem::PERI], E[elem::NODE]);
  EXPECT_NEAR(EM.EARTH[earth::PERI], E[elem::PERI] - E[elem::NODE] + 2 * pi(), 1e-15);
  EXPECT_NEAR(EM.R, std::sqrt(X * X + Y * Y + Z * Z), 1e-14);
  EXPECT_NEAR(G[geo::L], earthLongitude(G[geo::TMAX]) * 180.0 / pi(), 1e-12);
}

TEST(NodePass, OfTwoEqualDifferencesTheLaterTimeWins) {
  // Place LAMBDA exactly halfway between the longitudes of two neighbouring
  // points of the fine pass, so that both have the same difference to the
  // last bit; the fine grid is rebuilt here the way the search builds it.
  const double S0 = (TEND - TBEG) / 365.25;
  const double PI = pi();
  double Tc = TBEG;
  for (int k = 0; k < 100; ++k) Tc = Tc + S0;  // coarse point 100
  const double fine = 0.01 * S0;
  bool tested = false;
  for (int j = 120; j < 140 && !tested; ++j) {
    double T = Tc - S0;
    for (int k = 0; k < j; ++k) T = T + fine;
    const double T1 = T, T2 = T + fine;
    const double l1 = earthLongitude(T1), l2 = earthLongitude(T2);
    const double LAMBDA = (l1 + l2) / 2.0;
    if (std::fabs(l1 - LAMBDA) != std::fabs(l2 - LAMBDA)) continue;
    tested = true;
    SCOPED_TRACE(j);
    // The coarse pass must pick point 100, the fine grid's centre.
    ASSERT_LT(std::fabs(earthLongitude(Tc) - LAMBDA), std::fabs(earthLongitude(Tc + S0) - LAMBDA));
    ASSERT_LT(std::fabs(earthLongitude(Tc) - LAMBDA), std::fabs(earthLongitude(Tc - S0) - LAMBDA));
    Geo G{};
    EarthAtMax EM;
    nodePassage(TBEG, TEND, LAMBDA, false, G, EM);
    EXPECT_EQ(G[geo::TMAX], T2);
    EXPECT_EQ(G[geo::L], l2 * 180.0 / PI);
  }
  EXPECT_TRUE(tested) << "no pair with an exact tie found";
}
