// The loops of the program whose number of passes depends on the data, each
// driven to its worst case for the inputs the dialogue accepts (q from 1e-8
// to 10 AU, e from 0 to 10, the angles in their ranges, years -9999 to 9999),
// with the reason why its bound holds. Loops whose count is fixed (the six
// methods, the two arcs, the two planes of method A, the coarse scan of
// method B, the copies of the elements) are not listed.
//
// The iterations that end only on convergence carry a bound of their own and
// are tested where they are built: the node placements of methods A and H
// (1000 node-passage searches per arc, reached in Ameth.IterationBoundEndsACycle
// and Hmeth.IterationBoundEndsACycle), the Kepler solvers of TRUEANOM (200
// steps; TrueAnom.ManyPeriodsAndLargeMeanAnomalies) and the passes of APPROACH
// (64; Approach.TinyHyperbolaBeyondTheAsymptote).
// The tests below add the worst cases of the whole accepted range.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>

#include "../support/session_check.hpp"
#include "../support/session_run.hpp"
#include "approach/approach.hpp"
#include "constants.hpp"
#include "run/run.hpp"
#include "grid.hpp"
#include "orbit/earthyear.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"
#include "time/time.hpp"

namespace shower {
namespace {

double yearStart(int Y) {
  double T1 = 0.0, T2 = 0.0;
  DATEJD(Y, 1, 1.0, T1, T2);
  return T2;
}

// The grids of the searches. Their counts are (end - start + step)/step for
// spans that are fixed multiples of their steps: the year is 365.25 coarse
// steps S0 (S0 is defined as a 365.25th of it), so the node-passage search and
// the approach search have trunc(366.25) = 366 coarse times and the first
// scan of methods A and H, a step of S0/2, trunc(731.5) = 731; a fine pass
// spans one coarse step either side in hundredths, trunc(201) = 201, or 200
// when rounding leaves the quotient just below 201. Rounding of these
// quotients cannot reach the next integer except for the fine passes, so
// every grid fits the tables that keep the Earth's positions along it
// (EarthYear: 400 coarse, 800 scan, 256 fine values; APPROACH: 512). The
// refinement passes of APPROACH shrink the time step by 100 each; the span
// T* - sT .. T* + sT is rounded to the doubles near T*, which can widen it by
// an ulp of T* at either end, until the span rounds to T* itself and the grid
// has one value, so their grids stay below 201 + 400 values.
// Checked here for every accepted year and every point of its coarse grid.
TEST(IterationBounds, GridsOfEveryAcceptedYearFitTheirTables) {
  int worstFine = 0, leastFine = 1000, worstRefinement = 0, passes = 0;
  for (int Y = -9999; Y <= 9999; ++Y) {
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(Y, TBEG, TEND);
    const double S0 = (TEND - TBEG) / 365.25;
    ASSERT_EQ(gridCount(TBEG, TEND, S0), 366) << Y;
    ASSERT_EQ(gridCount(TBEG, TEND, S0 / 2.0), 731) << Y;
    double T = TBEG;
    for (int k = 0; k < 366; ++k) {
      const int fine = gridCount(T - S0, T + S0, 0.01 * S0);
      worstFine = std::max(worstFine, fine);
      leastFine = std::min(leastFine, fine);
      if (k % 61 == 0) {
        // The refinement passes of APPROACH around this time, until the
        // span rounds to the single time T.
        double sT = S0;
        for (int p = 0; p < 64; ++p) {
          const double start = T - sT;
          const double end = T + sT;
          sT = 0.01 * sT;
          worstRefinement = std::max(worstRefinement, gridCount(start, end, sT));
          passes = std::max(passes, p + 1);
          if (start == end) break;
        }
      }
      T = T + S0;
    }
  }
  EXPECT_GE(leastFine, 200);
  EXPECT_LE(worstFine, 202);
  EXPECT_LE(worstFine, EarthYear::FINE_MAX);
  EXPECT_LE(worstRefinement, 512);
  // The span collapses within a few passes: the year's times lie at or above
  // about 1e-8 centuries in magnitude (ulp above 1e-24), and each pass divides
  // the step of about 2.7e-5 centuries by 100.
  EXPECT_LE(passes, 14);
}

// EARTHORB brings the mean longitude L into [0, 2pi) as additions (or
// subtractions) of 2pi one at a time would, as many as L holds turns (628.3
// |T|/(2pi), about 12,000 at T = -120, year -9999; the fine passes reach a day
// beyond the year), but makes each run of additions that round alike, within
// one binade of L, in one step: a pass per binade and a few single additions
// at its edges and below 8 turns, some tens of passes in all. (Beyond about
// 1e13 centuries 2pi falls below half an ulp of L and the step is not a
// number, which ends the loop; a time that is not a number or infinite gives a
// mean longitude that is not a number at once.) The true anomaly M +
// (equation of the centre), with M = L - peri in (-2pi, 2pi) and the equation
// of the centre below 0.04 rad, needs at most one pass either way. At the ends
// of the range the reduced L agrees with a reduction in long double to the
// rounding that the single additions accumulate (each rounds to an ulp of the
// L of that step: in all below 2e-7 rad).
TEST(IterationBounds, MeanLongitudeIsReducedAtTheEndsOfTheRange) {
  const double day = 1.0 / 36525.0;
  for (double T : {yearStart(-9999) - day, yearStart(-9999), yearStart(10000),
                   yearStart(10000) + day, 0.0}) {
    SCOPED_TRACE(T);
    double X, Y, Z;
    Elem E;
    EARTHORB(T, X, Y, Z, E);
    const long double Tl = T;
    const long double L = 1.75347031435L + 628.307584918L * Tl - 9.9189e-08L * Tl * Tl +
                          7.3e-13L * Tl * Tl * Tl;
    const long double twoPi = 2.0L * 3.141592653589793238462643383279502884L;
    long double ref = std::fmod(L, twoPi);
    if (ref < 0) ref += twoPi;
    EXPECT_GE(E[elem::L], 0.0);
    EXPECT_LT(E[elem::L], 2.0 * pi());
    const double diff = static_cast<double>(E[elem::L] - ref);
    EXPECT_LT(std::fabs(std::remainder(diff, 2.0 * pi())), 2e-7);
    EXPECT_GE(E[elem::V], 0.0);
    EXPECT_LT(E[elem::V], 2.0 * pi());
    EXPECT_TRUE(std::isfinite(X) && std::isfinite(Y) && std::isfinite(Z));
  }
  // Far beyond any accepted time the reduction still ends.
  for (double T : {1e14, -1e20, HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(T);
    double X, Y, Z;
    Elem E;
    EARTHORB(T, X, Y, Z, E);
    EXPECT_FALSE(E[elem::L] >= 2.0 * pi());
  }
}

// Method B's fine scan has (e_hi - e_lo + 0.0001)/0.0001 trials over at most
// 0.4 of eccentricity: at most 4001 (4002 by rounding), most when the coarse
// best lies at its largest trial, 4.9, for a hyperbolic parent far out.
TEST(IterationBounds, FineScanOfMethodBAtTheEndsOfTheCoarseScan) {
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(2026, TBEG, TEND);
  struct Case {
    const char* label;
    Orbit EB;
    double lo, hi;
  };
  const Case cases[] = {
      {"e = 9.99999999: coarse best at 4.9", {1.0, 9.99999999, 45.0, 100.0, 30.0, 0}, 4.7, 5.1},
      {"e = 0: coarse best at 0", {0.5, 0.0, 45.0, 100.0, 30.0, 0}, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Geo GP{}, GR{};
    Orbit OP{}, OR{};
    double DP = 0.0, DR = 0.0;
    BMETH(TBEG, TEND, c.EB, GP, OP, DP, GR, OR, DR);
    for (const Orbit* O : {&OP, &OR}) {
      EXPECT_GE((*O)[orb::E], c.lo);
      EXPECT_LE((*O)[orb::E], c.hi + 1e-9);
    }
  }
}

// TRUEANOM on a parabola solves Barker's cubic s^3 + 3s = B, s = tan(V/2),
// by Newton's iteration from s = 0: the first step goes to B/3, and from there
// the iterate falls by about a third per step until it nears the root
// cbrt(B), then converges quadratically: about log(B^(2/3)/3)/log(1.5) + 6
// steps. The largest B of the accepted inputs belongs to the smallest q and
// the longest time: q = 1e-7 AU and the 20,000 years from a perihelion in
// year -9999 to the end of year 9999, B = 6 k/(q sqrt(8q)) T = 8.4e15, about
// 60 steps, far below the bound of 200. The anomaly found agrees with the
// cubic's root by Cardano's formula, s = u - 1/u with u^3 = B/2 + sqrt(B^2/4
// + 1).
TEST(IterationBounds, ParabolicTimesOfTheWholeRange) {
  const double q = 1e-7;
  const double np = GAUSS_K / (q * std::sqrt(8.0 * q));
  const double span = (yearStart(10000) - yearStart(-9999)) * 36525.0;
  for (double T : {span, -span, span / 7.0, 1.0, -1e-3}) {
    SCOPED_TRACE(T);
    double V;
    TRUEANOM(q, 1.0, T, V);
    // The cubic is odd: its root for |B|, with the sign of B (the formula
    // cancels for negative B).
    const long double B = std::fabs(6.0L * np * T);
    const long double u = std::cbrt(B / 2.0L + std::sqrt(B * B / 4.0L + 1.0L));
    const long double s = std::copysign(u - 1.0L / u, static_cast<long double>(T));
    double ref = static_cast<double>(2.0L * std::atan(s));
    if (ref < 0.0) ref += 2.0 * pi();
    EXPECT_NEAR(V, ref, 1e-12);
  }
}

// TRUEANOM on a hyperbola at its largest mean anomaly: q = 1e-7 AU, e =
// 9.99999999 (a = q/(e - 1), mean motion 1.4e10 rad/day) over the 20,000
// years, M = 1e17. Newton's iteration starts just above the root (within a
// factor (m + U)/m of its sinh) and falls monotonically onto it, so it takes
// a handful of steps; the anomaly agrees with a bisection of e sinh F - F = M
// in long double.
TEST(IterationBounds, HyperbolicTimesOfTheWholeRange) {
  const double q = 1e-7, e = 9.99999999;
  const double a = q / (e - 1.0);
  const double n = (GAUSS_K / a) / std::sqrt(a);
  const double span = (yearStart(10000) - yearStart(-9999)) * 36525.0;
  for (double T : {span, -span, 1.0, 1e-6}) {
    SCOPED_TRACE(T);
    double V;
    TRUEANOM(q, e, T, V);
    const long double M = std::fabs(static_cast<long double>(n) * T);
    long double lo = 0.0L, hi = std::log(2.0L * M / e + 2.0L) + 2.0L;
    for (int k = 0; k < 200; ++k) {
      const long double mid = (lo + hi) / 2.0L;
      if (e * std::sinh(mid) - mid < M) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const long double F = std::copysign((lo + hi) / 2.0L, static_cast<long double>(T));
    const long double Vl =
        2.0L * std::atan(std::sqrt((e + 1.0L) / (e - 1.0L)) * std::tanh(F / 2.0L));
    double ref = static_cast<double>(Vl);
    if (ref < 0.0) ref += 2.0 * pi();
    EXPECT_NEAR(V, ref, 1e-9);
  }
}

// APPROACH refines its best point pass after pass, each a hundred times finer,
// until two minima agree within 1e-5 AU (once a grid no longer moves, its pass
// evaluates the same point again), or after 64 passes. The minimum can change from one pass
// to the next by at most the distance the point and the Earth move within one
// step: a pass is cut off at the first distance beyond 100 AU, so the points
// it compares have r <= 101 AU and |dr/dV| <= e r^2/p, at most 1e12 AU per
// radian for p = q (1 + e) >= 1e-7 AU; the Earth moves 0.017 AU a day. After
// eight refinements (anomaly steps of 1e-16 degree, time steps of 2.7e-21
// centuries) the change is below 1e-5 AU, so about ten passes end every
// search, far below 64. The worst orbits are the smallest hyperbolas, whose
// distance changes fastest with the anomaly near the asymptote, and the year
// 2000, whose times lie nearest to 0 where the time grid collapses last.
TEST(IterationBounds, ApproachOfTheTightestHyperbolas) {
  for (int year : {2000, -9999, 9999}) {
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(year, TBEG, TEND);
    for (double e : {9.99999999, 1.00000001, 2.0}) {
      for (double omega : {0.0, 90.0, 140.0, 275.0}) {
        SCOPED_TRACE(::testing::Message() << "year " << year << ", e " << e << ", omega " << omega);
        const Orbit EB = {1e-7, e, omega, 60.0, 30.0, TBEG};
        Approach pos{}, pre{};
        APPROACH(TBEG, TEND, EB, pos, pre);
        for (const Approach* R : {&pos, &pre}) {
          ASSERT_TRUE(std::isfinite((*R)[app::MINDIST]));
          ASSERT_LE((*R)[app::MINDIST], 100.0);
          EXPECT_GE((*R)[app::V], -1.0);
          EXPECT_LE((*R)[app::V], 361.0);
          EXPECT_GE((*R)[app::T], TBEG - 2.0 / 36525.0);
          EXPECT_LE((*R)[app::T], TEND + 2.0 / 36525.0);
        }
      }
    }
  }
}

// The costliest computation found: a near-circular parent in year -9999,
// whose node placements in methods A and H wander between Earth distances
// that never agree to 0.0001 AU, each of the 1000 searches of each arc
// needing a fine grid of the Earth's positions that the run has not evaluated
// yet. The bound of 1000 searches ends method H and the post-perihelion arc
// of method A; A's pre-perihelion arc, which starts from the distance the
// other one ended with, is not applicable either.
TEST(IterationBounds, NodePlacementsAtTheirBoundInTheCostliestYear) {
  const Orbit EB = {0.991104, 0.014426, 343.27261, 325.55320, 118.46037, 0.0};
  Tables t;
  COMPUTE(yearStart(-9999), yearStart(-9998), EB, t);
  for (int m : {3, 4}) {
    SCOPED_TRACE(m == 3 ? "method A" : "method H");
    EXPECT_EQ(t.TDPOS[m], NOT_APPLICABLE);
    EXPECT_EQ(t.TDPRE[m], NOT_APPLICABLE);
  }
  EXPECT_LT(t.DBPOS, NOT_APPLICABLE_MIN);
  EXPECT_LT(t.DBPRE, NOT_APPLICABLE_MIN);
}

// JDDATE's month step subtracts month lengths while the day count exceeds the
// current month: the year estimate and its correction leave at most 366 days
// and a fraction (up to 367 with the rounding of times just before 0h of 1
// January), so twelve passes and, past December, one or two more, far below
// its guard of 64 passes. The worst cases are the last instants of each year,
// checked for every accepted year: December, day at most 32.
TEST(IterationBounds, MonthStepAtTheLastInstantOfEveryYear) {
  for (int Y = -9999; Y <= 9999; ++Y) {
    for (double before : {1e-9, 0.0}) {
      const double T = yearStart(Y + 1) - before / 36525.0;
      int IY = 0, IM = 0;
      double D = 0.0;
      JDDATE(T, IY, IM, D);
      // Year 0 is one day long, and its 1 January is 31 December of year -1:
      // year -1 ends one day early.
      const double lastDay = Y == -1 ? 30.0 : 31.0;
      if (before == 0.0) {
        // 1 January 0h of the next year, or its rounding a hair earlier.
        ASSERT_TRUE((IM == 1 && D >= 1.0 && D < 1.001) || (IM == 12 && D >= lastDay + 0.999))
            << Y;
      } else {
        ASSERT_EQ(IM, 12) << Y;
        ASSERT_GE(D, lastDay) << Y;
        ASSERT_LT(D, 32.001) << Y;
      }
    }
  }
}

// The dialogue and the menus ask again as long as an answer is refused or not
// offered, and the session goes on as long as the user asks for new data:
// every pass reads one line, so the input's length bounds them and its end
// ends them (the input diagnostic). Megabytes of refused answers, or of
// letters a menu does not offer, take time in proportion and end as they
// should; a line of several megabytes is one answer.
TEST(IterationBounds, DialogueAndMenusEndWithTheirInput) {
  const int n = 100000;
  {
    std::string script;
    for (int k = 0; k < n; ++k) script += "10.0\n";
    const support::SessionRun run = support::runSession(script);
    EXPECT_EQ(run.end, support::SessionRun::End::InputFailure);
    size_t refusals = 0;
    for (size_t at = run.out.find("ONLY A VALUE"); at != std::string::npos;
         at = run.out.find("ONLY A VALUE", at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, static_cast<size_t>(n));
  }
  {
    const std::string big(8 << 20, '7');
    std::string script = "0.95951616" + big + "\n0.96322576\n152.98217\n139.38119\n" + "113.45382" +
                         big + "\n1992\n12\n11.99978\n2026\n";
    for (int k = 0; k < n; ++k) script += "X\n";
    script += big + "\nQ" + big + "\n";
    const support::SessionRun run = support::runSession(script);
    EXPECT_EQ(run.end, support::SessionRun::End::Stop) << run.what;
    const support::SessionReport rep = support::checkSession(run.out);
    EXPECT_TRUE(rep.problems.empty()) << rep.problems.front();
    EXPECT_EQ(rep.endings, std::vector<std::string>{"G"});
  }
}

}  // namespace
}  // namespace shower
