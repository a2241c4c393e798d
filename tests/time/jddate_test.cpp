#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "time/time.hpp"

namespace shower {
namespace {

double CenturiesOfJulianDate(double JD) {
  return (JD - 2451545.0) / 36525.0;
}

double CenturiesOfDate(int Y, int M, double DAY) {
  double T1 = 0.0;
  double T2 = 0.0;
  DATEJD(Y, M, DAY, T1, T2);
  return T2;
}

// Length of month M of year Y as the inverse conversion counts it: Julian
// leap years (every fourth, year -1 not among them) up to 1582, Gregorian after.
int MonthLength(int Y, int M) {
  static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (M != 2) return kLength[M - 1];
  const bool leap = Y > 1582 ? (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0 : Y % 4 == 0;
  return leap ? 29 : 28;
}

std::string Describe(int Y, int M, double D) {
  char text[80];
  std::snprintf(text, sizeof text, "%d-%02d-%.12f", Y, M, D);
  return text;
}

// One day is 1 / 36525 century; the double T carries about 1e-14 of a century
// near |T| = 100, i.e. well under 1e-9 day. Two renderings of one time agree
// to this tolerance [days].
constexpr double kDayTolerance = 1e-8;

struct TimeCase {
  const char* label;
  double JD;
  int IY;
  int IM;
  double D;
};

// Julian dates worked out by hand from the fixed points J2000.0 = 2451545.0,
// -4713 January 1.5 = 0 and 1582 October 15.0 = 2299160.5 and the lengths of
// the months and years in between. Boundaries of the stretches are probed
// 1e-6 day on either side of 0h, so that rounding of T cannot move them.
TEST(JDDATE, KnownTimes) {
  const double e = 1e-6;
  const TimeCase cases[] = {
      {"J2000.0", 2451545.0, 2000, 1, 1.5},
      {"1999 December 31 18h", 2451544.25, 1999, 12, 31.75},
      {"2000 January 1 0h, after", 2451544.5 + e, 2000, 1, 1.0 + e},
      {"2000 January 1 0h, before", 2451544.5 - e, 1999, 12, 32.0 - e},
      {"2000 February 29 noon", 2451604.0, 2000, 2, 29.5},
      {"2023 November 30 23h", 2460278.5 + 23.0 / 24.0, 2023, 11, 1.0 + 29.0 + 23.0 / 24.0},
      {"2100 February 28 noon, no leap day", 2488128.0, 2100, 2, 28.5},
      {"2100 March 1 noon", 2488129.0, 2100, 3, 1.5},
      {"9999 December 31 noon", 5373484.0, 9999, 12, 31.5},
      {"10000 January 1 noon", 5373485.0, 10000, 1, 1.5},
      {"1900 February 28 noon, no leap day", 2415079.0, 1900, 2, 28.5},
      {"1900 March 1 noon", 2415080.0, 1900, 3, 1.5},
      {"1700 February 28 noon, no leap day", 2342031.0, 1700, 2, 28.5},
      {"1600 February 29 noon", 2305507.0, 1600, 2, 29.5},
      // 1500 January 1 = 1582 January 1 (2298883.5) - 82 Julian years with 21 leap days.
      {"1500 February 29 noon, Julian leap century", 2268992.0, 1500, 2, 29.5},
      {"1583 January 1 0h, after", 2299238.5 + e, 1583, 1, 1.0 + e},
      {"1583 January 1 0h, before", 2299238.5 - e, 1582, 12, 32.0 - e},
      {"1582 December 25 6h", 2299231.75, 1582, 12, 25.25},
      {"1582 November 15 noon", 2299192.0, 1582, 11, 15.5},
      {"1582 October 31 0h", 2299176.5 + e, 1582, 10, 31.0 + e},
      {"1582 November 1 0h", 2299177.5 + e, 1582, 11, 1.0 + e},
      {"1582 October 20 noon", 2299166.0, 1582, 10, 20.5},
      {"1582 October 15 0h, after", 2299160.5 + e, 1582, 10, 15.0 + e},
      {"1582 October 15 0h, before: Julian October 4", 2299160.5 - e, 1582, 10, 5.0 - e},
      {"1582 October 4 noon", 2299160.0, 1582, 10, 4.5},
      {"year 1 January 1 0h, after", 1721423.5 + e, 1, 1, 1.0 + e},
      {"year 1 January 1 0h, before", 1721423.5 - e, -1, 12, 32.0 - e},
      {"year 0 January 1 noon comes back in -1", 1721423.0, -1, 12, 31.5},
      {"year -1 March 1 noon", 1721118.0, -1, 3, 1.5},
      {"year -1 February 28 noon", 1721116.0, -1, 2, 28.5},
      {"year -4 February 29 noon", 1720021.0, -4, 2, 29.5},
      {"year -4 March 1 noon", 1720022.0, -4, 3, 1.5},
      {"year -4713 January 1 0h, after", -0.5 + e, -4713, 1, 1.0 + e},
      {"year -4713 January 1 0h, before", -0.5 - e, -4714, 12, 32.0 - e},
      {"year -4716 February 29 noon", -1037.0, -4716, 2, 29.5},
      // -5000 January 1 = -0.5 - (287 years with 72 leap days) = -104827.5.
      {"year -5000 February 29 noon", -104768.0, -5000, 2, 29.5},
      {"year -5000 March 1 noon", -104767.0, -5000, 3, 1.5},
      {"year -9999 January 1 noon", -1930711.0, -9999, 1, 1.5},
      // A predicted maximum may lie just before year -9999: -10000 is a leap year.
      {"year -10000 December 31 noon", -1930712.0, -10000, 12, 31.5},
      {"year -10000 February 29 noon", -1931018.0, -10000, 2, 29.5},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.label);
    int IY = -7;
    int IM = -7;
    double D = -7.0;
    JDDATE(CenturiesOfJulianDate(c.JD), IY, IM, D);
    EXPECT_EQ(IY, c.IY);
    EXPECT_EQ(IM, c.IM);
    EXPECT_NEAR(D, c.D, kDayTolerance);
  }
}

TEST(JDDATE, ZeroIsJ2000) {
  int IY = -7;
  int IM = -7;
  double D = -7.0;
  JDDATE(0.0, IY, IM, D);
  EXPECT_EQ(IY, 2000);
  EXPECT_EQ(IM, 1);
  EXPECT_EQ(D, 1.5);
}

// Dates that must come back field by field from the forward conversion, and
// the one date that cannot: year -1 has 29 February in the forward count, but
// not in the inverse one.
TEST(JDDATE, InverseOfDatejdAtListedDates) {
  struct Case {
    const char* label;
    int Y, M;
    double DAY;
    int IY, IM;
    double D;
  };
  const Case cases[] = {
      {"1582 October 4.5", 1582, 10, 4.5, 1582, 10, 4.5},
      {"1582 October 15.0", 1582, 10, 15.0, 1582, 10, 15.0},
      {"1900 February 28.5", 1900, 2, 28.5, 1900, 2, 28.5},
      {"2000 February 29.5", 2000, 2, 29.5, 2000, 2, 29.5},
      {"1999 December 31.75", 1999, 12, 31.75, 1999, 12, 31.75},
      {"year -4713 January 1.0", -4713, 1, 1.0, -4713, 1, 1.0},
      {"year -9999 January 1.0", -9999, 1, 1.0, -9999, 1, 1.0},
      {"1582 October 10 is October 20", 1582, 10, 10.0, 1582, 10, 20.0},
      {"year 0 January 1 is -1 December 31", 0, 1, 1.0, -1, 12, 31.0},
      {"year -1 February 29 0h gives March 1", -1, 2, 29.0, -1, 3, 1.0},
      {"year -1 February 29 noon gives February 28 noon", -1, 2, 29.5, -1, 2, 28.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int IY = -7;
    int IM = -7;
    double D = -7.0;
    JDDATE(CenturiesOfDate(c.Y, c.M, c.DAY), IY, IM, D);
    EXPECT_EQ(IY, c.IY);
    EXPECT_EQ(IM, c.IM);
    EXPECT_NEAR(D, c.D, kDayTolerance);
  }
}

// The inverse is exact from year -10000 January 1 on, a year before the first
// year of investigation. Earlier times run into its negative-count quotients
// (truncated toward zero), which shift the day.
bool BeforeYearMinus10000(double T) {
  return T < CenturiesOfDate(-10000, 1, 1.0);
}

// The stretch of year -1 February 29 that the inverse maps onto February 28.
bool InLeapDayOfYearMinus1(double T) {
  return T >= CenturiesOfDate(-1, 2, 29.0) && T < CenturiesOfDate(-1, 3, 1.0);
}

// Round trip date -> T -> date -> T. The two T must agree as times; the date
// in between must be a proper date of the inverse's calendar; and away from
// 0h, outside year 0 and the skipped October days of 1582, it must be the
// date given.
struct RoundTrip {
  int checked = 0;
  bool failed = false;

  void Check(int Y, int M, double DAY) {
    if (failed) return;
    const double T = CenturiesOfDate(Y, M, DAY);
    if (BeforeYearMinus10000(T) || InLeapDayOfYearMinus1(T)) return;
    ++checked;
    int IY = -7;
    int IM = -7;
    double D = -7.0;
    JDDATE(T, IY, IM, D);
    const double back = CenturiesOfDate(IY, IM, D);
    const double frac = DAY - std::floor(DAY);
    const bool plainDate = Y != 0 && !(Y == 1582 && M == 10 && DAY >= 5.0 && DAY < 15.0) &&
                           DAY >= 1.0 && DAY < MonthLength(Y, M) + 1 && frac > 0.1 && frac < 0.9;
    std::string fault;
    if (IM < 1 || IM > 12) {
      fault = "month out of range";
    } else if (!(D >= 1.0 && D < MonthLength(IY, IM) + 1)) {
      fault = "day out of range for its month";
    } else if (std::fabs(back - T) * 36525.0 > kDayTolerance) {
      fault = "time differs by " + std::to_string((back - T) * 36525.0) + " days";
    } else if (plainDate && (IY != Y || IM != M || std::fabs(D - DAY) > kDayTolerance)) {
      fault = "date differs";
    }
    if (!fault.empty()) {
      failed = true;
      ADD_FAILURE() << "first mismatch: " << Describe(Y, M, DAY) << " came back as "
                    << Describe(IY, IM, D) << ": " << fault << " (after " << checked << " dates)";
    }
  }
};

TEST(JDDATE, RoundTripOverTheYears) {
  RoundTrip trip;
  const double days[] = {0.0, 1.0, 1.0 + 1e-7, 8.25, 15.5, 22.75, 28.999, 29.5, 31.0, 31.99};
  for (int Y = -9999; Y <= 9999; Y += 7) {
    for (int M = 1; M <= 12; ++M) {
      for (double DAY : days) trip.Check(Y, M, DAY);
    }
  }
  // Every day, at four hours of it, around the reform, the turn of the era,
  // the reference year -4713, the century years and the ends of the range.
  const std::vector<int> years = {-10000, -9999, -9998, -4716, -4715, -4714, -4713, -4712, -5,
                                  -4,     -3,    -2,    -1,    0,     1,     2,     4,     1500,
                                  1580,   1581,  1582,  1583,  1584,  1600,  1700,  1899,  1900,
                                  1999,   2000,  2001,  2100,  9998,  9999};
  const double hours[] = {0.0, 0.3, 0.5, 0.9999};
  for (int Y : years) {
    for (int M = 1; M <= 12; ++M) {
      for (int day = 0; day <= 32; ++day) {
        for (double h : hours) trip.Check(Y, M, day + h);
      }
    }
  }
  EXPECT_GT(trip.checked, 200000);
}

// Any time of the years the program handles, and beyond them at both ends
// (predicted maxima may lie a little outside): a month 1 to 12 and a finite
// day always; from year -10000 on a proper date that gives the time back.
TEST(JDDATE, EveryTimeGivesAProperDate) {
  const double first = CenturiesOfDate(-10000, 1, 1.0);
  const double leapDayStart = CenturiesOfDate(-1, 2, 29.0);
  const double leapDayEnd = CenturiesOfDate(-1, 3, 1.0);
  const double last = 80.5;
  int count = 0;
  for (double T = -120.5; T <= last; T += 0.000137) {
    int IY = -7;
    int IM = -7;
    double D = -7.0;
    JDDATE(T, IY, IM, D);
    ASSERT_TRUE(IM >= 1 && IM <= 12) << "T = " << T;
    ASSERT_TRUE(std::isfinite(D)) << "T = " << T;
    if (T < first || (T >= leapDayStart && T < leapDayEnd)) continue;
    ++count;
    ASSERT_TRUE(D >= 1.0 && D < MonthLength(IY, IM) + 1)
        << "T = " << T << ": " << Describe(IY, IM, D);
    ASSERT_NEAR(CenturiesOfDate(IY, IM, D), T, kDayTolerance / 36525.0)
        << "T = " << T << ": " << Describe(IY, IM, D);
  }
  EXPECT_GT(count, 1400000);
}

TEST(JDDATE, NoDateForTimesThatAreNotNumbersOrFarOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {
      std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300, 10000.5, -10000.5};
  for (double T : cases) {
    SCOPED_TRACE(T);
    int IY = -7;
    int IM = -7;
    double D = -7.0;
    JDDATE(T, IY, IM, D);
    EXPECT_EQ(IY, 0);
    EXPECT_EQ(IM, 1);
    EXPECT_TRUE(std::isnan(D));
  }
}

// At the edge of the accepted times the result is still an ordinary date.
// A million Julian years after J2000.0 are 1,000,020.5 Gregorian years of
// 365.2425 days: July of year 1002020. A million Julian years before it, from
// Julian 1999 December 19.5, lead to December of the year numbered -998002
// (no year 0); there the negative-count quotients may shift the day, so the
// time need only come back within a day or two.
TEST(JDDATE, LimitsOfTheAcceptedTimes) {
  int IY = -7;
  int IM = -7;
  double D = -7.0;
  JDDATE(10000.0, IY, IM, D);
  EXPECT_EQ(IY, 1002020);
  EXPECT_EQ(IM, 7);
  EXPECT_TRUE(D >= 1.0 && D < 32.0) << D;
  EXPECT_NEAR(CenturiesOfDate(IY, IM, D), 10000.0, 1e-9);

  JDDATE(-10000.0, IY, IM, D);
  EXPECT_EQ(IY, -998002);
  EXPECT_EQ(IM, 12);
  EXPECT_TRUE(D >= 1.0 && D < 32.0) << D;
  EXPECT_NEAR(CenturiesOfDate(IY, IM, D), -10000.0, 2.0 / 36525.0);
}

}  // namespace
}  // namespace shower
