// How far the year of investigation lies from the epoch of the elements: the
// rule (more than 50 years and more than one orbital period, never for an
// unbound orbit), the years in words, and the count of a scan's objects so
// noted, in its closing line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/text.hpp"
#include "shower/epoch.hpp"
#include "shower/scan.hpp"

namespace shower {
namespace {

// The year 2029 runs from JD 2462137.5 (2029 January 1.0) to JD 2462502.5
// (2030 January 1.0); 50 Julian years are 18262.5 days.
constexpr double START_2029 = 2462137.5;
constexpr double END_2029 = 2462502.5;
constexpr double FIFTY_YEARS = 18262.5;

ParentOrbit orbit(double q, double e, std::optional<double> epoch) {
  ParentOrbit o = ParentOrbit::with_perihelion_julian_date(q, e, 10.0, 20.0, 30.0, 2451545.0);
  o.epoch_jd = epoch;
  return o;
}

// a = 1 AU: a period of one year. a = 21.544 AU (q = 1, e = 0.953584): about
// 100 years.
ParentOrbit shortPeriod(std::optional<double> epoch) { return orbit(0.5, 0.5, epoch); }
ParentOrbit longPeriod(std::optional<double> epoch) { return orbit(1.0, 0.953584, epoch); }

TEST(EpochDistance, TheRuleOnATableOfOrbits) {
  const struct {
    const char* label;
    ParentOrbit orbit;
    bool known, far;
  } cases[] = {
      {"no epoch", shortPeriod(std::nullopt), false, false},
      {"the epoch within the year", shortPeriod(START_2029 + 100.0), true, false},
      {"near: ten years before", shortPeriod(START_2029 - 3652.5), true, false},
      {"50 years exactly before the year's start", shortPeriod(START_2029 - FIFTY_YEARS), true, false},
      {"just over 50 years before", shortPeriod(START_2029 - FIFTY_YEARS - 1.0), true, true},
      {"50 years exactly after the year's end", shortPeriod(END_2029 + FIFTY_YEARS), true, false},
      {"just over 50 years after", shortPeriod(END_2029 + FIFTY_YEARS + 1.0), true, true},
      {"a period of 100 years, 60 years before", longPeriod(START_2029 - 60 * 365.25), true, false},
      {"a period of 100 years, 110 years before", longPeriod(START_2029 - 110 * 365.25), true, true},
      {"a parabola, 500 years before", orbit(1.0, 1.0, START_2029 - 500 * 365.25), true, false},
      {"a hyperbola, 500 years before", orbit(1.0, 1.5, START_2029 - 500 * 365.25), true, false},
      {"an epoch that is no number", shortPeriod(std::numeric_limits<double>::quiet_NaN()), false, false},
      {"an epoch beyond the calendar", shortPeriod(1e10), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<EpochDistance> d = epoch_distance(c.orbit, 2029);
    EXPECT_EQ(d.has_value(), c.known);
    EXPECT_EQ(far_from_epoch(c.orbit, 2029), c.far);
    if (d) {
      EXPECT_EQ(d->far, c.far);
    }
  }
}

TEST(EpochDistance, YearsPeriodAndSpan) {
  // 3D/Biela's elements of the comet list: epoch MJD -9480, JD 2390520.5,
  // 1832 December 3.
  const ParentOrbit biela = orbit(0.879073, 0.751299, 2390520.5);
  const std::optional<EpochDistance> d = epoch_distance(biela, 2029);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->epoch_year, 1832);
  EXPECT_EQ(d->years, 197);
  EXPECT_NEAR(d->span, (START_2029 - 2390520.5) / 365.25, 1e-9);
  // Kepler's third law, P = a^1.5 in years of the Earth's orbit (the
  // Gaussian year, 365.2569 days, is 1.00002 Julian years): a = 3.5347 AU.
  ASSERT_TRUE(d->period);
  EXPECT_NEAR(*d->period, std::pow(0.879073 / (1.0 - 0.751299), 1.5), 1e-3);
  EXPECT_TRUE(d->far);
  // Before the epoch the difference is negative; the calendar has no year 0:
  // from -1 to 1 is one year.
  EXPECT_EQ(epoch_distance(biela, 1700)->years, -132);
  const ParentOrbit ofMinusOne = orbit(0.5, 0.5, 1721057.5);  // -1 (1 BC) December 31, Julian calendar
  ASSERT_EQ(epoch_distance(ofMinusOne, 1)->epoch_year, -1);
  EXPECT_EQ(epoch_distance(ofMinusOne, 1)->years, 1);
  EXPECT_FALSE(epoch_distance(orbit(1.0, 1.2, 2390520.5), 2029)->period);
}

TEST(EpochDistance, TheNoteOfPredictsText) {
  const ParentOrbit biela = orbit(0.879073, 0.751299, 2390520.5);
  EXPECT_EQ(cli::epochNote(biela, 2029),
            "the elements are of 1832, 197 years before 2029: the perturbations by the planets since then "
            "are not taken into account");
  EXPECT_EQ(cli::epochNote(biela, 1700),
            "the elements are of 1832, 132 years after 1700: the perturbations by the planets since then "
            "are not taken into account");
  EXPECT_EQ(cli::epochNote(biela, 1840), "");
  EXPECT_EQ(cli::epochNote(orbit(0.879073, 0.751299, std::nullopt), 2029), "");
  // The text of a year far from the epoch begins with the note; one near it
  // has none.
  const std::string far = cli::predictionText(predict(biela, 2029));
  EXPECT_EQ(far.rfind("\n2029: note: the elements are of 1832, 197 years before 2029:", 0), 0u) << far;
  EXPECT_EQ(cli::predictionText(predict(biela, 1840)).find("note:"), std::string::npos);
}

// A scan counts the objects with a year of its range far from their epoch,
// each once, and says so in its closing line; none, and the line is as
// without epochs.
TEST(EpochDistance, TheScansCountAndClosingLine) {
  std::vector<CatalogueEntry> entries;
  entries.push_back({"near", shortPeriod(START_2029 - 3652.5), 1});
  entries.push_back({"far", shortPeriod(START_2029 - FIFTY_YEARS - 1.0), 2});
  entries.push_back({"none", shortPeriod(std::nullopt), 3});
  // Far only from the range's second year on.
  entries.push_back({"far later", shortPeriod(END_2029 - FIFTY_YEARS - 1.0), 4});
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    ScanOptions options;
    options.first_year = 2029;
    options.last_year = 2030;
    options.jobs = jobs;
    const ScanSummary all = scan(entries, options, [](const std::vector<ScanRecord>&) {});
    EXPECT_EQ(all.far_from_epoch, 2);
    options.last_year = 2029;
    const ScanSummary one = scan(entries, options, [](const std::vector<ScanRecord>&) {});
    EXPECT_EQ(one.far_from_epoch, 1);
  }
  ScanSummary s;
  s.objects = 4;
  const std::string plain =
      "shower scan: 4 objects read, 4 computed for 2029, 0 skipped (0 outside the ranges, 0 unreadable); 0 "
      "methods stopped by a failed consistency check";
  EXPECT_EQ(scan_closing_line(s, 2029, 2029, 0, 0), plain);
  s.far_from_epoch = 1;
  EXPECT_EQ(scan_closing_line(s, 2029, 2029, 0, 0),
            plain + "; 1 object far from its elements' epoch (perturbations since then not taken into account)");
  s.far_from_epoch = 12;
  EXPECT_EQ(scan_closing_line(s, 2029, 2029, 0, 0),
            plain + "; 12 objects far from their elements' epoch (perturbations since then not taken into "
                    "account)");
}

}  // namespace
}  // namespace shower
