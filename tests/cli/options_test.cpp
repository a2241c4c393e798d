// The values of the command line's options: numbers, dates and years read
// exactly as the dialogue reads its answers, each refusal naming the option;
// the rounding of the text output; the progress line.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/progress.hpp"
#include "cli/text.hpp"
#include "dialogue/console.hpp"

namespace shower::cli {
namespace {

TEST(Options, NumbersAndDatesAsTheDialogueReadsThem) {
  // The nearest double of the decimal, as the dialogue's fields give it
  // (typed with a decimal point: the dialogue's implied decimals are the
  // fields' alone).
  for (const char* text : {"0.95951616", "1.e-3", "152.98217", "+3.5", "0.", "9.9999999", "1.5E2", ".25"}) {
    double dialogue = 0.0;
    ASSERT_TRUE(READF(text, 10, 7, dialogue));
    EXPECT_EQ(realOption("--q", text), dialogue) << text;
  }
  const struct {
    const char* text;
    CalendarDate date;
  } dates[] = {
      {"1992-12-11.99978", {1992, 12, 11.99978}},
      {"-0044-03-15.5", {-44, 3, 15.5}},
      {"-9999-01-0", {-9999, 1, 0.0}},
      {"2026-1-1", {2026, 1, 1.0}},
      {"+2026-02-30", {2026, 2, 30.0}},  // as the dialogue, no test of the month's length
      {" 2000-01-.5\t", {2000, 1, 0.5}},  // blanks around the date
      {"2000-01-01.", {2000, 1, 1.0}},
      {"2000-01-5e-1", {2000, 1, 0.5}},  // an exponent, as the dialogue's day field takes one
      {"2026-01-1.5E1", {2026, 1, 15.0}},
      // Dates and times of ISO 8601, TT. The day is D + (h*3600 + m*60 + s)/86400,
      // the double nearest to it, worked out here by hand as a fraction of
      // whole numbers: 23:59:41 is 86381 s, so 1992-12-11T23:59:41 is
      // (11*86400 + 86381)/86400 = 1036781/86400 = 11.99978009259259259...
      {"1992-12-11T23:59:41", {1992, 12, 1036781.0 / 86400.0}},
      {"1992-12-11T23:59:40.992", {1992, 12, 11.99978}},  // 86380.992 s = 0.99978 d, exactly
      {"2000-01-01T12:00", {2000, 1, 1.5}},
      {"2000-01-01T00:00:00", {2000, 1, 1.0}},
      {"2000-01-00T06:00:00.000000001", {2000, 1, 21600000000001.0 / 86400000000000.0}},
      {"-0044-03-15T18:00:00.5", {-44, 3, 13608005.0 / 864000.0}},  // 15.750005787037...
      {"9999-12-31T23:59:59.999999999", {9999, 12, 2764799999999999.0 / 86400000000000.0}},
  };
  for (const auto& d : dates) {
    const CalendarDate c = dateOption("--perihelion", d.text);
    EXPECT_EQ(c.year, d.date.year) << d.text;
    EXPECT_EQ(c.month, d.date.month) << d.text;
    EXPECT_EQ(c.day, d.date.day) << d.text;
  }
  // The hand-worked value to 17 digits.
  EXPECT_EQ(dateOption("--perihelion", "1992-12-11T23:59:41").day, 11.999780092592593);
  EXPECT_LT(dateOption("--perihelion", "9999-12-31T23:59:59.999999999").day, 32.0);

  const struct {
    const char* year;
    std::optional<std::string> to;
    int first, last;
  } ranges[] = {
      {"-44", "-40", -44, -40},
      {"2026", std::nullopt, 2026, 2026},
      {"-9999", "9999", -9999, 9999},  // the widest range
      {"2026", "2026", 2026, 2026},
  };
  for (const auto& r : ranges) {
    const YearRange y = yearRange(r.year, r.to);
    EXPECT_EQ(y.first, r.first) << r.year;
    EXPECT_EQ(y.last, r.last) << r.year;
  }
  // Whole numbers at their bounds, as --jobs has them.
  EXPECT_EQ(integerOption("--jobs", "4096", 1, 4096), 4096);
  EXPECT_EQ(integerOption("--jobs", "1", 1, 4096), 1);
}

std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const UsageError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Options, RefusalsNameTheOption) {
  const OrbitOptions o{"0.5", "0.5", "10", "20", "30", std::string("2000-01-01"), std::nullopt, std::nullopt};
  const auto orbitWith = [&](auto OrbitOptions::*field, const std::optional<std::string>& value) {
    OrbitOptions x = o;
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(x.*field)>, std::string>) {
      x.*field = value.value_or("");
    } else {
      x.*field = value;
    }
    return refusal([&] { orbitOption(x); });
  };
  const auto dateRefused = [&](const std::string& date) {
    return orbitWith(&OrbitOptions::perihelion, date);
  };
  const auto tpInstead = [&](const std::optional<std::string>& tp) {
    OrbitOptions x = o;
    x.perihelion = std::nullopt;
    x.tp = tp;
    return refusal([&] { orbitOption(x); });
  };
  const std::string qRange = "(perihelion distance: accepted is greater than 1e-08 and less than 10 AU)";
  const std::string notADate = ": not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)";
  const std::string yearRangeText = "accepted is a whole number from -9999 to 9999";
  const struct {
    std::string got, expected;
  } cases[] = {
      {orbitWith(&OrbitOptions::q, "0.5"), "accepted"},
      // A value that is not a number is refused with the element's range;
      // an empty value is a value that is not a number, never an option left
      // out.
      {orbitWith(&OrbitOptions::q, "0x10"), "--q \"0x10\": not a number " + qRange},
      {orbitWith(&OrbitOptions::q, "nan"), "--q \"nan\": not a number " + qRange},
      {orbitWith(&OrbitOptions::q, ""), "--q \"\": not a number " + qRange},
      {orbitWith(&OrbitOptions::e, "inf"), "--e \"inf\": not a number (eccentricity: accepted is from 0 to less than 10)"},
      {orbitWith(&OrbitOptions::incl, "-0.0001"),
       "--incl: inclination -1e-04 is out of range: accepted is from 0 to less than 180 degrees"},
      {dateRefused("2000-00-01"),
       "--perihelion: month of perihelion passage 0 is out of range: accepted is a whole number from 1 to 12"},
      {dateRefused("10000-01-01"),
       "--perihelion: year of perihelion passage 10000 is out of range: " + yearRangeText},
      // A year far out of its range in all its digits.
      {dateRefused("-100000-01-01"),
       "--perihelion: year of perihelion passage -100000 is out of range: " + yearRangeText},
      {dateRefused("2000-01--1"), "--perihelion \"2000-01--1\"" + notADate},
      {dateRefused("2000-01"), "--perihelion \"2000-01\"" + notADate},
      {dateRefused("--01-01"), "--perihelion \"--01-01\"" + notADate},
      {dateRefused(""), "--perihelion \"\"" + notADate},
      // A sign stands in the year alone, blanks around the date alone (the
      // dialogue's day field would take them, a date does not).
      {dateRefused("2000-01-+5"), "--perihelion \"2000-01-+5\"" + notADate},
      {dateRefused("2000-01- +5"), "--perihelion \"2000-01- +5\"" + notADate},
      {dateRefused("2000-+1-05"), "--perihelion \"2000-+1-05\"" + notADate},
      {dateRefused("2000-01-5e"), "--perihelion \"2000-01-5e\"" + notADate},
      // A day too large for a double (regression: its reading's exception
      // escaped the reader, found by options_fuzz).
      {dateRefused("2000-01-4e005000"), "--perihelion \"2000-01-4e005000\"" + notADate},
      {dateRefused("2000-01-" + std::string(400, '9') + "T00:00"),
       "--perihelion \"2000-01-" + std::string(32, '9') + "...\"" + notADate},
      {dateRefused("2000-01-5e+-1"), "--perihelion \"2000-01-5e+-1\"" + notADate},
      {dateRefused("1992 -12-11"), "--perihelion \"1992 -12-11\"" + notADate},
      // Dates and times: hh:mm or hh:mm:ss with at most nine decimals; TT,
      // or UTC with a zone of ISO 8601.
      {dateRefused("1992-12-11T23:59:41Y"), "--perihelion \"1992-12-11T23:59:41Y\"" + notADate},
      {dateRefused("1992-12-11T23:59+5"), "--perihelion \"1992-12-11T23:59+5\"" + notADate},
      {dateRefused("1992-12-11T23:59:41+25"),
       "--perihelion: offset from UTC +25 of the perihelion passage is out of range: accepted is from -23:59 to "
       "+23:59"},
      {dateRefused("1992-12-11T23:59:60Z"),
       "--perihelion: second 60 of the perihelion passage is out of range: accepted is from 0 to less than 60, or 61 "
       "in a leap second (23:59:60 UTC)"},
      {dateRefused("1992-12-11T23"), "--perihelion \"1992-12-11T23\"" + notADate},
      {dateRefused("1992-12-11T3:00"), "--perihelion \"1992-12-11T3:00\"" + notADate},
      {dateRefused("1992-12-11T23:59:41."), "--perihelion \"1992-12-11T23:59:41.\"" + notADate},
      {dateRefused("1992-12-11.5T12:00"), "--perihelion \"1992-12-11.5T12:00\"" + notADate},
      {dateRefused("1992-12-T12:00"), "--perihelion \"1992-12-T12:00\"" + notADate},
      {dateRefused("1992-12-11 23:59:41"), "--perihelion \"1992-12-11 23:59:41\"" + notADate},
      {dateRefused("1992-12-11T23:59:41.1234567891"),
       "--perihelion \"1992-12-11T23:59:41.1234567891\"" + notADate + ", the second with at most 9 decimals"},
      {dateRefused("1992-12-11T24:00"),
       "--perihelion: hour 24 of the perihelion passage is out of range: accepted is a whole number from 0 to 23"},
      {dateRefused("1992-12-11T23:60"),
       "--perihelion: minute 60 of the perihelion passage is out of range: accepted is a whole number from 0 to 59"},
      {dateRefused("1992-12-11T23:59:60.5"),
       "--perihelion: second 60.5 of the perihelion passage is out of range: accepted is from 0 to less than 60"},
      {dateRefused("1992-12-32T00:00"),
       "--perihelion: day of perihelion passage 32 is out of range: accepted is from 0 to less than 32 days"},
      {dateRefused("1992-12-31T23:59:59.999999999"), "accepted"},
      {tpInstead(""),
       "--tp \"\": not a number (Julian date of perihelion passage: accepted is from -1930712.5 to less than "
       "5373484.5 days)"},
      {tpInstead(std::nullopt),
       "give the perihelion passage as --perihelion YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset) or as --tp (its Julian date), one of "
       "the two"},
      {refusal([] { yearOption("--year", "-10000"); }),
       "--year: year of investigation -10000 is out of range: " + yearRangeText},
      {refusal([] { yearOption("--year", "-100000"); }),
       "--year: year of investigation -100000 is out of range: " + yearRangeText},
      {refusal([] { yearOption("--to", "20x6"); }),
       "--to \"20x6\": not a whole number (year of investigation, a whole number from -9999 to 9999)"},
      {refusal([] { yearRange("2026", std::string("")); }),
       "--to \"\": not a whole number (year of investigation, a whole number from -9999 to 9999)"},
      {refusal([] { yearRange("", std::nullopt); }),
       "--year \"\": not a whole number (year of investigation, a whole number from -9999 to 9999)"},
      {refusal([] { yearRange("2026", std::string("2020")); }), "--to 2020 is before --year 2026"},
      {refusal([] { integerOption("--jobs", "5000", 1, 4096); }),
       "--jobs \"5000\": accepted is a whole number from 1 to 4096"},
      {refusal([] { integerOption("--jobs", "4097", 1, 4096); }),
       "--jobs \"4097\": accepted is a whole number from 1 to 4096"},
      {refusal([] { realOption("--max-d", "small"); }), "--max-d \"small\": not a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Text, RoundedAsTheScreensRoundThem) {
  const struct {
    double x;
    int d;
    const char* text;
  } cases[] = {
      {0.888218, 3, "0.888"}, {-0.05, 1, "-0.1"},  {2.675, 2, "2.68"},  // 2.675000000000000 to 16 digits
      {-0.04, 1, "0.0"},      {1234.5, 0, "1235."}, {0.0, 4, "0.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(screenFixed(c.x, c.d), c.text) << c.x;
  EXPECT_EQ(screenFixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
}

TEST(Progress, TheLine) {
  EXPECT_EQ(Progress::line(0, 3788, 0.0), "[..............................] 0/3788 objects  0/s");
  EXPECT_EQ(Progress::line(1894, 3788, 2.0),
            "[###############...............] 1894/3788 objects  947/s  0:02 left");
  EXPECT_EQ(Progress::line(3788, 3788, 4.0), "[##############################] 3788/3788 objects  947/s");
  EXPECT_EQ(Progress::line(100, 100000, 10.0),
            "[..............................] 100/100000 objects  10/s  2:46:30 left");
  EXPECT_EQ(Progress::line(500, 0, 2.0), "500 objects  250/s");
}

}  // namespace
}  // namespace shower::cli
