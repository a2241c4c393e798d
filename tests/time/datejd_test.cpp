#include <gtest/gtest.h>

#include <cmath>

#include "time/time.hpp"

namespace shower {
namespace {

// Julian date back from T2: JD = 2451545 + 36525 T2.
double JulianDate(int Y, int M, double DAY) {
  double T1 = 0.0;
  double T2 = 0.0;
  DATEJD(Y, M, DAY, T1, T2);
  return T2 * 36525.0 + 2451545.0;
}

struct DateCase {
  const char* label;
  int Y;
  int M;
  double DAY;
  double JD;  // expected Julian date
};

// Every JD here is a multiple of 0.5 and the routine forms it exactly, so both
// outputs must equal the scale formulas applied to the expected JD bit for bit.
TEST(DATEJD, KnownDates) {
  const DateCase cases[] = {
      {"J2000.0", 2000, 1, 1.5, 2451545.0},
      {"1900 January 0.5", 1899, 12, 31.5, 2415020.0},
      {"last Julian day 1582 October 4", 1582, 10, 4.0, 2299159.5},
      {"first Gregorian day 1582 October 15", 1582, 10, 15.0, 2299160.5},
      {"skipped 1582 October 10 read as Julian", 1582, 10, 10.0, 2299165.5},
      {"1582 October 20", 1582, 10, 20.0, 2299165.5},
      {"1582 November 1", 1582, 11, 1.0, 2299177.5},
      {"1582 December 31", 1582, 12, 31.0, 2299237.5},
      {"1583 January 1", 1583, 1, 1.0, 2299238.5},
      {"year 1 January 1", 1, 1, 1.0, 1721423.5},
      {"year -4713 January 1.5", -4713, 1, 1.5, 0.0},
      {"1900 March 1, no leap day", 1900, 3, 1.0, 2415079.5},
      {"2000 March 1, leap day", 2000, 3, 1.0, 2451604.5},
      {"1600 March 1, leap day", 1600, 3, 1.0, 2305507.5},
      // 1582 January 1 = 2298883.5, less 82 Julian years with 21 leap days.
      {"1500 March 1, Julian leap century", 1500, 3, 1.0, 2268992.5},
      // 1600 January 1 = 2305447.5; a century with 25 leap days follows.
      {"1700 March 1, no leap day", 1700, 3, 1.0, 2342031.5},
      // 2000 March 1 plus a century with 24 leap days.
      {"2100 March 1, no leap day", 2100, 3, 1.0, 2488128.5},
      // 2000 January 1.0 plus 20 Gregorian cycles of 146097 days.
      {"10000 January 1", 10000, 1, 1.0, 5373484.5},
      {"9999 December 31", 9999, 12, 31.0, 5373483.5},
      {"year -1 March 1, -1 has 29 February", -1, 3, 1.0, 1721117.5},
      {"year -5 March 1, -5 has none", -5, 3, 1.0, 1719655.5},
      // -1 January 1 = 1721057.5 (from -1 March 1); -4, -3, -2 have 1096 days.
      {"year -4 March 1, leap day", -4, 3, 1.0, 1720021.5},
      {"year 0 January 1, one day before year 1", 0, 1, 1.0, 1721422.5},
      // -1 January 1 plus 335 days to December 1 (with 29 February) plus 30.
      {"year -1 December 31 is year 0 January 1", -1, 12, 31.0, 1721422.5},
      {"year 0 February 1 lies in year 1", 0, 2, 1.0, 1721453.5},
      {"year -4714 December 31, before the reference", -4714, 12, 31.0, -1.5},
      // -4716 is a leap year, -4715 and -4714 are not: 1096 days to -4713.
      {"year -4716 March 1", -4716, 3, 1.0, -1036.5},
      // 5286 years back from -4713 with 1321 leap years (-9996 ... -4716).
      {"year -9999 January 1", -9999, 1, 1.0, -1930711.5},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.label);
    double T1 = -7.0;
    double T2 = -7.0;
    DATEJD(c.Y, c.M, c.DAY, T1, T2);
    EXPECT_EQ(T1, (c.JD - 2415020.0) / 36525.0);
    EXPECT_EQ(T2, (c.JD - 2451545.0) / 36525.0);
  }
}

TEST(DATEJD, EpochsOfBothScales) {
  double T1 = -7.0;
  double T2 = -7.0;
  DATEJD(2000, 1, 1.5, T1, T2);
  EXPECT_EQ(T1, 1.0);
  EXPECT_EQ(T2, 0.0);
  DATEJD(1899, 12, 31.5, T1, T2);
  EXPECT_EQ(T1, 0.0);
  EXPECT_EQ(T2, -1.0);
}

// Days 0 and past the end of a month run into the neighbouring month.
TEST(DATEJD, DaysOutsideTheMonth) {
  struct Pair {
    const char* label;
    int Y1, M1;
    double DAY1;
    int Y2, M2;
    double DAY2;
  };
  const Pair pairs[] = {
      {"2001 March 0 is February 28", 2001, 3, 0.0, 2001, 2, 28.0},
      {"2000 March 0 is February 29", 2000, 3, 0.0, 2000, 2, 29.0},
      {"April 31 is May 1", 2001, 4, 31.0, 2001, 5, 1.0},
      {"January 0 is December 31 before", 1999, 1, 0.25, 1998, 12, 31.25},
      {"December 32 is January 1 after", 1583, 12, 32.0, 1584, 1, 1.0},
      {"1582 October 32 is November 1", 1582, 10, 32.0, 1582, 11, 1.0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.label);
    EXPECT_EQ(JulianDate(p.Y1, p.M1, p.DAY1), JulianDate(p.Y2, p.M2, p.DAY2));
  }
}

// In 1582 October the Gregorian count starts above day 14.9999999, not at it.
TEST(DATEJD, ReformThresholdInOctober1582) {
  // Day 14.9999999 is still Julian: ten days after Julian October 4.9999999.
  EXPECT_NEAR(JulianDate(1582, 10, 14.9999999), 2299170.5 - 1e-7, 1e-8);
  // Just above it the Gregorian count applies: just before October 15.0.
  EXPECT_NEAR(JulianDate(1582, 10, 14.99999995), 2299160.5 - 5e-8, 1e-8);
  // The end of September is unaffected.
  EXPECT_NEAR(JulianDate(1582, 9, 30.0), 2299155.5, 1e-8);
}

}  // namespace
}  // namespace shower
