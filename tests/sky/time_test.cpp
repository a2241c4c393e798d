#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shower/sky.hpp"

namespace shower {
namespace {

// TT - UTC is 32.184 s + 37 s from 2017 January 1 (the last leap second of
// the table) through 2026.
TEST(TtMinusUtc, LeapSecondsFrom2017To2026) {
  for (int year = 2017; year <= 2026; ++year) {
    for (const int month : {1, 7, 12}) {
      SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
      const double tt = tt_from_utc({year, month, 1, 12, 0, 0.0});
      const TimeOffset off = tt_minus_utc(tt);
      EXPECT_EQ(off.source, TimeSource::LeapSeconds);
      EXPECT_NEAR(off.seconds, 69.184, 1e-9);
    }
  }
}

// Delta T of Morrison & Stephenson (2004), their recommended values with
// their standard errors, as tabulated on
// https://webspace.science.uu.nl/~gent0113/deltat/deltat_old.htm; the model
// must lie within one standard error (the canon's polynomials reproduce that
// table within 4 s). Years in astronomical numbering.
TEST(DeltaTModel, PublishedValuesWithinTheirErrors) {
  struct Case {
    double year, delta_t, sigma;
  };
  const Case cases[] = {{0.0, 10580.0, 260.0}, {100.0, 9600.0, 240.0},
                        {1000.0, 1570.0, 55.0}, {1100.0, 1090.0, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_NEAR(delta_t_model(c.year), c.delta_t, c.sigma);
  }
}

// A date before 1960 takes TT - UTC from the model: 1000 July 1 (Julian).
TEST(TtMinusUtc, BeforeTheTableByTheModel) {
  const double tt = tt_from_utc({1000, 7, 1, 0, 0, 0.0});
  const TimeOffset off = tt_minus_utc(tt);
  EXPECT_EQ(off.source, TimeSource::DeltaTModel);
  EXPECT_NEAR(off.seconds, 1570.0, 55.0);
  EXPECT_NEAR(off.seconds, delta_t_model(1000.5), 1.0);
}

// The joins of model and table: no jump at 1960 January 1 nor at the
// table's end (the rate of TT - UTC is below 0.1 s a day there, so that
// a second either side differs by far less than 1 ms).
TEST(TtMinusUtc, ContinuousAtTheJoins) {
  for (const double join : {2436934.5, tt_minus_utc_table_end()}) {
    SCOPED_TRACE(join);
    const double tt = join + tt_minus_utc(join + 0.01).seconds / 86400.0;
    const TimeOffset before = tt_minus_utc(tt - 1.0 / 86400.0);
    const TimeOffset after = tt_minus_utc(tt + 1.0 / 86400.0);
    EXPECT_NE(before.source, after.source);
    EXPECT_NEAR(before.seconds, after.seconds, 1e-3);
  }
}

// UTC -> TT -> UTC gives the same text to the millisecond, from year -9999
// to 9999, through both calendars and both sources.
TEST(Utc, RoundTripToTheMillisecond) {
  for (int year = -9999; year <= 9999; year += 37) {
    if (year == 0) continue;
    for (const int month : {2, 11}) {
      const UtcDateTime utc{year, month, 3 + (year & 7), (year & 15) + 3, year & 31, 59.123 + (year & 3) * 0.2};
      const std::string text = format_utc(utc, 3);
      const double tt = tt_from_utc(utc);
      ASSERT_TRUE(std::isfinite(tt)) << text;
      ASSERT_EQ(format_utc_of_tt(tt, 3), text);
    }
  }
}

// A positive leap second, found in the table as a day whose TT - UTC grows
// by a second: 23:59:60.5 exists and comes back as itself.
TEST(Utc, LeapSecondRoundTrip) {
  int found = 0;
  for (int year = 1972; year <= 2017 && found < 3; ++year) {
    for (const int month : {6, 12}) {
      const int day = month == 6 ? 30 : 31;
      const double a = tt_minus_utc(tt_from_utc({year, month, day, 12, 0, 0.0})).seconds;
      const double b = tt_minus_utc(tt_from_utc({year + (month == 12), month % 12 + 1, 1, 12, 0, 0.0})).seconds;
      if (b - a != 1.0) continue;
      ++found;
      const UtcDateTime leap{year, month, day, 23, 59, 60.5};
      SCOPED_TRACE(format_utc(leap, 1));
      const double tt = tt_from_utc(leap);
      EXPECT_EQ(format_utc_of_tt(tt, 1), format_utc(leap, 1));
      EXPECT_NEAR((tt_from_utc({year + (month == 12), month % 12 + 1, 1, 0, 0, 0.0}) - tt) * 86400.0, 0.5, 1e-4);
    }
  }
  EXPECT_EQ(found, 3);
}

TEST(Utc, FormattingAndRefusals) {
  EXPECT_EQ(format_utc({2026, 8, 12, 10, 33, 12.4}), "2026-08-12T10:33:12Z");
  // The rounding carried through the minutes, hours, days, months and year.
  EXPECT_EQ(format_utc({2026, 12, 31, 23, 59, 59.9996}, 3), "2027-01-01T00:00:00.000Z");
  // The calendar reform: 1582 October 4 is followed by October 15.
  EXPECT_EQ(format_utc({1582, 10, 4, 23, 59, 59.7}), "1582-10-15T00:00:00Z");
  EXPECT_EQ(format_utc({-44, 3, 15, 12, 0, 0.0}), "-0044-03-15T12:00:00Z");
  // Julian 1582-10-04 24h is Gregorian 1582-10-15 0h: one day of TT apart.
  EXPECT_NEAR(tt_from_utc({1582, 10, 15, 0, 0, 0.0}) - tt_from_utc({1582, 10, 4, 0, 0, 0.0}), 1.0, 1e-6);
  const UtcDateTime refused[] = {{0, 1, 1, 0, 0, 0.0},       {10000, 1, 1, 0, 0, 0.0}, {2026, 13, 1, 0, 0, 0.0},
                                 {2026, 2, 29, 0, 0, 0.0},   {1582, 10, 10, 0, 0, 0.0}, {2026, 1, 1, 24, 0, 0.0},
                                 {2026, 1, 1, 0, 60, 0.0},   {2026, 1, 1, 23, 59, 60.0}, {2026, 1, 1, 0, 0, -0.1},
                                 {2026, 1, 1, 0, 0, NAN}};
  for (const UtcDateTime& u : refused) {
    EXPECT_THROW(tt_from_utc(u), std::invalid_argument) << format_utc(u, 1);
  }
  // A moment that is not a number, or far beyond the calendar's years, has
  // no date of UTC (its day number would not fit an integer).
  for (const double jd : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300}) {
    EXPECT_THROW(utc_from_tt(jd), std::invalid_argument) << jd;
    EXPECT_THROW(format_utc_of_tt(jd), std::invalid_argument) << jd;
  }
}

}  // namespace
}  // namespace shower
