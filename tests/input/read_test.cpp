// The input readers that every door shares: what a refusal holds (the input,
// the problem, the text as given, the field whose range applies, the value
// read), the words of a refusal with each door's names, and the order in
// which the readers ask for their inputs (a door that refuses a value of the
// wrong kind refuses it when its turn comes).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shower/input.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"

namespace shower::input {
namespace {

std::string dashed(Input in) {
  switch (in) {
    case Input::Q: return "--q";
    case Input::Perihelion: return "--perihelion";
    case Input::Tp: return "--tp";
    case Input::Year: return "--year";
    case Input::To: return "--to";
    default: return "--other";
  }
}
std::string member(Input in) { return dashed(in).substr(2); }

// A source of fixed texts that records what is asked for.
struct Texts {
  std::map<Input, std::string> given;
  std::vector<Input> asked;
  Source source() {
    return [this](Input in) -> std::optional<std::string> {
      asked.push_back(in);
      const auto it = given.find(in);
      if (it == given.end()) return std::nullopt;
      return it->second;
    };
  }
};

Texts orbit(std::map<Input, std::string> changes, bool julian = false) {
  Texts t;
  t.given = {{Input::Q, "0.5"}, {Input::E, "0.5"}, {Input::Peri, "10"}, {Input::Node, "20"}, {Input::Incl, "30"}};
  t.given[julian ? Input::Tp : Input::Perihelion] = julian ? "2451545" : "2000-01-01";
  for (const auto& [in, text] : changes) {
    if (text == "(none)") {
      t.given.erase(in);
    } else {
      t.given[in] = text;
    }
  }
  return t;
}

TEST(InputReaders, WhatARefusalHolds) {
  const struct {
    const char* what;
    Result<ParentOrbit> result;
    Input input;
    Problem problem;
    std::string value;
    std::optional<Field> field;
    std::optional<double> number;
    std::string cli, json;  // the words with the command line's and the JSON members' names
  } cases[] = {
      {"q not a number", read_orbit(orbit({{Input::Q, "abc"}}).source()), Input::Q, Problem::NotANumber, "abc",
       Field::PerihelionDistance, std::nullopt, "--q \"abc\": not a number", "q \"abc\": not a number"},
      // The text is quoted as given: a value that looks like an option stays
      // what it is, under any door's names.
      {"q given as an option's name", read_orbit(orbit({{Input::Q, "--tp"}}).source()), Input::Q,
       Problem::NotANumber, "--tp", Field::PerihelionDistance, std::nullopt, "--q \"--tp\": not a number",
       "q \"--tp\": not a number"},
      {"q out of range", read_orbit(orbit({{Input::Q, "12"}}).source()), Input::Q, Problem::OutOfRange, "12",
       Field::PerihelionDistance, 12.0,
       "--q: perihelion distance 12 is out of range: accepted is greater than 1e-08 and less than 10 AU",
       "q: perihelion distance 12 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {"q missing", read_orbit(orbit({{Input::Q, "(none)"}}).source()), Input::Q, Problem::Missing, "",
       Field::PerihelionDistance, std::nullopt,
       "--q is missing: the perihelion distance, greater than 1e-08 and less than 10 AU",
       "q is missing: the perihelion distance, greater than 1e-08 and less than 10 AU"},
      {"a month out of range", read_orbit(orbit({{Input::Perihelion, "2000-13-01"}}).source()), Input::Perihelion,
       Problem::OutOfRange, "2000-13-01", Field::PerihelionMonth, 13.0,
       "--perihelion: month of perihelion passage 13 is out of range: accepted is a whole number from 1 to 12",
       "perihelion: month of perihelion passage 13 is out of range: accepted is a whole number from 1 to 12"},
      // A text that is not a date names no field, whatever words it holds.
      {"words for a date", read_orbit(orbit({{Input::Perihelion, "day of perihelion passage"}}).source()),
       Input::Perihelion, Problem::NotADate, "day of perihelion passage", std::nullopt, std::nullopt,
       "--perihelion \"day of perihelion passage\": not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)",
       "perihelion \"day of perihelion passage\": not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)"},
      {"an hour out of range", read_orbit(orbit({{Input::Perihelion, "2000-01-01T25:00"}}).source()),
       Input::Perihelion, Problem::OutOfRange, "2000-01-01T25:00", std::nullopt, 25.0,
       "--perihelion: hour 25 of the perihelion passage is out of range: accepted is a whole number from 0 to 23",
       "perihelion: hour 25 of the perihelion passage is out of range: accepted is a whole number from 0 to 23"},
      {"an offset from UTC out of range", read_orbit(orbit({{Input::Perihelion, "2000-01-01T12:00+24:00"}}).source()),
       Input::Perihelion, Problem::OutOfRange, "2000-01-01T12:00+24:00", std::nullopt, std::nullopt,
       "--perihelion: offset from UTC +24:00 of the perihelion passage is out of range: accepted is from -23:59 to "
       "+23:59",
       "perihelion: offset from UTC +24:00 of the perihelion passage is out of range: accepted is from -23:59 to "
       "+23:59"},
      {"tp out of range", read_orbit(orbit({{Input::Tp, "1e10"}}, true).source()), Input::Tp, Problem::OutOfRange,
       "1e10", Field::PerihelionJulianDate, 1e10,
       "--tp: Julian date of perihelion passage 1e+10 is out of range: accepted is from -1930712.5 to less than "
       "5373484.5 days",
       "tp: Julian date of perihelion passage 1e+10 is out of range: accepted is from -1930712.5 to less than "
       "5373484.5 days"},
      {"date and tp", read_orbit(orbit({{Input::Tp, "2451545"}}).source()), Input::Tp, Problem::PerihelionChoice,
       "", std::nullopt, std::nullopt,
       "give the perihelion passage as --perihelion (a date, TT) or as --tp (its Julian date), one of the two",
       "give the perihelion passage as perihelion (a date, TT) or as tp (its Julian date), one of the two"},
      {"neither", read_orbit(orbit({{Input::Perihelion, "(none)"}}).source()), Input::Perihelion,
       Problem::PerihelionChoice, "", std::nullopt, std::nullopt,
       "give the perihelion passage as --perihelion (a date, TT) or as --tp (its Julian date), one of the two",
       "give the perihelion passage as perihelion (a date, TT) or as tp (its Julian date), one of the two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.result.ok());
    const Refusal& r = c.result.refusal();
    EXPECT_EQ(r.input, c.input);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(message(r, dashed), c.cli);
    EXPECT_EQ(message(r, member), c.json);
  }
}

TEST(InputReaders, YearsAndTheirRefusals) {
  const struct {
    std::optional<std::string> year, to;
    std::string refusal;  // in the command line's names, or empty when accepted
    int first, last;
  } cases[] = {
      {"2026", std::nullopt, "", 2026, 2026},
      {"-9999", "9999", "", -9999, 9999},
      {" +2026 ", "2027", "", 2026, 2027},
      {std::nullopt, "2027", "--year is missing: the year of investigation, a whole number from -9999 to 9999", 0, 0},
      {"2026", "2020", "--to 2020 is before --year 2026", 0, 0},
      {"2026", "-100000", "--to: year of investigation -100000 is out of range: accepted is a whole number from "
                          "-9999 to 9999", 0, 0},
      {"99999999999", std::nullopt, "--year: year of investigation 99999999999 is out of range: accepted is a "
                                    "whole number from -9999 to 9999", 0, 0},
      {"2026", "-99999999999", "--to: year of investigation -99999999999 is out of range: accepted is a whole "
                               "number from -9999 to 9999", 0, 0},
      // Too large even for a double (found by the fuzzer: the reader threw).
      {"1" + std::string(400, '0'), std::nullopt, "--year \"1" + std::string(39, '0') + "...\": not a whole number "
                                                  "(year of investigation, a whole number from -9999 to 9999)", 0, 0},
      {"1e3", std::nullopt, "--year \"1e3\": not a whole number (year of investigation, a whole number from -9999 "
                            "to 9999)", 0, 0},
      {"2026", "", "--to \"\": not a whole number (year of investigation, a whole number from -9999 to 9999)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year.value_or("(none)") + " to " + c.to.value_or("(none)"));
    const Result<YearRange> r = read_years([&](Input in) { return in == Input::Year ? c.year : c.to; });
    if (c.refusal.empty()) {
      ASSERT_TRUE(r.ok()) << message(r.refusal(), dashed);
      EXPECT_EQ(r.value().first, c.first);
      EXPECT_EQ(r.value().last, c.last);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(message(r.refusal(), dashed), c.refusal);
    }
  }
}

// Each input is asked for once, in the order of the checks: every element
// before any range, the date before the Julian date, the first year before
// the last; a reader stops asking at its first refusal.
TEST(InputReaders, EachInputAskedForOnceInTheOrderOfTheChecks) {
  const std::vector<Input> all = {Input::Q,    Input::E,          Input::Peri, Input::Node,
                                  Input::Incl, Input::Perihelion, Input::Tp,   Input::Epoch};
  Texts good = orbit({});
  ASSERT_TRUE(read_orbit(good.source()).ok());
  EXPECT_EQ(good.asked, all);
  Texts badE = orbit({{Input::E, "x"}, {Input::Peri, "400"}});
  ASSERT_FALSE(read_orbit(badE.source()).ok());
  EXPECT_EQ(badE.asked, (std::vector<Input>{Input::Q, Input::E}));
  Texts outOfRange = orbit({{Input::Q, "12"}});
  ASSERT_FALSE(read_orbit(outOfRange.source()).ok());
  EXPECT_EQ(outOfRange.asked, (std::vector<Input>{Input::Q, Input::E, Input::Peri, Input::Node, Input::Incl}));
  Texts years;
  years.given = {{Input::Year, "x"}, {Input::To, "2027"}};
  ASSERT_FALSE(read_years(years.source()).ok());
  EXPECT_EQ(years.asked, (std::vector<Input>{Input::Year, Input::To}));
}

// The orbit from a date and from a date and time is the orbit of the same
// perihelion time: 1992-12-11T23:59:40.992 is day 11.99978 to the last bit.
TEST(InputReaders, ADateAndTimeIsTheDateWithItsFraction) {
  const Result<ParentOrbit> date = read_orbit(orbit({{Input::Perihelion, "1992-12-11.99978"}}).source());
  const Result<ParentOrbit> time = read_orbit(orbit({{Input::Perihelion, "1992-12-11T23:59:40.992"}}).source());
  ASSERT_TRUE(date.ok());
  ASSERT_TRUE(time.ok());
  EXPECT_EQ(date.value().perihelion_time, time.value().perihelion_time);
  // A final TT, with a blank before it or none, names the scale the time is
  // read in; anything else after the time is not a date.
  for (const char* text : {"1992-12-11T23:59:40.992TT", "1992-12-11T23:59:40.992 TT"}) {
    const Result<ParentOrbit> tt = read_orbit(orbit({{Input::Perihelion, text}}).source());
    ASSERT_TRUE(tt.ok()) << text;
    EXPECT_EQ(tt.value().perihelion_time, date.value().perihelion_time) << text;
  }
  for (const char* text : {"1992-12-11T23:59:40.992 TTT", "1992-12-11T23:59:40.992 TDB", "1992-12-11.99978 TT"}) {
    const Result<ParentOrbit> other = read_orbit(orbit({{Input::Perihelion, text}}).source());
    ASSERT_FALSE(other.ok()) << text;
    EXPECT_EQ(other.refusal().problem, Problem::NotADate) << text;
  }
  const Result<ParentOrbit> jd = read_orbit(orbit({{Input::Tp, "2448968.49978"}}, true).source());
  ASSERT_TRUE(jd.ok());
  // DATEJD of the date and (jd - 2451545) / 36525 agree to the last bit here.
  EXPECT_EQ(jd.value().perihelion_time, date.value().perihelion_time);
}


// The Julian date (TT) of a date read.
double julianDate(const CalendarDate& d) { return julian_date_from_centuries(centuries_from_date(d)); }

// A date and time of UTC is turned to TT by the library's TT - UTC: the
// reading is tt_from_utc's moment (to the spacing of doubles near JD 2.4e6,
// 20 us), and back to UTC it is the text read, to the millisecond. Every
// writing of the same moment (Z, UTC, offsets that carry the date back or
// forth across a month, a year) is the same date of TT to the last bit.
TEST(InputReaders, ATimeInUtcIsTurnedToTerrestrialTime) {
  const struct {
    const char* text;
    UtcDateTime utc;         // the moment, in UTC
    const char* same_as;     // another writing of it, read to the same bits
    TimeSource source;       // where TT - UTC comes from
  } cases[] = {
      {"1992-12-11T23:59:41Z", {1992, 12, 11, 23, 59, 41.0}, "1992-12-12T01:29:41+01:30", TimeSource::LeapSeconds},
      {"1992-12-11T23:59:41.125Z", {1992, 12, 11, 23, 59, 41.125}, "1992-12-11T23:59:41.125 UTC",
       TimeSource::LeapSeconds},
      {"2026-08-12T10:33:12Z", {2026, 8, 12, 10, 33, 12.0}, "2026-08-12T05:33:12-05", TimeSource::LeapSeconds},
      {"2000-02-29T23:00Z", {2000, 2, 29, 23, 0, 0.0}, "2000-03-01T01:00+0200", TimeSource::LeapSeconds},
      {"1999-12-31T23:59:30Z", {1999, 12, 31, 23, 59, 30.0}, "2000-01-01T00:29:30+00:30", TimeSource::LeapSeconds},
      {"2000-03-01T03:00Z", {2000, 3, 1, 3, 0, 0.0}, "2000-02-29T23:00-04:00", TimeSource::LeapSeconds},
      // The last second of 2016 was a leap second (TAI - UTC 36 s before it,
      // 37 s after: TT - UTC = 69.184 s from 2017 on).
      {"2016-12-31T23:59:60.5Z", {2016, 12, 31, 23, 59, 60.5}, "2017-01-01T00:59:60.5+01:00",
       TimeSource::LeapSeconds},
      // Before 1960, Delta T by the model, UTC taken as UT.
      {"1900-01-01T00:00Z", {1900, 1, 1, 0, 0, 0.0}, "1899-12-31T19:00-05:00", TimeSource::DeltaTModel},
      {"-0500-06-15T12:00:00Z", {-500, 6, 15, 12, 0, 0.0}, "-0500-06-15T12:00:00z", TimeSource::DeltaTModel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<CalendarDate> read = read_date(Input::Perihelion, c.text);
    ASSERT_TRUE(read.ok()) << read.refusal().reason;
    const double jd = julianDate(read.value());
    EXPECT_NEAR(jd, tt_from_utc(c.utc), 2e-9);
    EXPECT_EQ(tt_minus_utc(jd).source, c.source);
    // The round trip to the millisecond: the text back, as UTC.
    EXPECT_EQ(format_utc_of_tt(jd, 3), format_utc(c.utc, 3));
    const Result<CalendarDate> same = read_date(Input::Perihelion, c.same_as);
    ASSERT_TRUE(same.ok()) << c.same_as;
    EXPECT_EQ(same.value().year, read.value().year);
    EXPECT_EQ(same.value().month, read.value().month);
    EXPECT_EQ(same.value().day, read.value().day);
  }
  // TT - UTC is 69.184 s in 2026: 10:33:12 UTC is 10:34:21.184 TT.
  const Result<CalendarDate> max = read_date(Input::Perihelion, "2026-08-12T10:33:12Z");
  ASSERT_TRUE(max.ok());
  EXPECT_EQ(max.value().year, 2026);
  EXPECT_EQ(max.value().month, 8);
  EXPECT_NEAR(max.value().day, 12.0 + (10 * 3600 + 34 * 60 + 21.184) / 86400.0, 1e-9);
  // The TT of a time in UTC is not the same text read as TT.
  const Result<CalendarDate> tt = read_date(Input::Perihelion, "2026-08-12T10:33:12");
  ASSERT_TRUE(tt.ok());
  EXPECT_NEAR((max.value().day - tt.value().day) * 86400.0, 69.184, 1e-4);
  // The orbit's perihelion time, and the epoch's Julian date, come the same way.
  const Result<ParentOrbit> o = read_orbit(orbit({{Input::Perihelion, "2026-08-12T10:33:12Z"}}).source());
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value().perihelion_time, centuries_from_date(max.value()));
  const Result<double> epoch = read_epoch(Input::Epoch, "2026-08-12T10:33:12Z");
  ASSERT_TRUE(epoch.ok());
  EXPECT_EQ(epoch.value(), julianDate(max.value()));
}

// Before year 1 the UTC's calendar is the program's (leap years -1, -4,
// -8, ...): a time in UTC read and written back is the same text
// (regression: the UTC was written a day early for dates before year 1,
// found by options_fuzz with -0160-1-15T23:59:40Z).
TEST(InputReaders, ATimeInUtcBeforeYearOneRoundTrips) {
  for (const char* text : {"-0160-01-15T23:59:40.000Z", "-0001-02-29T12:00:00.000Z", "-0004-02-29T06:30:00.000Z",
                           "-0005-03-01T00:00:00.000Z", "-0001-12-31T23:00:00.000Z", "0001-01-01T00:00:00.000Z",
                           "-4714-06-01T12:00:00.000Z", "-9000-01-01T00:00:00.000Z", "1582-10-15T00:00:00.000Z",
                           "1582-10-04T23:59:59.000Z"}) {
    SCOPED_TRACE(text);
    const Result<CalendarDate> read = read_date(Input::Perihelion, text);
    ASSERT_TRUE(read.ok()) << read.refusal().reason;
    EXPECT_EQ(format_utc_of_tt(julianDate(read.value()), 3), text);
  }
}

TEST(InputReaders, ATimeInUtcRefused) {
  const struct {
    const char* text;
    Problem problem;
    const char* reason;
  } cases[] = {
      // No leap second at the end of 2017 (TT - UTC 69.184 s from 2017 to 2026).
      {"2017-12-31T23:59:60Z", Problem::OutOfRange,
       "second 60 of the perihelion passage is out of range: accepted is from 0 to less than 60, or 61 in a leap "
       "second (23:59:60 UTC)"},
      // A second 60 only in the minute before midnight of UTC.
      {"2016-12-31T23:59:60+01:00", Problem::OutOfRange,
       "second 60 of the perihelion passage is out of range: accepted is from 0 to less than 60, or 61 in a leap "
       "second (23:59:60 UTC)"},
      {"2016-12-31T23:59:60", Problem::OutOfRange,
       "second 60 of the perihelion passage is out of range: accepted is from 0 to less than 60"},
      // The day of a time in UTC is a day of its month.
      {"2001-02-29T12:00Z", Problem::OutOfRange, "day 29 of the perihelion passage in UTC is not a day of 2001-02"},
      {"2001-02-00T12:00Z", Problem::OutOfRange, "day 0 of the perihelion passage in UTC is not a day of 2001-02"},
      {"1582-10-10T12:00Z", Problem::OutOfRange, "day 10 of the perihelion passage in UTC is not a day of 1582-10"},
      {"2000-01-01T12:00-00:60", Problem::OutOfRange,
       "offset from UTC -00:60 of the perihelion passage is out of range: accepted is from -23:59 to +23:59"},
      // Beyond the year 9999 once turned to TT.
      {"9999-12-31T23:59:59Z", Problem::OutOfRange,
       "year of perihelion passage 10000 is out of range: accepted is a whole number from -9999 to 9999"},
      {"2000-01-01T12:00+1", Problem::NotADate, nullptr},
      {"2000-01-01T12:00+01:0", Problem::NotADate, nullptr},
      {"2000-01-01T12:00+01:000", Problem::NotADate, nullptr},
      {"2000-01-01T12:00 Z", Problem::NotADate, nullptr},
      {"2000-01-01T12:00ZZ", Problem::NotADate, nullptr},
      {"2000-01-01.5Z", Problem::NotADate, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<CalendarDate> r = read_date(Input::Perihelion, c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.refusal().problem, c.problem);
    EXPECT_EQ(r.refusal().value, c.text);
    if (c.reason) {
      EXPECT_EQ(r.refusal().reason, c.reason);
    }
  }
}

}  // namespace
}  // namespace shower::input
