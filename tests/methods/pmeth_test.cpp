// Method P: the stream orbit through the Earth's position at the moment of the
// arc's nearest approach. The fitted orbit is judged against one built by
// vector geometry (tests/support/kepler.hpp): the plane of the Earth's
// position and the parent's direction of motion, the vis-viva speed, and the
// angular momentum r v sin(HFI) with the parent's flight angle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../support/methods_support.hpp"
#include "approach/approach.hpp"
#include "constants.hpp"
#include "failure.hpp"
#include "methods/methods.hpp"

using namespace shower;
using namespace support;

namespace {

using kepler::DEG;
using kepler::MU;
using kepler::Vec;

struct PResult {
  Arc pos, pre;
};

PResult runP(const Approach& APPPOS, const Approach& APPPRE, const Orbit& EB) {
  PResult r;
  for (Arc* a : {&r.pos, &r.pre}) {
    a->G.fill(SENTINEL);
    a->O.fill(SENTINEL);
    a->D = SENTINEL;
  }
  PMETH(APPPOS, APPPRE, EB, r.pos.G, r.pos.O, r.pos.D, r.pre.G, r.pre.O, r.pre.D);
  return r;
}

Approach record(double T, double minDist, double V) {
  Approach A;
  A.fill(SENTINEL);
  A[app::T] = T;
  A[app::MINDIST] = minDist;
  A[app::V] = V;
  return A;
}

// The fitted orbit and the Earth's true anomaly on it, by vector geometry.
struct Fit {
  double q, e, omega, node, incl, v;  // AU, -, degrees
  double ainv;                        // 1/a' [1/AU]
};

Fit expectedFit(const Approach& A, const Orbit& EB) {
  const EarthAt t = earthAt(A[app::T]);
  const Vec R = {t.X, t.Y, t.Z};
  const double RE = kepler::norm(R);
  const double q = EB[orb::Q], e = EB[orb::E];

  // The parent at its nearest point: direction of motion and flight angle.
  const kepler::State p =
      kepler::meteoroidState(q, e, EB[orb::PERI], EB[orb::NODE], EB[orb::INCL], A[app::V]);
  const double speed = kepler::norm(p.v);
  const Vec dir = kepler::scale(1.0 / speed, p.v);
  // Sine and cosine of the angle between the parent's radius vector and
  // velocity (the cosine is negative while it moves towards the Sun).
  const double sinFlight = kepler::norm(kepler::cross(p.r, p.v)) / (kepler::norm(p.r) * speed);
  const double cosFlight = kepler::dot(p.r, p.v) / (kepler::norm(p.r) * speed);

  // Vis-viva speed at the Earth's distance, held between q and the aphelion.
  double rs = RE;
  if (RE < q) rs = q;
  if (RE >= q && e < 0.9999999 && q * (1.0 + e) / (1.0 - e) < RE) rs = q * (1.0 + e) / (1.0 - e);
  const double V = kepler::K * std::sqrt(2.0 / rs - (1.0 - e) / q);

  Fit f{};
  const Vec h = kepler::cross(R, kepler::scale(V, dir));
  const Vec hhat = kepler::scale(1.0 / kepler::norm(h), h);
  f.incl = std::atan2(std::hypot(h[0], h[1]), h[2]) / DEG;
  const Vec n = {-h[1], h[0], 0.0};
  f.node = std::hypot(h[0], h[1]) == 0.0 ? 0.0 : kepler::wrap360(std::atan2(h[0], -h[1]) / DEG);
  const Vec nhat = std::hypot(h[0], h[1]) == 0.0 ? Vec{1.0, 0.0, 0.0} : n;

  // Angular momentum r V sin(flight angle) and radial speed V cos(flight angle)
  // with the parent's flight angle; then e cos v = p/r - 1 and
  // e sin v = (h/mu) (radial speed) on the fitted conic.
  f.ainv = 2.0 / RE - V * V / MU;
  const double hp = RE * V * sinFlight;
  const double pp = hp * hp / MU;  // semi-latus rectum
  const double vr = V * cosFlight;
  const double ecv = pp / RE - 1.0;
  const double esv = hp / MU * vr;
  f.e = std::hypot(ecv, esv);
  f.q = pp / (1.0 + f.e);
  f.v = kepler::wrap360(std::atan2(esv, ecv) / DEG);
  const double u =
      std::atan2(kepler::dot(kepler::cross(nhat, R), hhat), kepler::dot(nhat, R)) / DEG;
  f.omega = kepler::wrap360(u - f.v);
  return f;
}

// An applicable arc of method P against the geometry: the fitted orbit, the
// Earth's position on it, the radiant and speeds there, the solar longitude
// and the time.
void expectFit(const Arc& a, const Approach& A, const Orbit& EB) {
  ASSERT_NE(a.D, NOT_APPLICABLE);
  const Fit f = expectedFit(A, EB);
  EXPECT_NEAR(a.O[orb::Q] / f.q, 1.0, 1e-9);
  EXPECT_NEAR(a.O[orb::E], f.e, 1e-9);
  EXPECT_NEAR(kepler::angdiff(a.O[orb::NODE], f.node), 0.0, 1e-8);
  EXPECT_NEAR(a.O[orb::INCL], f.incl, 1e-8);
  EXPECT_NEAR(kepler::angdiff(a.O[orb::PERI], f.omega), 0.0, 1e-7);
  EXPECT_GE(a.O[orb::PERI], 0.0);
  EXPECT_LT(a.O[orb::PERI], 360.0);
  EXPECT_GE(a.O[orb::NODE], 0.0);
  EXPECT_LT(a.O[orb::NODE], 360.0);
  EXPECT_EQ(a.O[orb::TPERI], SENTINEL);
  // The energy of the fitted orbit is the parent's speed at the Earth.
  EXPECT_NEAR((1.0 - a.O[orb::E]) / a.O[orb::Q], f.ainv, 1e-9 * std::fabs(f.ainv) + 1e-12);

  // The fitted orbit passes through the Earth at T*.
  const EarthAt t = earthAt(A[app::T]);
  const kepler::State m = kepler::meteoroidState(a.O[orb::Q], a.O[orb::E], a.O[orb::PERI],
                                                 a.O[orb::NODE], a.O[orb::INCL], f.v);
  EXPECT_NEAR(kepler::norm(kepler::sub(m.r, Vec{t.X, t.Y, t.Z})), 0.0, 1e-8);

  // Time, solar longitude, radiant and speeds of the fitted orbit there.
  EXPECT_EQ(a.G[geo::TMAX], A[app::T]);
  const double lonE = (t.E[elem::V] + t.E[elem::PERI]) / DEG;
  EXPECT_NEAR(kepler::angdiff(a.G[geo::L] + 180.0, lonE), 0.0, 1e-9);
  EXPECT_GE(a.G[geo::L], 0.0);
  EXPECT_LT(a.G[geo::L], 360.0);
  const double eE = t.E[elem::E];
  const kepler::State s =
      kepler::stateOf(t.E[elem::A] * (1.0 - eE * eE), eE, t.E[elem::PERI] - t.E[elem::NODE],
                      t.E[elem::NODE], t.E[elem::INCL], t.E[elem::V]);
  const kepler::Direction d = kepler::directionOf(kepler::toEquator(kepler::sub(s.v, m.v)));
  EXPECT_NEAR(kepler::angdiff(a.G[geo::ALPHA], d.alpha) * std::cos(d.delta * DEG), 0.0, 1e-6);
  EXPECT_NEAR(a.G[geo::DELTA], d.delta, 1e-6);
  EXPECT_NEAR(a.G[geo::VG], d.length * kepler::KMS, 1e-6);
  EXPECT_NEAR(a.G[geo::VH], kepler::norm(m.v) * kepler::KMS, 1e-6);

  double D;
  DCRIT(EB, a.O, D);
  EXPECT_EQ(a.D, D);
}

void expectUntouched(const Arc& a) {
  EXPECT_EQ(a.D, NOT_APPLICABLE);
  for (double x : a.G) EXPECT_EQ(x, SENTINEL);
  for (double x : a.O) EXPECT_EQ(x, SENTINEL);
}

const double T100 = TBEG + 100.0 / 36525.0;  // 11 April 2026

// Real approach records: the Perseid parent, Encke's comet, Halley's comet,
// each arc judged by the geometry where it is applicable.
TEST(PMeth, FitsThroughTheEarthAtTheNearestApproach) {
  struct Case {
    std::string label;
    Orbit EB;
  };
  const std::vector<Case> cases = {
      {"Perseid parent", PERSEID_PARENT},
      {"Encke", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142, centuries(2457822.53668)}},
      {"Halley", {0.58597811, 0.96714291, 111.33249, 58.42008, 162.26269, centuries(2446467.39532)}},
      {"Tempel-Tuttle", {0.97642792, 0.90555272, 172.50027, 235.27099, 162.48658, centuries(2450872.59773)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Approach pos, pre;
    APPROACH(TBEG, TEND, c.EB, pos, pre);
    const PResult r = runP(pos, pre, c.EB);
    int applicable = 0;
    for (const auto& [arc, A, post] : {std::tuple{&r.pos, &pos, true}, {&r.pre, &pre, false}}) {
      SCOPED_TRACE(post ? "post-perihelion" : "pre-perihelion");
      const bool onArc = post ? (*A)[app::V] >= 0.0 : (*A)[app::V] <= 360.0;
      if (onArc && (*A)[app::MINDIST] <= 100.0) {
        expectFit(*arc, *A, c.EB);
        ++applicable;
      } else {
        expectUntouched(*arc);
      }
    }
    EXPECT_GE(applicable, 1);
  }
  // The Perseid parent's post-perihelion arc passes within 0.001 AU of the
  // Earth's orbit at its descending node: the fitted orbit is nearly the
  // parent's, and so is the radiant near (48.2, 58.1) observed for the
  // Perseids at solar longitude 140.
  Approach pos, pre;
  APPROACH(TBEG, TEND, PERSEID_PARENT, pos, pre);
  const PResult r = runP(pos, pre, PERSEID_PARENT);
  EXPECT_LT(r.pos.D, 0.05);
  EXPECT_NEAR(r.pos.G[geo::L], 140.0, 1.0);
  EXPECT_LT(separation(r.pos.G[geo::ALPHA], r.pos.G[geo::DELTA], 48.2, 58.1), 2.0);
  EXPECT_NEAR(r.pos.G[geo::VG], 59.1, 1.0);
}

// Applicability at the edges: V* exactly 0 (post) or 360 (pre) lies on the
// arc, -0.001 or 360.001 has moved into the other arc; a minimum distance of
// exactly 100 AU is usable, one above it is not.
TEST(PMeth, ApplicabilityAtTheEdges) {
  const Orbit EB = {0.7, 0.6, 50.0, 120.0, 30.0, 0.0};
  struct Case {
    std::string label;
    double dist, vpos, vpre;
    bool pos, pre;
  };
  const std::vector<Case> cases = {
      {"V* 0 and 360", 0.1, 0.0, 360.0, true, true},
      {"V* -0.001 and 360.001", 0.1, -0.001, 360.001, false, false},
      {"V* -0.001 and 360", 0.1, -0.001, 360.0, false, true},
      {"distance exactly 100 AU", 100.0, 90.0, 270.0, true, true},
      {"distance above 100 AU", 100.0000001, 90.0, 270.0, false, false},
      {"no point recorded", 1111.0, 0.0, 360.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Approach pos = record(T100, c.dist, c.vpos);
    const Approach pre = record(T100, c.dist, c.vpre);
    const PResult r = runP(pos, pre, EB);
    if (c.pos) {
      expectFit(r.pos, pos, EB);
    } else {
      expectUntouched(r.pos);
    }
    if (c.pre) {
      expectFit(r.pre, pre, EB);
    } else {
      expectUntouched(r.pre);
    }
  }
}

// The speed comes from the parent's vis-viva speed at the Earth's distance RE
// held within the parent's distances: the perihelion speed when the Earth is
// inside q, the aphelion speed when it is beyond the aphelion of an ellipse,
// and otherwise the speed at RE itself, where the fitted orbit's 1/a' equals
// the parent's (1 - e)/q.
TEST(PMeth, SpeedHeldWithinTheParentsDistances) {
  const double RE = earthAt(T100).r();  // 1.0016 AU in April
  struct Case {
    std::string label;
    Orbit EB;
    double ainv;  // expected 1/a' of the fitted orbit
  };
  auto visViva = [&](double q, double e, double rs) { return 2.0 / RE - (2.0 / rs - (1.0 - e) / q); };
  const std::vector<Case> cases = {
      {"Earth inside q", {1.2, 0.5, 30.0, 60.0, 20.0, 0.0}, visViva(1.2, 0.5, 1.2)},
      {"Earth beyond the aphelion 0.9 AU", {0.3, 0.5, 30.0, 60.0, 20.0, 0.0}, visViva(0.3, 0.5, 0.9)},
      {"Earth between", {0.5, 0.8, 30.0, 60.0, 20.0, 0.0}, (1.0 - 0.8) / 0.5},
      {"parabola, Earth beyond any bound", {0.3, 1.0, 30.0, 60.0, 20.0, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [vpos, vpre] : {std::pair{40.0, 320.0}, {150.0, 200.0}}) {
      const Approach pos = record(T100, 0.3, vpos);
      const Approach pre = record(T100, 0.3, vpre);
      const PResult r = runP(pos, pre, c.EB);
      expectFit(r.pos, pos, c.EB);
      expectFit(r.pre, pre, c.EB);
      for (const Arc* a : {&r.pos, &r.pre}) {
        if (std::fabs(a->O[orb::E] - 1.0) >= 1e-9) {
          EXPECT_NEAR((1.0 - a->O[orb::E]) / a->O[orb::Q], c.ainv, 1e-9);
        }
      }
    }
  }
}

// A circular parent moves at right angles to its radius everywhere (HFI =
// 90 degrees) and at k/sqrt(q) whatever the Earth's distance. The fitted orbit
// then meets the Earth at an apsis: at its perihelion when the Earth lies
// outside q (the speed exceeds the circular speed there), at its aphelion when
// it lies inside; v' is 0 or 180 degrees, never turned to 360 - v'.
TEST(PMeth, CircularParent) {
  const EarthAt t = earthAt(T100);
  const double RE = t.r();
  for (double q : {0.9, 1.1, 3.0}) {
    SCOPED_TRACE("q " + std::to_string(q));
    const Orbit EB = {q, 0.0, 70.0, 200.0, 15.0, 0.0};
    for (double V : {10.0, 100.0, 190.0, 300.0}) {
      const Approach A = record(T100, 0.2, V);
      const PResult r = runP(A, A, EB);
      const Arc& a = V < 180.0 ? r.pos : r.pre;
      expectFit(a, A, EB);
      EXPECT_NEAR(a.G[geo::VH], GAUSS_K / std::sqrt(q) * KM_PER_AU / SEC_PER_DAY, 1e-9);
      const double e1 = a.O[orb::E];
      if (q < RE) {
        EXPECT_NEAR(a.O[orb::Q], RE, 1e-12) << "the Earth at the fitted perihelion";
      } else {
        EXPECT_NEAR(a.O[orb::Q] * (1.0 + e1) / (1.0 - e1), RE, 1e-9) << "at the aphelion";
      }
    }
  }
}

// A circular parent at exactly the Earth's distance fits a circle: the
// radicand of e' is zero to within rounding (counted as 0 when negative), and
// the results stay finite.
TEST(PMeth, CircularParentAtTheEarthsDistance) {
  const double RE = earthAt(T100).r();
  const Orbit EB = {RE, 0.0, 70.0, 200.0, 15.0, 0.0};
  const Approach pos = record(T100, 0.05, 45.0);
  const Approach pre = record(T100, 0.05, 225.0);
  const PResult r = runP(pos, pre, EB);
  for (const Arc* a : {&r.pos, &r.pre}) {
    ASSERT_LT(a->D, NOT_APPLICABLE_MIN);
    EXPECT_LT(a->O[orb::E], 1e-6);
    EXPECT_NEAR(a->O[orb::Q], RE, 1e-6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite(a->O[i])) << i;
    for (double x : a->G) EXPECT_TRUE(std::isfinite(x));
    EXPECT_NEAR(a->G[geo::VH], GAUSS_K / std::sqrt(RE) * KM_PER_AU / SEC_PER_DAY, 1e-9);
  }
}

// At J2000.0 the Earth lies exactly in the ecliptic (Z = 0); a parent in the
// ecliptic then gives a fitted plane in the ecliptic (hx = hy = 0), which has
// no node: Omega' = 0 and the argument of latitude counts from the equinox, so
// omega' + v' is the Earth's longitude.
TEST(PMeth, FittedPlaneInTheEcliptic) {
  const Orbit EB = {0.6, 0.7, 80.0, 30.0, 0.0, 0.0};
  const Approach pos = record(0.0, 0.1, 60.0);
  const Approach pre = record(0.0, 0.1, 300.0);
  const EarthAt t = earthAt(0.0);
  ASSERT_EQ(t.Z, 0.0);
  const PResult r = runP(pos, pre, EB);
  for (const auto& [a, A] : {std::pair{&r.pos, &pos}, {&r.pre, &pre}}) {
    ASSERT_LT(a->D, NOT_APPLICABLE_MIN);
    EXPECT_EQ(a->O[orb::NODE], 0.0);
    EXPECT_EQ(a->O[orb::INCL], 0.0);
    const Fit f = expectedFit(*A, EB);
    EXPECT_NEAR(kepler::angdiff(a->O[orb::PERI] + f.v, std::atan2(t.Y, t.X) / DEG), 0.0, 1e-9);
    expectFit(*a, *A, EB);
  }
}

// A nearest point beyond the asymptote of a hyperbola has no direction of
// motion (1 + e cos V* < 0): the run ends with the message, and on the
// pre-perihelion arc only after the post-perihelion arc is complete.
TEST(PMeth, NearestPointBeyondTheAsymptote) {
  const Orbit EB = {0.5, 1.5, 181.0, 0.0, 10.0, 0.0};  // asymptote at 131.81 degrees
  const std::string msg = "  ERROR IN SUBROUTINE `PMETH` (ANGLE `HFI` > PI).";
  {
    SCOPED_TRACE("post-perihelion arc");
    Geo G1, G2;
    Orbit O1, O2;
    double D1, D2;
    try {
      PMETH(record(T100, 0.1, 150.0), record(T100, 0.1, 300.0), EB, G1, O1, D1, G2, O2, D2);
      ADD_FAILURE() << "no message";
    } catch (const ConsistencyFailure& f) {
      EXPECT_EQ(f.record, msg);
      EXPECT_FALSE(f.value.has_value());
    }
  }
  {
    SCOPED_TRACE("pre-perihelion arc");
    const Approach pos = record(T100, 0.1, 60.0);
    Geo G1, G2;
    Orbit O1, O2;
    G1.fill(SENTINEL);
    O1.fill(SENTINEL);
    double D1 = SENTINEL, D2 = SENTINEL;
    try {
      PMETH(pos, record(T100, 0.1, 210.0), EB, G1, O1, D1, G2, O2, D2);
      ADD_FAILURE() << "no message";
    } catch (const ConsistencyFailure& f) {
      EXPECT_EQ(f.record, msg);
    }
    expectFit(Arc{G1, O1, D1}, pos, EB);
  }
  {
    // A degree short of the asymptote the direction exists and the arc is
    // fitted (the parent moves nearly radially: the fitted orbit is a narrow
    // hyperbola).
    SCOPED_TRACE("inside the asymptote");
    const Approach pos = record(T100, 0.1, 131.0);
    const Approach pre = record(T100, 0.1, 229.0);
    const PResult r = runP(pos, pre, EB);
    expectFit(r.pos, pos, EB);
    expectFit(r.pre, pre, EB);
  }
}

}  // namespace
