// APPROACH and method P over the comet catalogue (ELEMENTS.COMET): every
// orbit within the accepted ranges, in 2026 and in the year of its own
// perihelion passage, must end with sound records (or, for method P, one of
// the consistency messages), never hang, crash or produce a value that is not
// a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "approach/approach.hpp"
#include "constants.hpp"
#include "failure.hpp"
#include "methods/methods.hpp"

namespace {

using namespace shower;

const double PI = 3.141592653589793;

// Julian date of a calendar date (Gregorian from 15 October 1582, Julian
// before; astronomical year numbering, the day with its fraction).
double julianDate(int year, int month, double day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  int B = 0;
  if (year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15.0)))) {
    const int A = static_cast<int>(std::floor(year / 100.0));
    B = 2 - A + static_cast<int>(std::floor(A / 4.0));
  }
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + B - 1524.5;
}

double centuries(double jd) { return (jd - JD_J2000) / DAYS_PER_CENTURY; }

// The year of investigation from 1 January of the year to 1 January of the
// next.
struct Year {
  double tbeg, tend;
};
Year yearOf(int y) { return {centuries(julianDate(y, 1, 1.0)), centuries(julianDate(y + 1, 1, 1.0))}; }

bool finite(double x) { return std::isfinite(x); }

// Sound approach records of the orbit EB over the year Y.
void expectSoundApproach(const Orbit& EB, const Year& Y, const Approach& A, bool post) {
  SCOPED_TRACE(post ? "post-perihelion" : "pre-perihelion");
  const double q = EB[orb::Q], e = EB[orb::E];
  const double S0 = (Y.tend - Y.tbeg) / 365.25;
  // The first point of each coarse pass is the perihelion or next to it,
  // within q + 1.02 AU of the Earth: every arc records a point.
  EXPECT_LE(A[app::MINDIST], q + 1.1);
  EXPECT_GE(A[app::MINDIST], 0.0);
  EXPECT_TRUE(finite(A[app::T]) && finite(A[app::DIST]) && finite(A[app::V]));
  EXPECT_GE(A[app::T], Y.tbeg - 1.0102 * S0);
  EXPECT_LE(A[app::T], Y.tend + 1.0102 * S0);
  EXPECT_GE(A[app::DIST], 0.0);
  if (post) {
    EXPECT_GE(A[app::V], -1.0102);
    EXPECT_LT(A[app::V], 181.0102);
  } else {
    EXPECT_GT(A[app::V], 178.9898);
    EXPECT_LE(A[app::V], 361.0102);
  }
  const bool hyperbolic = std::fabs(e - 1.0) >= 1e-9 && e > 1.0;
  if (A[app::DT] == NOT_APPLICABLE) {
    EXPECT_TRUE(hyperbolic && 1.0 + e * std::cos(A[app::V] * PI / 180.0) <= 1e-12);
  } else {
    EXPECT_TRUE(finite(A[app::DT]));
    if (e <= 0.99999999) {
      const double a = q / (1.0 - e);
      EXPECT_LE(std::fabs(A[app::DT]), PI * a * std::sqrt(a) / GAUSS_K);
    }
  }
}

TEST(Catalogue, ApproachAndMethodPOverEveryComet) {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  ASSERT_TRUE(in) << "ELEMENTS.COMET not found";
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  int comets = 0, skipped = 0, runs = 0, applicable = 0, messages = 0, openDT = 0;
  while (std::getline(in, line)) {
    if (line.size() < 119) continue;
    const double q = std::stod(line.substr(52, 11));
    const double e = std::stod(line.substr(64, 10));
    const double i = std::stod(line.substr(75, 9));
    const double w = std::stod(line.substr(85, 9));
    const double node = std::stod(line.substr(95, 9));
    const double tp = std::stod(line.substr(105, 14));  // yyyymmdd.ddddd, signed year
    const bool accepted = q > 1e-8 && q < 10.0 && e >= 0.0 && e < 10.0 && w >= 0.0 && w < 360.0 &&
                          node >= 0.0 && node < 360.0 && i >= 0.0 && i < 180.0;
    if (!accepted) {
      ++skipped;
      continue;
    }
    const double atp = std::fabs(tp);
    const int year = static_cast<int>(atp / 10000.0) * (tp < 0 ? -1 : 1);
    const int month = static_cast<int>(std::fmod(atp / 100.0, 100.0));
    const double day = atp - std::floor(atp / 100.0) * 100.0;
    if (year < -9999 || year > 9998 || month < 1 || month > 12) {
      ++skipped;
      continue;
    }
    ++comets;
    const Orbit EB = {q, e, w, node, i, centuries(julianDate(year, month, day))};
    // Every comet in 2026; every fifth also in the year of its perihelion.
    for (int y : {2026, year}) {
      if (y == year && comets % 5 != 0) continue;
      SCOPED_TRACE(::testing::Message() << line.substr(0, 44) << ", year " << y);
      const Year Y = yearOf(y);
      Approach pos, pre;
      pos.fill(-7.0);
      pre.fill(-7.0);
      APPROACH(Y.tbeg, Y.tend, EB, pos, pre);
      ++runs;
      expectSoundApproach(EB, Y, pos, true);
      expectSoundApproach(EB, Y, pre, false);
      openDT += (pos[app::DT] == NOT_APPLICABLE) + (pre[app::DT] == NOT_APPLICABLE);

      Geo G[2];
      Orbit O[2];
      double D[2];
      try {
        PMETH(pos, pre, EB, G[0], O[0], D[0], G[1], O[1], D[1]);
      } catch (const ConsistencyFailure& f) {
        // A legitimate end of the run; listed so that a change is noticed.
        ++messages;
        std::printf("%s year %d: %s\n", line.substr(0, 44).c_str(), y, f.record.c_str());
        continue;
      }
      for (int k = 0; k < 2; ++k) {
        if (D[k] == NOT_APPLICABLE) continue;
        ++applicable;
        EXPECT_TRUE(finite(D[k])) << "arc " << k;
        for (int j = 0; j < 6; ++j) EXPECT_TRUE(finite(G[k][j])) << "arc " << k << " GEO " << j + 1;
        for (int j = 0; j < 5; ++j) EXPECT_TRUE(finite(O[k][j])) << "arc " << k << " ORB " << j + 1;
        EXPECT_GE(G[k][geo::L], 0.0);
        EXPECT_LT(G[k][geo::L], 360.0);
        EXPECT_EQ(G[k][geo::TMAX], (k == 0 ? pos : pre)[app::T]);
      }
    }
    if (HasFailure()) break;
  }
  std::printf("%d comets (%d skipped), %d runs: method P applicable to %d arcs, %d consistency "
              "messages, %d arcs with no time of passage (beyond an asymptote)\n",
              comets, skipped, runs, applicable, messages, openDT);
  EXPECT_GT(comets, 3700);
}

}  // namespace
