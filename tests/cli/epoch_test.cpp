// predict --epoch: the epoch of the elements as a Julian date, a date or a
// date and time (TT, or UTC turned to TT), carried into the text, the JSON and the records, and
// the note of a year far from it; what it refuses, with the option's name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shower/sky.hpp"

#include "../support/program.hpp"
#include "../support/scan_records.hpp"

namespace {

// 3D/Biela with the comet list's elements of 1832.
std::vector<std::string> biela(const std::string& epoch, const std::string& year) {
  return {"predict", "--q",          "0.879073",        "--e",   "0.751299", "--peri",  "221.6588",
          "--node",  "250.669",      "--incl",          "13.2164", "--perihelion", "1832-11-26.6152",
          "--epoch", epoch,          "--year",          year};
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(PredictEpoch, TheFormsOfTheEpochAreOneJulianDate) {
  const struct {
    const char* text;
    double jd;
  } cases[] = {
      {"2390520.5", 2390520.5},
      {"1832-12-03", 2390520.5},
      {"1832-12-03.0", 2390520.5},
      {"1832-12-03T12:00", 2390521.0},
      // A time in UTC, before 1960: TT - UT by the model.
      {"1832-12-03T12:00Z", shower::tt_from_utc({1832, 12, 3, 12, 0, 0.0})},
      {" 2390520.5e0 ", 2390520.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const support::ProgramRun r = support::runWith(with(biela(c.text, "2029"), {"--format", "json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["orbit"]["epoch_jd"].get<double>(), c.jd);
    EXPECT_TRUE(j["years"][0]["far_from_epoch"].get<bool>());
  }
}

TEST(PredictEpoch, RefusedWithTheOptionsName) {
  const struct {
    const char* text;
    const char* err;
  } cases[] = {
      {"", "shower: --epoch \"\": not a Julian date, nor a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)\n"},
      {"soon", "shower: --epoch \"soon\": not a Julian date, nor a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss "
               "(TT, or UTC with Z or an offset)\n"},
      {"1832-12-03T12:00+24", "shower: --epoch: epoch \"1832-12-03T12:00+24\" is out of range"},
      {"1e10", "shower: --epoch: epoch \"1e10\" is out of range: accepted is a date of the years -9999 to 9999, "
               "a Julian date from -1930712.5 to less than 5373484.5 days\n"},
      {"10000-01-01", "shower: --epoch: epoch \"10000-01-01\" is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const support::ProgramRun r = support::runWith(biela(c.text, "2029"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
}

// The text says where the year lies far from the epoch, and only there; the
// CSV records carry the epoch in their last field.
TEST(PredictEpoch, TheNoteInTheTextAndTheEpochInTheRecords) {
  const support::ProgramRun far = support::runWith(biela("2390520.5", "2029"));
  ASSERT_EQ(far.status, 0) << far.err;
  EXPECT_NE(far.out.find("  epoch of the elements          t0 = 1832-12-03.00000 TT = JD 2390520.50000\n"),
            std::string::npos)
      << far.out;
  EXPECT_NE(far.out.find("\n2029: note: the elements are of 1832, 197 years before 2029: the perturbations by "
                         "the planets since then are not taken into account.\n"),
            std::string::npos)
      << far.out;
  const support::ProgramRun near = support::runWith(biela("2390520.5", "1840"));
  ASSERT_EQ(near.status, 0) << near.err;
  EXPECT_EQ(near.out.find("note:"), std::string::npos);

  const support::ProgramRun csv = support::runWith(with(biela("2390520.5", "2029"), {"--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = support::lines(csv.out);
  ASSERT_EQ(lines.size(), 3u);
  // epoch_jd, the field after status.
  for (size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(support::csvFields(lines[k])[21], "2390520.5");
}

}  // namespace
