// Nearest approach of the arcs (APPROACH).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../support/comets.hpp"
#include "approach/approach.hpp"
#include "orbit/earthyear.hpp"
#include "constants.hpp"
#include "grid.hpp"
#include "orbit/orbit.hpp"
#include "time/time.hpp"

namespace {

using namespace shower;

const double PI = 3.141592653589793;
const double DEG = PI / 180.0;

double centuries(double jd) { return (jd - JD_J2000) / DAYS_PER_CENTURY; }

// The year 2026: 1 January 2026 and 1 January 2027, 0h.
const double TBEG = centuries(2461041.5);
const double TEND = centuries(2461406.5);

struct NamedOrbit {
  std::string label;
  Orbit EB;
};

// The parent of the Perseids, 109P/Swift-Tuttle (perihelion JD 2448968.8).
const Orbit kPerseidParent = {0.9595, 0.9632, 153.0, 139.4, 113.5, centuries(2448968.8)};

// ---------------------------------------------------------------------------
// The search written out plainly: EARTHORB and the distance at every point of
// both grids, in grid order. It follows the same rules as APPROACH (coarse
// pass, refinement by a hundred, early end above 100 AU, the bound of 64
// passes, element 4 not applicable at or beyond a
// hyperbola's asymptote), so the two must agree to the last bit. Of equal
// distances the first in grid order stays; laterEqualReplaces lets a later
// one replace it instead, to show where a tie decides the result.

void plainPoint(const Orbit& EB, double V, double& x, double& y, double& z) {
  const double p = EB[orb::Q] * (1.0 + EB[orb::E]);
  const double w = 1.0 + EB[orb::E] * std::cos(V * DEG);
  const double r = std::fabs(w) < 1e-12 ? 1000000.0 : p / w;
  const double u = (EB[orb::PERI] + V) * DEG;
  const double cn = std::cos(EB[orb::NODE] * DEG), sn = std::sin(EB[orb::NODE] * DEG);
  const double ci = std::cos(EB[orb::INCL] * DEG), si = std::sin(EB[orb::INCL] * DEG);
  x = r * (std::cos(u) * cn - std::sin(u) * ci * sn);
  y = r * (std::cos(u) * sn + std::sin(u) * ci * cn);
  z = r * (std::sin(u) * si);
}

// earthOncePerPass: the Earth's positions of a pass's time grid evaluated once
// for all its anomalies (the same values, much faster, for sweeps of the whole
// comet list).
void plainApproach(double tbeg, double tend, const Orbit& EB, Approach& APPPOS, Approach& APPPRE,
                   bool laterEqualReplaces = false, bool earthOncePerPass = false) {
  const double q = EB[orb::Q], e = EB[orb::E];
  const double S0 = (tend - tbeg) / 365.25;
  for (int arc = 0; arc < 2; ++arc) {
    Approach& R = arc == 0 ? APPPOS : APPPRE;
    double vs = arc == 0 ? 0.0 : 359.0, ve = arc == 0 ? 179.0 : 181.0, sv = arc == 0 ? 1.0 : -1.0;
    double ts = tbeg, te = tend, st = S0;
    double tstar = (tbeg + tend) / 2.0;
    double m0 = 0.0;
    for (int pass = 0; pass < 64; ++pass) {
      R[app::MINDIST] = 1111.0;
      const int nv = gridCount(vs, ve, sv);
      const int nt = gridCount(ts, te, st);
      std::vector<double> EX, EY, EZ;
      if (earthOncePerPass) {
        double T = ts;
        for (int k = 0; k < nt; ++k) {
          double X, Y, Z;
          Elem ELEM;
          EARTHORB(T, X, Y, Z, ELEM);
          EX.push_back(X);
          EY.push_back(Y);
          EZ.push_back(Z);
          T = T + st;
        }
      }
      double V = vs;
      bool over = false;
      for (int j = 0; j < nv && !over; ++j) {
        double x, y, z;
        plainPoint(EB, V, x, y, z);
        double T = ts;
        for (int k = 0; k < nt; ++k) {
          double X, Y, Z;
          Elem ELEM;
          if (earthOncePerPass) {
            X = EX[k];
            Y = EY[k];
            Z = EZ[k];
          } else {
            EARTHORB(T, X, Y, Z, ELEM);
          }
          const double D = std::sqrt((x - X) * (x - X) + (y - Y) * (y - Y) + (z - Z) * (z - Z));
          if (D > 100.0) {
            over = true;
            break;
          }
          if (D < R[app::MINDIST] || (laterEqualReplaces && D == R[app::MINDIST])) {
            R[app::MINDIST] = D;
            R[app::V] = V;
            tstar = T;
          }
          T = T + st;
        }
        V = V + sv;
      }
      const bool coarse = std::fabs(sv) > 0.5;
      if (coarse && R[app::MINDIST] == 1111.0) break;
      if (!(coarse || std::fabs(R[app::MINDIST] - m0) >= 1e-5)) break;
      vs = R[app::V] - sv;
      ve = R[app::V] + sv;
      ts = tstar - st;
      te = tstar + st;
      sv = 0.01 * sv;
      st = 0.01 * st;
      m0 = R[app::MINDIST];
    }
    if (R[app::MINDIST] > 100.0) continue;
    const double tp = (tstar - EB[orb::TPERI]) * 36525.0;
    double vp;
    TRUEANOM(q, e, tp, vp);
    const double p = q * (1.0 + e);
    const double w = 1.0 + e * std::cos(vp);
    const double r = p / w;
    const double u = EB[orb::PERI] * DEG + vp;
    const double cn = std::cos(EB[orb::NODE] * DEG), sn = std::sin(EB[orb::NODE] * DEG);
    const double ci = std::cos(EB[orb::INCL] * DEG), si = std::sin(EB[orb::INCL] * DEG);
    const double xb = r * (std::cos(u) * cn - std::sin(u) * ci * sn);
    const double yb = r * (std::cos(u) * sn + std::sin(u) * ci * cn);
    const double zb = r * (std::sin(u) * si);
    double X, Y, Z;
    Elem ELEM;
    EARTHORB(tstar, X, Y, Z, ELEM);
    R[app::DIST] = std::sqrt((xb - X) * (xb - X) + (yb - Y) * (yb - Y) + (zb - Z) * (zb - Z));
    const double vstar = R[app::V] * DEG;
    const bool hyperbolic = !(std::fabs(e - 1.0) < 1e-9) && e > 1.0;
    double tV = 0.0;
    double vcopy = vstar;
    if (!(hyperbolic && 1.0 + e * std::cos(vstar) <= 0.0)) PERITIME(q, e, vcopy, tV);
    if ((hyperbolic && 1.0 + e * std::cos(vstar) <= 0.0) || tV == NOT_APPLICABLE) {
      R[app::DT] = NOT_APPLICABLE;
    } else {
      R[app::DT] = tp - tV;
      if (e <= 0.99999999) {
        const double a = q / (1.0 - e);
        const double Ph = PI * a * std::sqrt(a) / GAUSS_K;
        const double P = 2.0 * Ph;
        // Whole periods off one at a time (the orbits given here have few).
        while (R[app::DT] > Ph) R[app::DT] = R[app::DT] - P;
        while (R[app::DT] < -Ph) R[app::DT] = R[app::DT] + P;
      }
    }
    R[app::T] = tstar;
  }
}

// ---------------------------------------------------------------------------

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The Earth's position once per pass, squared distances where they decide
// the same way, rows skipped where they cannot change anything: none of that
// may change a single bit.
TEST(Approach, BitIdenticalToThePlainSearch) {
  const std::vector<NamedOrbit> orbits = {
      {"Perseid parent", kPerseidParent},
      {"Encke", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142, centuries(2457822.53668)}},
      // Some seventy periods before the year: DT loses its last bits in the
      // single steps, which the exact remainder of a division would not.
      {"Encke, perihelion in 1786", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142,
                                     centuries(2373366.5)}},
      {"Halley", {0.58597811, 0.96714291, 111.33249, 58.42008, 162.26269, centuries(2446467.39532)}},
      {"parabola", {0.4, 1.0, 40.0, 300.0, 75.0, centuries(2461200.5)}},
      {"tiny-q hyperbola", {1e-6, 5.0, 181.0, 0.0, 0.0, centuries(2461100.5)}},
      {"ecliptic, perihelion 1.03 AU", {1.03, 0.2, 320.0, 0.0, 0.0, centuries(2461000.5)}},
      {"far ellipse", {8.5, 0.1, 10.0, 20.0, 30.0, centuries(2461000.5)}},
  };
  for (const NamedOrbit& o : orbits) {
    SCOPED_TRACE(o.label);
    Approach pos, pre, ppos, ppre;
    for (int i = 0; i < 6; ++i) pos[i] = pre[i] = ppos[i] = ppre[i] = -7.0;
    plainApproach(TBEG, TEND, o.EB, ppos, ppre);
    // The search as it runs, and its reference without any pruning (the
    // search other tests compare the pruned kernels with).
    for (const SearchKernel kernel : {SearchKernel::Best, SearchKernel::Reference}) {
      SCOPED_TRACE(kernel == SearchKernel::Best ? "pruned" : "reference");
      for (int i = 0; i < 6; ++i) pos[i] = pre[i] = -7.0;
      APPROACH(TBEG, TEND, o.EB, pos, pre, EarthGrids(), kernel);
      for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("element " + std::to_string(i + 1));
        EXPECT_TRUE(sameBits(pos[i], ppos[i])) << pos[i] << " vs " << ppos[i];
        EXPECT_TRUE(sameBits(pre[i], ppre[i])) << pre[i] << " vs " << ppre[i];
      }
    }
  }
}

// The search with the Earth's positions of the year's coarse and fine grids,
// kept for a run or shared by many runs (a complete year), and the search
// evaluating them itself: the same bits as the plain search, over a sample of
// the comet list in two years.
TEST(Approach, YearGridsChangeNoBitOverTheCometList) {
  const auto list = comets::read(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  ASSERT_GT(list.size(), 3000u);
  for (const int year : {2026, -4000}) {
    double tbeg = 0.0, tend = 0.0;
    yearOfInvestigation(year, tbeg, tend);
    const EarthYear complete(tbeg, tend);
    EarthYearCache lazy;
    for (size_t j = 0; j < list.size(); j += 7) {
      const comets::Comet& c = list[j];
      if (!comets::acceptable(c.EB)) continue;
      SCOPED_TRACE(c.name + " in " + std::to_string(year));
      lazy.reset(tbeg, tend);
      Approach a[2], b[2], p[2], n[2];
      for (Approach* r : {a, b, p, n}) {
        for (int i = 0; i < 6; ++i) r[0][i] = r[1][i] = -7.0;
      }
      APPROACH(tbeg, tend, c.EB, a[0], a[1], EarthGrids(complete));
      APPROACH(tbeg, tend, c.EB, b[0], b[1], EarthGrids(lazy));
      APPROACH(tbeg, tend, c.EB, n[0], n[1]);
      plainApproach(tbeg, tend, c.EB, p[0], p[1], false, true);
      for (int arc = 0; arc < 2; ++arc) {
        for (int i = 0; i < 5; ++i) {
          ASSERT_TRUE(sameBits(a[arc][i], p[arc][i])) << "arc " << arc << " element " << i + 1;
          ASSERT_TRUE(sameBits(b[arc][i], p[arc][i])) << "arc " << arc << " element " << i + 1;
          ASSERT_TRUE(sameBits(n[arc][i], p[arc][i])) << "arc " << arc << " element " << i + 1;
        }
      }
    }
  }
}

// Two points of a refinement grid, one time step apart at the same anomaly,
// can give the same distance to the last bit: the distance changes by far
// less than its rounding over the last passes' steps (about 1e-6 days). Then
// the first point in grid order names T*, and with it DIST and DT. In 2026
// these comets of the list hold such a tie at their recorded minimum (a
// search that kept the later point would move T* by one time step); APPROACH
// must keep the first point, as the plain search does.
TEST(Approach, OfEqualDistancesTheFirstPointStays) {
  struct Case {
    const char* name;  // as in the comet list
    bool post;         // the arc whose minimum is tied
  };
  const Case cases[] = {
      {"217P/LINEAR", true},
      {"109P/Swift-Tuttle", false},
  };
  const std::vector<comets::Comet> list = comets::read(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const comets::Comet* comet = nullptr;
    for (const comets::Comet& k : list) {
      const size_t from = k.name.find_first_not_of(' ');
      const size_t to = k.name.find_last_not_of(' ');
      if (from != std::string::npos && k.name.substr(from, to + 1 - from) == c.name) comet = &k;
    }
    ASSERT_NE(comet, nullptr);
    Approach pos, pre, ppos, ppre, lpos, lpre;
    for (int i = 0; i < 6; ++i) pos[i] = pre[i] = ppos[i] = ppre[i] = lpos[i] = lpre[i] = -7.0;
    APPROACH(TBEG, TEND, comet->EB, pos, pre);
    plainApproach(TBEG, TEND, comet->EB, ppos, ppre);
    plainApproach(TBEG, TEND, comet->EB, lpos, lpre, true);
    // The tie: the same minimum, reached again one time step later.
    const Approach& first = c.post ? ppos : ppre;
    const Approach& later = c.post ? lpos : lpre;
    ASSERT_TRUE(sameBits(first[app::MINDIST], later[app::MINDIST]));
    ASSERT_GT(later[app::T], first[app::T]);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE("element " + std::to_string(i + 1));
      EXPECT_TRUE(sameBits(pos[i], ppos[i])) << pos[i] << " vs " << ppos[i];
      EXPECT_TRUE(sameBits(pre[i], ppre[i])) << pre[i] << " vs " << ppre[i];
    }
  }
}

// Earth's position at T [Julian centuries].
void earthAt(double T, double& X, double& Y, double& Z) {
  Elem ELEM;
  EARTHORB(T, X, Y, Z, ELEM);
}

// Distance from the arc's point at V [degrees] to the Earth at T.
double distance(const Orbit& EB, double V, double T) {
  double x, y, z, X, Y, Z;
  plainPoint(EB, V, x, y, z);
  earthAt(T, X, Y, Z);
  return std::sqrt((x - X) * (x - X) + (y - Y) * (y - Y) + (z - Z) * (z - Z));
}

// Time from perihelion [days] at which the conic (q, e < 1) reaches V
// [radians], by the eccentric anomaly.
double ellipseTime(double q, double e, double V) {
  const double a = q / (1.0 - e);
  const double E = 2.0 * std::atan(std::sqrt((1.0 - e) / (1.0 + e)) * std::tan(V / 2.0));
  return (E - e * std::sin(E)) * a * std::sqrt(a) / GAUSS_K;
}

// The Perseid parent in 2026: the post-perihelion arc comes within about
// 0.001 AU of the Earth's orbit near its descending node (true anomaly
// 180 - omega = 27 degrees); the records must describe the point they name.
TEST(Approach, PerseidParentRecordsDescribeTheirPoint) {
  Approach pos, pre;
  APPROACH(TBEG, TEND, kPerseidParent, pos, pre);
  const Orbit& EB = kPerseidParent;
  const double q = EB[orb::Q], e = EB[orb::E];
  const double a = q / (1.0 - e);
  const double P = 2.0 * PI * a * std::sqrt(a) / GAUSS_K;

  EXPECT_NEAR(pos[app::V], 27.0, 0.5);
  EXPECT_LT(pos[app::MINDIST], 0.002);
  // Early August, when the Earth passes the longitude of the node (139.4 +
  // 180 degrees).
  EXPECT_NEAR((pos[app::T] - TBEG) * DAYS_PER_CENTURY, 223.0, 3.0);

  for (const Approach* R : {&pos, &pre}) {
    SCOPED_TRACE(R == &pos ? "post-perihelion" : "pre-perihelion");
    const Approach& A = *R;
    // Element 2 is the distance of the point at V* from the Earth at T*.
    EXPECT_NEAR(A[app::MINDIST], distance(EB, A[app::V], A[app::T]), 1e-12);
    // On the post-perihelion arc it is a minimum: no point nearby, in anomaly
    // or time, comes closer by more than the 1e-5 AU to which the passes are
    // refined. (The pre-perihelion arc's best point has walked through the
    // perihelion as far as the refinement reaches: it is no minimum.)
    if (R == &pos) {
      for (double dv : {-1e-3, -1e-5, 0.0, 1e-5, 1e-3}) {
        for (double dt : {-1e-2, -1e-4, 0.0, 1e-4, 1e-2}) {
          EXPECT_GE(distance(EB, A[app::V] + dv, A[app::T] + dt / DAYS_PER_CENTURY),
                    A[app::MINDIST] - 1e-5);
        }
      }
    }
    // Element 4: the time since the body passed V*, within half a period.
    const double tp = (A[app::T] - EB[orb::TPERI]) * DAYS_PER_CENTURY;
    const double dt = tp - ellipseTime(q, e, A[app::V] * DEG);
    EXPECT_LE(std::fabs(A[app::DT]), P / 2.0);
    const double k = std::round((dt - A[app::DT]) / P);
    EXPECT_NEAR(dt - k * P, A[app::DT], 1e-6);
    // Element 3: the body at T*. Swift-Tuttle passed perihelion in December
    // 1992; in 2026 it is near 40 AU from the Sun, far from the Earth.
    EXPECT_GT(A[app::DIST], 30.0);
    EXPECT_LT(A[app::DIST], 52.0);
  }
}

// The year's time grid has 366 values: the best time lies within the year,
// refined by at most one coarse step (and a hundredth of it, ...) outside.
TEST(Approach, BestTimeStaysNearTheYear) {
  const std::vector<NamedOrbit> orbits = {
      {"Perseid parent", kPerseidParent},
      {"Encke", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142, centuries(2457822.53668)}},
      // Some seventy periods before the year: DT loses its last bits in the
      // single steps, which the exact remainder of a division would not.
      {"Encke, perihelion in 1786", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142,
                                     centuries(2373366.5)}},
      {"ecliptic circle at 1.2 AU", {1.2, 0.0, 0.0, 0.0, 0.0, centuries(2461000.5)}},
  };
  const double S0 = (TEND - TBEG) / 365.25;
  for (const NamedOrbit& o : orbits) {
    SCOPED_TRACE(o.label);
    Approach pos, pre;
    APPROACH(TBEG, TEND, o.EB, pos, pre);
    for (const Approach* R : {&pos, &pre}) {
      EXPECT_GE((*R)[app::T], TBEG - 1.0102 * S0);
      EXPECT_LE((*R)[app::T], TEND + 1.0102 * S0);
    }
  }
}

// An ecliptic orbit with its perihelion 1.03 AU from the Sun, just outside
// the Earth's orbit: the distance to the Earth's orbit is smallest near the
// perihelion. With the perihelion towards longitude 320 degrees the post-
// perihelion arc's distances grow from V = 0, so the refinement walks through
// the perihelion into the other arc (element 5 below 0); towards 220 degrees
// the pre-perihelion arc walks through 360. Each pass can move the best
// anomaly by at most its old step, 1 + 0.01 + 0.0001 + ... < 1.0102 degrees.
// No point of the orbit comes closer to the Sun than 1.03 AU and the Earth
// never goes beyond a (1 + e) = 1.01671 AU, so no distance is below 0.0132 AU.
TEST(Approach, NearestPointMovesThroughPerihelion) {
  {
    SCOPED_TRACE("perihelion towards 320 degrees");
    const Orbit EB = {1.03, 0.2, 320.0, 0.0, 0.0, centuries(2461000.5)};
    Approach pos, pre;
    APPROACH(TBEG, TEND, EB, pos, pre);
    EXPECT_LT(pos[app::V], 0.0);
    EXPECT_GT(pos[app::V], -1.0102);
    EXPECT_GT(pos[app::MINDIST], 1.03 - 1.01671);
    EXPECT_LT(pos[app::MINDIST], 100.0);
    EXPECT_GT(pre[app::V], 180.0);
    EXPECT_LE(pre[app::V], 360.0);
  }
  {
    SCOPED_TRACE("perihelion towards 220 degrees");
    const Orbit EB = {1.03, 0.2, 220.0, 0.0, 0.0, centuries(2461000.5)};
    Approach pos, pre;
    APPROACH(TBEG, TEND, EB, pos, pre);
    EXPECT_GT(pre[app::V], 360.0);
    EXPECT_LT(pre[app::V], 361.0102);
    EXPECT_GT(pre[app::MINDIST], 1.03 - 1.01671);
    EXPECT_GE(pos[app::V], 0.0);
    EXPECT_LT(pos[app::V], 180.0);
  }
  {
    // The Perseid parent's pre-perihelion arc has its ascending node far from
    // the Earth's orbit; its nearest point is the perihelion (0.96 AU), and
    // the search walks through it.
    SCOPED_TRACE("Perseid parent");
    Approach pos, pre;
    APPROACH(TBEG, TEND, kPerseidParent, pos, pre);
    EXPECT_GT(pre[app::V], 360.0);
    EXPECT_LT(pre[app::V], 361.0102);
  }
}

// A hyperbola with q = 1e-6 AU and e = 5 (asymptote at acos(-1/5) = 101.54
// degrees): every grid anomaly lies within 2e-4 AU of the Sun except right
// at the asymptote, so no pass ends early, and the anomalies beyond the
// asymptote (negative r: the far branch, on the other side of the Sun) take
// part in the search. With the perihelion towards 181 degrees the far branch
// runs out from the Sun towards longitude 181 + 101.54 - 180 = 102.5
// degrees, where the Earth passes in early January near its perihelion; the
// nearest point of the post-perihelion arc therefore lies beyond the
// asymptote, where the body never goes: element 4 is not applicable.
TEST(Approach, TinyHyperbolaBeyondTheAsymptote) {
  const Orbit EB = {1e-6, 5.0, 181.0, 0.0, 0.0, centuries(2461100.5)};
  Approach pos, pre;
  APPROACH(TBEG, TEND, EB, pos, pre);
  const double e = EB[orb::E];

  EXPECT_LE(1.0 + e * std::cos(pos[app::V] * DEG), 0.0) << "V* = " << pos[app::V];
  EXPECT_EQ(pos[app::DT], NOT_APPLICABLE);
  // The far branch crosses the Earth's orbit: the nearest point is much closer
  // than the Sun is to the Earth.
  EXPECT_LT(pos[app::MINDIST], 0.1);
  EXPECT_NEAR(pos[app::MINDIST], distance(EB, pos[app::V], pos[app::T]), 1e-9);
  EXPECT_NEAR((pos[app::T] - TBEG) * DAYS_PER_CENTURY, 2.5, 3.0);
  // The body itself passes perihelion on 1 March 2026. In early January it is
  // still inbound, at its speed at infinity k/sqrt(a) = 34.4 AU/day (a = q/(e
  // - 1) = 2.5e-7 AU) about 57 days out: some 2000 AU from the Sun and the
  // Earth.
  const double vinf = GAUSS_K / std::sqrt(EB[orb::Q] / (e - 1.0));
  const double tp = (pos[app::T] - EB[orb::TPERI]) * DAYS_PER_CENTURY;
  EXPECT_NEAR(pos[app::DIST] / (vinf * -tp), 1.0, 0.01);

  for (const Approach* R : {&pos, &pre}) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite((*R)[i])) << "element " << i + 1;
  }
  // The inbound arc: where its nearest point lies on the real branch, within
  // an AU or so of the Sun, the body passes it within a day of its perihelion
  // (at 34 AU/day or more), so the time since is about the time since
  // perihelion, some 57 days before it.
  if (1.0 + e * std::cos(pre[app::V] * DEG) > 0.0) {
    const double tpre = (pre[app::T] - EB[orb::TPERI]) * DAYS_PER_CENTURY;
    EXPECT_NEAR(pre[app::DT], tpre, 1.0);
  } else {
    EXPECT_EQ(pre[app::DT], NOT_APPLICABLE);
  }
}

// For e > 0.99999999 the time since the body passed V* is not reduced by any
// period: a parabola that passed perihelion ten years before the year.
TEST(Approach, OpenOrbitTimesAreNotReduced) {
  const double q = 0.6;
  const Orbit EB = {q, 1.0, 100.0, 30.0, 60.0, centuries(2461041.5 - 3652.5)};
  Approach pos, pre;
  APPROACH(TBEG, TEND, EB, pos, pre);
  for (const Approach* R : {&pos, &pre}) {
    SCOPED_TRACE(R == &pos ? "post-perihelion" : "pre-perihelion");
    const Approach& A = *R;
    ASSERT_LE(A[app::MINDIST], 100.0);
    const double s = std::tan(A[app::V] * DEG / 2.0);
    const double tV = std::sqrt(2.0 * q * q * q) / GAUSS_K * (s + s * s * s / 3.0);
    const double tp = (A[app::T] - EB[orb::TPERI]) * DAYS_PER_CENTURY;
    EXPECT_NEAR(A[app::DT] / (tp - tV), 1.0, 1e-12);
    EXPECT_GT(A[app::DT], 3000.0);
  }
}

// A tiny, fast ellipse (period 0.0197 days) whose perihelion date lies three
// million days back: DT is still brought within half a period, and exactly,
// where loops of single periods alone would need about 1.5e8 steps.
TEST(Approach, TinyEllipseTimeWithinHalfAPeriod) {
  const double q = 0.001, e = 0.3;
  const Orbit EB = {q, e, 50.0, 10.0, 20.0, centuries(2451545.0 - 3000000.0)};
  const double a = q / (1.0 - e);
  const double P = 2.0 * PI * a * std::sqrt(a) / GAUSS_K;
  Approach pos, pre;
  APPROACH(TBEG, TEND, EB, pos, pre);
  for (const Approach* R : {&pos, &pre}) {
    const Approach& A = *R;
    ASSERT_LE(A[app::MINDIST], 100.0);
    EXPECT_LE(std::fabs(A[app::DT]), P / 2.0);
    const double tp = (A[app::T] - EB[orb::TPERI]) * DAYS_PER_CENTURY;
    const double dt = tp - ellipseTime(q, e, A[app::V] * DEG);
    EXPECT_NEAR(std::remainder(dt - A[app::DT], P), 0.0, 1e-6);
    EXPECT_TRUE(std::isfinite(A[app::DIST]));
  }
}

}  // namespace

namespace {

// Regression: the refinement stopped as soon as the time grid no longer
// moved, although the anomaly grid could still refine and two minima had not
// yet agreed within 1e-5 AU; the pre-perihelion minimum of this tiny-q
// hyperbola in 2047 then came out as 5.2473601 AU (shown 5.2474) instead of
// 5.2473245 AU. The passes now go on until two minima agree.
TEST(Approach, RefinementGoesOnUntilTwoMinimaAgree) {
  const double TBEG47 = centuries(2468711.5);  // 2047 January 1.0
  const double TEND47 = centuries(2469076.5);  // 2048 January 1.0
  const Orbit EB = {0.0000006, 2.0576260, 57.09350, 293.48686, 4.82141,
                    centuries(2468595.28075)};  // perihelion 2046 September 6.78075
  Approach pos, pre, ppos, ppre;
  for (int i = 0; i < 6; ++i) pos[i] = pre[i] = ppos[i] = ppre[i] = -7.0;
  APPROACH(TBEG47, TEND47, EB, pos, pre);
  EXPECT_NEAR(pre[app::MINDIST], 5.2473245, 5e-7);
  plainApproach(TBEG47, TEND47, EB, ppos, ppre);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(sameBits(pos[i], ppos[i])) << "element " << i + 1;
    EXPECT_TRUE(sameBits(pre[i], ppre[i])) << "element " << i + 1;
  }
}

}  // namespace
