// predict --match and scan --match: the line of the text, the match fields of
// the records (the same values as the library's matching), --only-unknown,
// --showers FILE and the usage errors of the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/program.hpp"
#include "../support/scan_records.hpp"
#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "shower/showers.hpp"

namespace {

using support::runWith;

const std::vector<std::string> swiftTuttle = {"--q",    "0.95951616", "--e",    "0.96322576",       "--peri",
                                              "152.98217", "--node", "139.38119", "--incl", "113.45382",
                                              "--perihelion", "1992-12-11.99978", "--year", "2026"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Match, PredictTextSaysWhichKnownShowerEachArcLooksLike) {
  const support::ProgramRun plain = runWith(with({"predict"}, swiftTuttle));
  const support::ProgramRun r = runWith(with({"predict", "--match"}, swiftTuttle));
  ASSERT_EQ(r.status, 0) << r.err;
  // The arc before perihelion (best method B, D = 0.753) matches nothing; the
  // one after it is the Perseids.
  EXPECT_NE(r.out.find("  Best method: B, perihelion distance and eccentricity (D = 0.753)\n"
                       "  Known shower: none of the list matches (a candidate for a new shower)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Known shower: looks like 7/PER, the Perseids (established): D_SH 0.04, radiant 1.4\u00b0 "
                       "away (solution 1; solar longitude 0.8\u00b0 and Vg 0.03 km/s apart)\n"),
            std::string::npos)
      << r.out;
  // Apart from these two lines the text is the text without --match.
  std::string without;
  for (const std::string& l : lines(r.out)) {
    if (l.rfind("  Known shower:", 0) != 0) without += l + "\n";
  }
  EXPECT_EQ(without, plain.out);

  const support::ProgramRun three = runWith(with({"predict", "--match", "--matches", "3"}, swiftTuttle));
  ASSERT_EQ(three.status, 0) << three.err;
  int then = 0;
  for (const std::string& l : lines(three.out)) then += l.rfind("                then like 7/PER", 0) == 0 ? 1 : 0;
  EXPECT_EQ(then, 2);
}

// The match fields of scan's records are the library's best match of each
// record's prediction, after every other field.
TEST(Match, ScanRecordsCarryTheBestMatch) {
  const support::ProgramRun r =
      runWith({"scan", SHOWER_DATA_DIR "/ELEMENTS.COMET", "--year", "2026", "--max-d", "0.05", "--max-dist", "0.01",
               "--match", "--format", "jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const shower::Catalogue comets = shower::read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  shower::ScanOptions o;
  o.first_year = o.last_year = 2026;
  o.max_d = 0.05;
  o.max_dist = 0.01;
  o.showers = std::shared_ptr<const shower::ShowerList>(&shower::builtin_shower_list(), [](const auto*) {});
  // The objects the scan kept (computing only these keeps the test short).
  std::string expected;
  for (const shower::CatalogueEntry& e : comets.entries) {
    if (r.out.find("{\"name\":\"" + e.name + "\"") == std::string::npos) continue;
    for (const shower::ScanRecord& rec : shower::scan_records(e.name, shower::predict(e.orbit, 2026), o)) {
      expected += shower::format_record(rec, shower::RecordFormat::JsonLines);
    }
  }
  EXPECT_EQ(r.out, expected);
  bool perseids = false, leonids = false;
  for (const std::string& l : lines(r.out)) {
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(l);
    // The match fields come last, after status and the epoch.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    ASSERT_GE(keys.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(keys.end() - 9, keys.end()),
              (std::vector<std::string>{"status", "epoch_jd", "max_utc", "iau_no", "iau_code", "iau_name",
                                        "iau_status", "match_dsh", "match_sep"}));
    if (j["name"] == "109P/Swift-Tuttle") {
      perseids = true;
      EXPECT_EQ(j["iau_no"], 7);
      EXPECT_EQ(j["iau_code"], "PER");
      EXPECT_EQ(j["iau_status"], "established");
      EXPECT_LT(j["match_dsh"].get<double>(), 0.1);
    }
    if (j["name"] == "55P/Tempel-Tuttle") {
      leonids = true;
      EXPECT_EQ(j["iau_code"], "LEO");
    }
  }
  EXPECT_TRUE(perseids);
  EXPECT_TRUE(leonids);

  // The CSV: the match fields at the end of the header and of each record.
  const support::ProgramRun csv = runWith({"scan", SHOWER_DATA_DIR "/ELEMENTS.COMET", "--year", "2026", "--max-d",
                                           "0.05", "--max-dist", "0.01", "--match"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> rows = lines(csv.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,node,incl,"
                     "min_dist,dist,dt,status,epoch_jd,max_utc,iau_no,iau_code,iau_name,iau_status,match_dsh,"
                     "match_sep");
  bool found = false;
  for (const std::string& row : rows) {
    if (row.rfind("109P/Swift-Tuttle,", 0) == 0) {
      found = true;
      // status, the comet list's epoch (MJD 50000), the maximum in UTC, then
      // the match.
      const std::vector<std::string> f = support::csvFields(row);
      ASSERT_EQ(f.size(), 29u) << row;
      EXPECT_EQ(std::vector<std::string>(f.begin() + 20, f.begin() + 27),
                (std::vector<std::string>{"ok", "2450000.5", f[22], "7", "PER", "Perseids", "established"}));
      EXPECT_EQ(f[22].rfind("2026-", 0), 0u) << row;
      EXPECT_EQ(f[27].rfind("0.0", 0), 0u) << row;
    }
  }
  EXPECT_TRUE(found);
}

// --only-unknown keeps the records whose prediction matches nothing: exactly
// those of the whole output with empty match fields and a prediction.
TEST(Match, OnlyUnknownKeepsTheCandidatesForNewShowers) {
  const std::vector<std::string> args = {"scan",     SHOWER_DATA_DIR "/ELEMENTS.COMET", "--year", "2026", "--max-d",
                                         "0.05",     "--max-dist", "0.01", "--match"};
  const support::ProgramRun all = runWith(args);
  const support::ProgramRun unknown = runWith(with(args, {"--only-unknown"}));
  ASSERT_EQ(unknown.status, 0) << unknown.err;
  std::string expected;
  for (const std::string& row : lines(all.out)) {
    // A record with a prediction (status ok) and six empty match fields.
    const std::vector<std::string> f = support::csvFields(row);
    const bool unmatched =
        f.size() == 29u && f[20] == "ok" && std::all_of(f.begin() + 23, f.end(), [](const std::string& x) {
          return x.empty();
        });
    if (row.rfind("name,", 0) == 0 || unmatched) expected += row + "\n";
  }
  EXPECT_EQ(unknown.out, expected);
  EXPECT_GT(lines(unknown.out).size(), 2u);
  EXPECT_LT(lines(unknown.out).size(), lines(all.out).size());
}

// A list of one's own: its bad lines reported on standard error with their
// number, its solutions matched.
TEST(Match, ShowersFromAFile) {
  const std::string path = std::string(P_tmpdir) + "/shower_match_list.csv";
  std::ofstream(path) << "1|999|0|XXX|Test shower| annual |0|140|48.2|58.1|||59.1||0.95|0.96|151|139.5|113|||||||ref\n"
                         "2|998|0|YYY|Bad line| annual |0|1x0\n";
  const support::ProgramRun r =
      runWith(with({"predict", "--match", "--showers", path, "--format", "csv"}, swiftTuttle));
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, path + ":2: skipped: 8 fields, 26 expected (separated by '|')\n");
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u);
  // status, an empty epoch (none given), the maximum in UTC, then the match
  // fields.
  const std::vector<std::string> matched = support::csvFields(rows[2]), unmatched = support::csvFields(rows[1]);
  ASSERT_EQ(matched.size(), 29u);
  ASSERT_EQ(unmatched.size(), 29u);
  EXPECT_EQ(std::vector<std::string>(matched.begin() + 20, matched.begin() + 27),
            (std::vector<std::string>{"ok", "", matched[22], "999", "XXX", "Test shower", "working list"}));
  EXPECT_FALSE(matched[22].empty());
  EXPECT_EQ(unmatched[20], "ok");
  EXPECT_EQ(std::vector<std::string>(unmatched.begin() + 23, unmatched.end()), std::vector<std::string>(6));
}

// A list from which no solution is read would make every prediction a
// candidate for a new shower: it is a usage error, after the lines skipped.
TEST(Match, ShowersFileWithNoSolutionRefused) {
  const std::string path = std::string(P_tmpdir) + "/shower_match_empty.csv";
  // A line as the quoted form of a download writes it: every field in quotes.
  std::string quoted = "\"00004\"";
  for (int k = 1; k < 26; ++k) quoted += "|\"1\"";
  struct Case {
    const char* what;
    std::string text, skipped;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"comments and blanks only", ":IAU Meteor Data Center\n\n:LP|IAUNo\n", ""},
      {"every line bad", "1|2|3\n", path + ":1: skipped: 3 fields, 26 expected (separated by '|')\n"},
      {"the quoted form", quoted + "\n", path + ":1: skipped: LP \"\"00004\"\" is not a whole number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary) << c.text;
    const support::ProgramRun r = runWith(with({"predict", "--match", "--showers", path}, swiftTuttle));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.skipped + "shower: --showers: no solution read from " + path +
                         " (read is the list's form of 26 fields separated by '|', one solution a line)\n");
  }
  std::remove(path.c_str());
}

TEST(Match, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string comets = SHOWER_DATA_DIR "/ELEMENTS.COMET";
  const Case cases[] = {
      {{"scan", comets, "--year", "2026", "--only-unknown"}, "shower: --only-unknown is an option of --match\n"},
      {{"scan", comets, "--year", "2026", "--max-dsh", "0.1"}, "shower: --max-dsh is an option of --match\n"},
      {{"scan", comets, "--year", "2026", "--showers", "x"}, "shower: --showers is an option of --match\n"},
      {{"scan", comets, "--year", "2026", "--match", "--max-sep", "-1"},
       "shower: --max-sep \"-1\": a number of at least 0 is needed\n"},
      {{"scan", comets, "--year", "2026", "--match", "--max-dvg", "nan"}, ""},
      {{"scan", comets, "--year", "2026", "--match", "--showers", "/nonexistent/list.csv"},
       "shower: cannot open /nonexistent/list.csv: No such file or directory\n"},
      {with(with({"predict"}, swiftTuttle), {"--match", "--matches", "0"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const support::ProgramRun r = runWith(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (!c.message.empty()) {
      EXPECT_EQ(r.err, c.message);
    }
  }
}

}  // namespace
