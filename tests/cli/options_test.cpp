// The values of the command line's options: numbers, dates and years read
// exactly as the dialogue reads its answers, each refusal naming the option;
// the rounding of the text output; the progress line.
#include <gtest/gtest.h>

#include <string>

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
  };
  for (const auto& d : dates) {
    const CalendarDate c = dateOption("--perihelion", d.text);
    EXPECT_EQ(c.year, d.date.year) << d.text;
    EXPECT_EQ(c.month, d.date.month) << d.text;
    EXPECT_EQ(c.day, d.date.day) << d.text;
  }
  const YearRange r = yearRange("-44", std::string("-40"));
  EXPECT_EQ(r.first, -44);
  EXPECT_EQ(r.last, -40);
  EXPECT_EQ(yearRange("2026", std::nullopt).last, 2026);
}

TEST(Options, RefusalsNameTheOption) {
  const auto refusal = [](auto read) -> std::string {
    try {
      read();
    } catch (const UsageError& e) {
      return e.what();
    }
    return "accepted";
  };
  OrbitOptions o{"0.5", "0.5", "10", "20", "30", "2000-01-01", ""};
  const auto orbitWith = [&](std::string OrbitOptions::*field, const std::string& value) {
    OrbitOptions x = o;
    x.*field = value;
    return refusal([&] { orbitOption(x); });
  };
  EXPECT_EQ(orbitWith(&OrbitOptions::q, "0.5"), "accepted");
  // A value that is not a number is refused with the element's range.
  const std::string qRange = "(perihelion distance: accepted is greater than 1e-08 and less than 10 AU)";
  EXPECT_EQ(orbitWith(&OrbitOptions::q, "0x10"), "--q \"0x10\": not a number " + qRange);
  EXPECT_EQ(orbitWith(&OrbitOptions::q, "nan"), "--q \"nan\": not a number " + qRange);
  EXPECT_EQ(orbitWith(&OrbitOptions::e, "inf"),
            "--e \"inf\": not a number (eccentricity: accepted is from 0 to less than 10)");
  EXPECT_EQ(orbitWith(&OrbitOptions::incl, "-0.0001"),
            "--incl: inclination -1e-04 is out of range: accepted is from 0 to less than 180 degrees");
  EXPECT_EQ(orbitWith(&OrbitOptions::perihelion, "2000-00-01"),
            "--perihelion: month of perihelion passage 0 is out of range: accepted is a whole number from 1 to 12");
  EXPECT_EQ(orbitWith(&OrbitOptions::perihelion, "10000-01-01"),
            "--perihelion: year of perihelion passage 10000 is out of range: accepted is a whole number from "
            "-9999 to 9999");
  EXPECT_EQ(orbitWith(&OrbitOptions::perihelion, "2000-01--1"), "--perihelion \"2000-01--1\": not a date YYYY-MM-DD.ddddd");
  EXPECT_EQ(orbitWith(&OrbitOptions::perihelion, "2000-01"), "--perihelion \"2000-01\": not a date YYYY-MM-DD.ddddd");
  EXPECT_EQ(orbitWith(&OrbitOptions::perihelion, "--01-01"), "--perihelion \"--01-01\": not a date YYYY-MM-DD.ddddd");
  EXPECT_EQ(refusal([] { yearOption("--year", "-10000"); }),
            "--year: year of investigation -10000 is out of range: accepted is a whole number from -9999 to 9999");
  EXPECT_EQ(refusal([] { yearOption("--to", "20x6"); }),
            "--to \"20x6\": not a whole number (year of investigation, a whole number from -9999 to 9999)");
  EXPECT_EQ(refusal([] { integerOption("--jobs", "5000", 1, 4096); }),
            "--jobs \"5000\": accepted is a whole number from 1 to 4096");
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
