// The Moon's illuminated fraction against published dates of full and new
// moon of 2026: near 1 (near 0) at the moment, and at its peak (trough)
// within a few hours of it.
#include <gtest/gtest.h>

#include <cmath>

#include "shower/sky.hpp"

namespace shower {
namespace {

struct Phase {
  const char* label;
  UtcDateTime utc;
};

// The full moons of 2026 as the 2026 Full Moon Calendar of CRBC News lists
// them (https://www.crbcnews.com/articles/695eb17721b9af91b429c9cd, in
// Eastern time: EST = UTC - 5 h, EDT = UTC - 4 h from March 8 to November
// 1), here in UTC; the total lunar eclipse of March 3 and the partial one
// of August 28 fall on two of them.
const Phase FULL_MOONS[] = {
    {"Jan 3, 5:03 EST", {2026, 1, 3, 10, 3, 0.0}},    {"Feb 1, 17:09 EST", {2026, 2, 1, 22, 9, 0.0}},
    {"Mar 3, 6:38 EST", {2026, 3, 3, 11, 38, 0.0}},   {"Apr 1, 22:12 EDT", {2026, 4, 2, 2, 12, 0.0}},
    {"May 1, 13:23 EDT", {2026, 5, 1, 17, 23, 0.0}},  {"May 31, 4:45 EDT", {2026, 5, 31, 8, 45, 0.0}},
    {"Jun 29, 19:57 EDT", {2026, 6, 29, 23, 57, 0.0}}, {"Jul 29, 10:36 EDT", {2026, 7, 29, 14, 36, 0.0}},
    {"Aug 28, 0:19 EDT", {2026, 8, 28, 4, 19, 0.0}},  {"Sep 26, 12:49 EDT", {2026, 9, 26, 16, 49, 0.0}},
    {"Oct 26, 0:12 EDT", {2026, 10, 26, 4, 12, 0.0}}, {"Nov 24, 9:54 EST", {2026, 11, 24, 14, 54, 0.0}},
    {"Dec 23, 20:28 EST", {2026, 12, 24, 1, 28, 0.0}},
};

// New moons: February 17, 7:01 EST (Astronomy magazine, "The Sky Today",
// http://www.astronomy.com/https:/the-sky-today-tuesday-february-17-2026,
// the annular solar eclipse's day), and August 12, the day of the total
// solar eclipse of 2026 (its time taken here as the day's middle).
const Phase NEW_MOONS[] = {
    {"Feb 17, 7:01 EST", {2026, 2, 17, 12, 1, 0.0}},
    {"Aug 12 (total solar eclipse)", {2026, 8, 12, 12, 0, 0.0}},
};

double illumination(double jd_tt) {
  // Any site: the illuminated fraction hardly depends on it (the Moon's
  // parallax moves the phase angle by at most a degree).
  return sky_at(make_site(0.0, 0.0), 0.0, 0.0, jd_tt).moon_illumination;
}

TEST(Moon, IlluminatedFractionAtFullMoons) {
  for (const Phase& p : FULL_MOONS) {
    SCOPED_TRACE(p.label);
    const double jd = tt_from_utc(p.utc);
    // The Moon up to 5.3 degrees from the ecliptic: a phase angle of that
    // much at most, (1 + cos 5.3 deg) / 2 = 0.998.
    EXPECT_GT(illumination(jd), 0.997);
    // The peak within a few hours: lower 6 hours either side (the fraction
    // falls some 0.3% in 6 hours near the full moon).
    EXPECT_GT(illumination(jd), illumination(jd - 0.25));
    EXPECT_GT(illumination(jd), illumination(jd + 0.25));
  }
}

TEST(Moon, IlluminatedFractionAtNewMoons) {
  for (const Phase& p : NEW_MOONS) {
    SCOPED_TRACE(p.label);
    const double jd = tt_from_utc(p.utc);
    const bool timed = p.utc.hour != 12 || p.utc.minute != 0;
    if (timed) {
      EXPECT_LT(illumination(jd), 0.003);
      EXPECT_LT(illumination(jd), illumination(jd - 0.25));
      EXPECT_LT(illumination(jd), illumination(jd + 0.25));
    } else {
      // A day given: the trough within it.
      double least = 1.0, when = 0.0;
      for (int h = -36; h <= 36; ++h) {
        const double f = illumination(jd + h / 24.0);
        if (f < least) least = f, when = h;
      }
      EXPECT_LT(least, 0.003);
      EXPECT_LE(std::abs(when), 12.0);
    }
  }
  // Half way between a new and a full moon: near half lit (quarter).
  const double quarter = 0.5 * (tt_from_utc(NEW_MOONS[0].utc) + tt_from_utc(FULL_MOONS[2].utc));
  EXPECT_NEAR(illumination(quarter), 0.5, 0.1);
}

}  // namespace
}  // namespace shower
