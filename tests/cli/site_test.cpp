// predict and scan from an observer's site (--site, --lat/--lon/--height,
// --darkness, --night): the refusals naming their option, the site's fields
// of the records equal to the library's visibility(), the records without a
// site unchanged, polar sites and the date line, the text in words and the
// night's table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shower/orbit.hpp"
#include "shower/predict.hpp"
#include "shower/sky.hpp"

#include "../support/program.hpp"
#include "../support/scan_records.hpp"

namespace {

using namespace shower;

// 109P/Swift-Tuttle, the Perseids' parent: in 2026 a maximum before
// perihelion (February) and one after it (August 12).
std::vector<std::string> perseids(std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"predict", "--q",    "0.95951616", "--e",          "0.96322576",
                                   "--peri",  "152.98217", "--node",  "139.38119",  "--incl",
                                   "113.45382", "--perihelion", "1992-12-11.99978", "--year", "2026"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

Prediction perseidsPrediction() {
  return predict(ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                                   {1992, 12, 11.99978}),
                 2026);
}

const std::string COMETS = std::string(SHOWER_SOURCE_DIR) + "/tests/cli/data/comets.txt";

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}


TEST(SiteOptions, RefusalsNameTheOption) {
  const struct {
    std::vector<std::string> args;
    std::string err;  // the start of standard error
  } cases[] = {
      {perseids({"--site", "91,0"}), "shower: --site: latitude 91 is out of range: accepted is -90 to 90 degrees"},
      {perseids({"--site", "1,2,-401"}), "shower: --site: height -401 is out of range: accepted is -400 to 9000 m"},
      {perseids({"--site", "1,abc"}), "shower: --site \"abc\": not a number"},
      {perseids({"--site", "1"}), "shower: --site \"1\": not LAT,LON or LAT,LON,HEIGHT"},
      {perseids({"--site", "1,2,3,4"}), "shower: --site \"1,2,3,4\": not LAT,LON or LAT,LON,HEIGHT"},
      {perseids({"--lat", "-90.5", "--lon", "0"}), "shower: --lat: latitude -90.5 is out of range"},
      {perseids({"--lat", "0", "--lon", "361"}), "shower: --lon: longitude 361 is out of range"},
      {perseids({"--lat", "0", "--lon", "10", "--height", "9001"}), "shower: --height: height 9001 is out of range"},
      {perseids({"--lat", "abc", "--lon", "0"}), "shower: --lat \"abc\": not a number"},
      {perseids({"--lat", "1"}), "shower: --lat and --lon are both needed for a site"},
      {perseids({"--height", "5"}), "shower: --lat and --lon are both needed for a site"},
      {perseids({"--site", "1,2", "--lat", "1"}), "shower: --site and --lat/--lon/--height: give the site one way"},
      {perseids({"--site", "1,2", "--darkness", "civil"}), "shower: --darkness: civil not in"},
      {perseids({"--darkness", "astronomical"}), "shower: --darkness is an option of a site"},
      {perseids({"--night"}), "shower: --night is an option of a site"},
      {{"scan", COMETS, "--year", "2026", "--lat", "95", "--lon", "0"}, "shower: --lat: latitude 95 is out of range"},
      {{"scan", COMETS, "--year", "2026", "--night"}, "shower: --night is an option of a site"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const support::ProgramRun r = support::runWith(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
}

// The site's fields of predict's CSV records, field by field, are the
// library's visibility() of the arc's best method, to the last bit (the
// numbers are written in the shortest form that reads back to the same
// double); the fields before them are the records without a site.
TEST(SiteOptions, RecordFieldsAreTheLibrarysVisibility) {
  const Prediction p = perseidsPrediction();
  const support::ProgramRun plain = support::runWith(perseids({"--format", "csv"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<std::string> plainLines = support::lines(plain.out);
  ASSERT_EQ(support::csvFields(plainLines[0]), support::recordFields());
  const struct {
    const char* what;
    std::vector<std::string> options;
    Site site;
    Darkness darkness;
    bool midnightSun;  // the August maximum has no dark period
  } cases[] = {
      {"Vienna", {"--site", "48.2,16.4,200"}, make_site(48.2, 16.4, 200), Darkness::Nautical, false},
      {"Vienna, astronomical", {"--lat", "48.2", "--lon", "16.4", "--height", "200", "--darkness", "astronomical"},
       make_site(48.2, 16.4, 200), Darkness::Astronomical, false},
      {"Sydney", {"--site", "-33.87,151.21"}, make_site(-33.87, 151.21), Darkness::Nautical, false},
      // Svalbard in August: the Sun stays above -12 degrees all night.
      {"Svalbard", {"--site", "78.2,15.6"}, make_site(78.2, 15.6), Darkness::Nautical, true},
      // The date line: -180 is 180.
      {"date line", {"--site", "-45,-180"}, make_site(-45, 180), Darkness::Nautical, false},
      {"equator", {"--lat", "0", "--lon", "-78.5", "--height", "2850"}, make_site(0, -78.5, 2850),
       Darkness::Nautical, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = perseids({"--format", "csv"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const support::ProgramRun r = support::runWith(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = support::lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> header = support::recordFields();
    for (const char* f : {"radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep",
                          "dark_start_utc", "dark_end_utc", "best_utc", "best_alt"}) {
      header.push_back(f);
    }
    EXPECT_EQ(support::csvFields(lines[0]), header);
    VisibilityOptions options;
    options.darkness = c.darkness;
    int row = 1;
    for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
      const ArcPrediction& a = p.arc(arc);
      ASSERT_TRUE(a.best.has_value());
      const Visibility v = visibility(c.site, *a[a.best->method].prediction, options);
      const std::vector<std::string> f = support::csvFields(lines[row]);
      const std::vector<std::string> before = support::csvFields(plainLines[row]);
      ASSERT_EQ(f.size(), before.size() + 10);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), f.begin()));
      const size_t k = before.size();
      const SkyAt& s = v.at_maximum;
      const double numbers[] = {s.radiant_altitude, s.radiant_azimuth, s.sun_altitude,
                                s.moon_altitude,    s.moon_illumination, s.moon_separation};
      for (int n = 0; n < 6; ++n) EXPECT_EQ(support::number(f[k + n]), numbers[n]) << header[k + n];
      const auto utc = [](const std::optional<double>& jd) { return jd ? format_utc_of_tt(*jd) : std::string(); };
      EXPECT_EQ(f[k + 6], utc(v.dark_start_jd));
      EXPECT_EQ(f[k + 7], utc(v.dark_end_jd));
      EXPECT_EQ(f[k + 8], utc(v.best_jd));
      EXPECT_EQ(support::number(f[k + 9]), v.best_altitude);
      if (arc == Arc::PostPerihelion && c.midnightSun) {
        EXPECT_EQ(v.kind, NightKind::MidnightSun);
        EXPECT_EQ(f[k + 6] + f[k + 7] + f[k + 8] + f[k + 9], "");
      } else {
        EXPECT_FALSE(f[k + 6].empty());
      }
      ++row;
    }
  }
}

// The same fields in scan's JSON Lines as in predict's CSV for the same
// orbit; the records of a scan without a site are unchanged by one.
TEST(SiteOptions, ScanRecordsWithAndWithoutASite) {
  const std::vector<std::string> site = {"--site", "-45,180", "--format", "jsonl"};
  std::vector<std::string> args = {"scan", COMETS, "--year", "2026"};
  const support::ProgramRun plain = support::runWith(with(args, {"--format", "jsonl"}));
  const support::ProgramRun seen = support::runWith(with(args, site));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(seen.status, 0) << seen.err;
  const std::vector<std::string> a = support::lines(plain.out), b = support::lines(seen.out);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  const char* const fields[] = {"radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep",
                                "dark_start_utc", "dark_end_utc", "best_utc", "best_alt"};
  for (size_t k = 0; k < a.size(); ++k) {
    const nlohmann::ordered_json x = nlohmann::ordered_json::parse(a[k]);
    nlohmann::ordered_json y = nlohmann::ordered_json::parse(b[k]);
    EXPECT_FALSE(x.contains("radiant_alt"));
    for (const char* f : fields) {
      ASSERT_TRUE(y.contains(f)) << f;
      y.erase(f);
    }
    EXPECT_EQ(x.dump(), y.dump());
  }
}

// predict's text says what the site sees, in words, after the prediction's
// text without a site; --night adds the night's table, the library's.
TEST(SiteOptions, TextInWordsAndTheNightsTable) {
  const support::ProgramRun plain = support::runWith(perseids());
  const support::ProgramRun vienna = support::runWith(perseids({"--site", "48.2,16.4,200"}));
  const support::ProgramRun svalbard = support::runWith(perseids({"--site", "78.2,15.6", "--darkness", "astronomical"}));
  for (const auto* r : {&plain, &vienna, &svalbard}) ASSERT_EQ(r->status, 0) << r->err;
  for (const auto* r : {&vienna, &svalbard}) EXPECT_EQ(r->out.rfind(plain.out, 0), 0u);
  const std::string v = vienna.out.substr(plain.out.size());
  const Prediction p = perseidsPrediction();
  const ArcPrediction& post = p.arc(Arc::PostPerihelion);
  const Visibility seen = visibility(make_site(48.2, 16.4, 200), *post[post.best->method].prediction);
  const std::string clock = format_utc_of_tt(seen.at_maximum.jd_tt).substr(11, 5);
  EXPECT_NE(v.find("Seen from latitude 48.2000, longitude 16.4000, height 200 m (nautical darkness):\n"),
            std::string::npos) << v;
  EXPECT_NE(v.find("Post-perihelion arc (method " + std::string(1, method_letter(post.best->method)) +
                   "): at the maximum, " + clock + " UTC (" + format_utc_of_tt(seen.at_maximum.jd_tt) + ")"),
            std::string::npos) << v;
  // The August maximum falls in the Austrian morning: daylight, the radiant
  // up in the north-west; the dark hours are the night before.
  EXPECT_NE(v.find("up in the north-west but it is daylight or twilight"), std::string::npos) << v;
  EXPECT_NE(v.find("the dark hours " + format_utc_of_tt(*seen.dark_start_jd).substr(11, 5) + "\u2013" +
                   format_utc_of_tt(*seen.dark_end_jd).substr(11, 5) + " UTC have the radiant from"),
            std::string::npos) << v;
  EXPECT_NE(svalbard.out.find("no dark period: the Sun stays above -18 degrees"), std::string::npos);

  const support::ProgramRun night = support::runWith(perseids({"--site", "48.2,16.4,200", "--night"}));
  ASSERT_EQ(night.status, 0) << night.err;
  VisibilityOptions table;
  table.night_table = true;
  const Visibility full = visibility(make_site(48.2, 16.4, 200), *post[post.best->method].prediction, table);
  ASSERT_FALSE(full.table.empty());
  const std::string t = night.out.substr(night.out.rfind("Post-perihelion arc"));
  std::vector<std::string> rows;
  for (const std::string& line : support::lines(t)) {
    if (line.rfind("  2026-", 0) == 0) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), full.table.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const NightStep& n = full.table[k];
    char expected[160];
    std::snprintf(expected, sizeof expected, "  %s  %9.1f %6.1f %8.1f %9.1f %8.0f%%",
                  format_utc_of_tt(n.jd_tt).c_str(), n.radiant_altitude, n.radiant_azimuth, n.sun_altitude,
                  n.moon_altitude, 100.0 * n.moon_illumination);
    EXPECT_EQ(rows[k], expected);
    if (k > 0) {
      EXPECT_NEAR((n.jd_tt - full.table[k - 1].jd_tt) * 1440.0, 10.0, 1e-6);
    }
  }
  // Whole 10 minutes of UTC.
  EXPECT_EQ(format_utc_of_tt(full.table[0].jd_tt).substr(15, 4), "0:00");
}

}  // namespace
