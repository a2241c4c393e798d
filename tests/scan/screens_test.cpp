// For every comet of the list (tests/data/ELEMENTS.COMET) whose elements the
// dialogue accepts, typed into a whole session for the year 2026: the
// scan's records of the same comet, read back from their CSV lines and
// rounded as the screens round them, give the very screens the dialogue
// shows (the geocentric and the mean-orbit screen, every row, the best
// methods and the approaches); where the dialogue stops with a consistency
// message, the records of that method say so on both arcs; where no method
// applies, the records say that. In builds without optimization or with the
// sanitizers one comet in eight is taken.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/scan_records.hpp"
#include "../support/session_run.hpp"
#include "dialogue/console.hpp"
#include "dialogue/screens.hpp"
#include "shower/scan.hpp"

namespace shower {
namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr size_t SAMPLE = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t SAMPLE = 8;
#else
constexpr size_t SAMPLE = 1;
#endif
#else
constexpr size_t SAMPLE = 1;
#endif

constexpr int SHARDS = 8;
constexpr int YEAR = 2026;

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The comet's line as typed answers (the list's texts, the perihelion time
// yyyymmdd.ddddd split into year, month and day), then the year, the
// mean-orbit screen and the stop.
std::string typedSession(const std::string& line) {
  const std::string tp = trimmed(line.substr(105, 14));
  const size_t point = tp.find('.');
  return trimmed(line.substr(52, 11)) + "\n" + trimmed(line.substr(64, 10)) + "\n" + trimmed(line.substr(85, 9)) +
         "\n" + trimmed(line.substr(95, 9)) + "\n" + trimmed(line.substr(75, 9)) + "\n" +
         std::to_string(std::stoi(tp.substr(0, point - 4))) + "\n" + std::to_string(std::stoi(tp.substr(point - 4, 2))) +
         "\n" + tp.substr(point - 2) + "\n" + std::to_string(YEAR) + "\nE\nQ\n";
}

// The geocentric and the mean-orbit screen of an output: nineteen lines each
// from the header with the year.
std::vector<std::string> screens(const std::string& out) {
  const std::vector<std::string> l = support::lines(out);
  std::vector<std::string> s;
  for (const char* head : {"             EQUINOX: 2000.0;", "       EQUINOX: 2000.0;        DATA"}) {
    size_t k = 0;
    while (k < l.size() && l[k].rfind(head, 0) != 0) ++k;
    for (size_t j = k; j < k + 19 && j < l.size(); ++j) s.push_back(l[j]);
  }
  return s;
}

// The prediction as the records give it: every value read back from the CSV
// fields of the all-methods records (12 lines: pre Q..P, post Q..P).
Prediction fromRecords(const std::vector<std::vector<std::string>>& rows) {
  Prediction p;
  p.year = YEAR;
  for (size_t k = 0; k < rows.size(); ++k) {
    const std::vector<std::string>& f = rows[k];
    ArcPrediction& arc = f[2] == "pre" ? p.pre_perihelion : p.post_perihelion;
    MethodOutcome& o = arc.methods[static_cast<int>(*method_from_letter(f[3][0]))];
    // A value of an applicable method that is not a finite number is written
    // as an empty field (the screens show it as asterisks).
    const auto num = [&](int field) {
      return support::number(f[field]).value_or(std::numeric_limits<double>::quiet_NaN());
    };
    if (f[20] == "ok") {
      ShowerPrediction s{};
      s.d = num(4);
      s.right_ascension = num(5);
      s.declination = num(6);
      s.geocentric_speed = num(7);
      s.heliocentric_speed = num(8);
      s.solar_longitude = num(9);
      s.time_of_maximum = centuries_from_julian_date(num(10));
      s.date_of_maximum = date_from_centuries(s.time_of_maximum);
      s.orbit = FittedOrbit{num(12), num(13), num(14), num(15), num(16)};
      o.prediction = s;
    }
    if (!f[17].empty()) {
      ArcApproach a{};
      a.min_distance = num(17);
      a.body_distance = num(18);
      if (!f[19].empty()) a.days_since_nearest_point = num(19);
      arc.approach = a;
    }
  }
  return p;
}

std::vector<std::string> cometLines() {
  std::ifstream f(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

class ScanAgreesWithScreens : public ::testing::TestWithParam<int> {};

TEST_P(ScanAgreesWithScreens, EveryComet) {
  const std::vector<std::string> lines = cometLines();
  const Catalogue list = read_catalogue_file(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  ASSERT_EQ(list.entries.size(), 3788u);
  std::vector<CatalogueEntry> entries;
  for (size_t k = static_cast<size_t>(GetParam()); k < list.entries.size(); k += SHARDS * SAMPLE) {
    entries.push_back(list.entries[k]);
  }
  // The records of each comet, all methods and best methods, as CSV lines.
  const auto records = [&](bool all) {
    ScanOptions o;
    o.first_year = o.last_year = YEAR;
    o.all_methods = all;
    o.jobs = 2;
    std::vector<std::vector<std::vector<std::string>>> rows;
    scan(entries, o, [&](const std::vector<ScanRecord>& r) {
      rows.emplace_back();
      for (const ScanRecord& x : r) {
        const std::string line = format_record(x, RecordFormat::Csv);
        rows.back().push_back(support::csvFields(line.substr(0, line.size() - 1)));
      }
    });
    return rows;
  };
  const auto all = records(true), best = records(false);
  ASSERT_EQ(all.size(), entries.size());
  ASSERT_EQ(best.size(), entries.size());

  int shown = 0, stopped = 0, noMethod = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const CatalogueEntry& e = entries[k];
    const std::string script = typedSession(lines[static_cast<size_t>(e.line - 1)]);
    SCOPED_TRACE(::testing::Message() << e.name << ": printf '" << support::quoted(script) << "' | shower");
    const support::SessionRun run = support::runSession(script);
    ASSERT_EQ(all[k].size(), 12u);
    ASSERT_EQ(best[k].size(), 2u);
    const size_t stop = run.out.find("ERROR IN SUBROUTINE");
    if (stop != std::string::npos) {
      ++stopped;
      // The message the dialogue shows is the status of both arcs of the
      // first method stopped, in the order Q to P.
      const std::string status = "stopped: " + run.out.substr(stop, run.out.find('\n', stop) - stop);
      size_t m = 0;
      while (m < 6 && all[k][m][20].rfind("stopped: ", 0) != 0) ++m;
      ASSERT_LT(m, 6u);
      EXPECT_EQ(all[k][m][20], status);
      EXPECT_EQ(all[k][m + 6][20], status);
      continue;
    }
    if (run.out.find("NO METHOD IS APPLICABLE") != std::string::npos) {
      ++noMethod;
      for (const auto& f : best[k]) EXPECT_EQ(f[20], "no-method");
      continue;
    }
    ++shown;
    const std::vector<std::string> dialogue = screens(run.out);
    ASSERT_EQ(dialogue.size(), 38u) << run.out;

    std::istringstream none;
    std::ostringstream out;
    Console con(none, out);
    const Prediction p = fromRecords(all[k]);
    GEOSCREEN(con, p);
    ORBSCREEN(con, p);
    const std::vector<std::string> fromScan = screens(out.str());
    ASSERT_EQ(fromScan.size(), 38u);
    for (size_t j = 0; j < dialogue.size(); ++j) {
      // The best-method line of an arc without any applicable method names
      // whatever not-applicable value was smallest: the records leave it out.
      const bool bestLine = j == 17 || j == 18;
      const std::vector<std::string>& arcBest = best[k][j == 17 ? 0 : 1];
      if (bestLine && arcBest[20] == "no-method") continue;
      EXPECT_EQ(fromScan[j], dialogue[j]);
    }
    // The record of each arc's best method is that method's record.
    for (int arc = 0; arc < 2; ++arc) {
      const std::vector<std::string>& b = best[k][static_cast<size_t>(arc)];
      if (b[20] == "no-method") continue;
      const std::string& line = dialogue[17 + static_cast<size_t>(arc)];
      EXPECT_EQ(b[3], line.substr(line.find_first_not_of(' ', line.find(':') + 1), 1));
      const int m = static_cast<int>(*method_from_letter(b[3][0]));
      EXPECT_EQ(b, all[k][static_cast<size_t>(arc * 6 + m)]);
    }
    if (HasFailure()) break;
  }
  std::printf("shard %d: %zu comets: %d screens compared, %d consistency stops, %d without any method\n",
              GetParam(), entries.size(), shown, stopped, noMethod);
  EXPECT_GT(shown, static_cast<int>(entries.size()) * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Shards, ScanAgreesWithScreens, ::testing::Range(0, SHARDS));

}  // namespace
}  // namespace shower
