// The program's command line, run as a user runs it: golden CSV, JSON Lines,
// JSON and text for a few comets; the same bytes for any number of threads;
// usage errors with the option named and status 2; the exit statuses of
// scans with lines that cannot be read; standard input; a failed write to
// standard output.
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/program.hpp"
#include "../support/scan_records.hpp"
#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "shower/version.hpp"

namespace {

using support::ProgramRun;
using support::runWith;

const std::string DATA = std::string(SHOWER_SOURCE_DIR) + "/tests/cli/data/";
const std::string FEW = DATA + "comets.txt";  // ten comets of the list and a parabola of q = 5 AU
const std::string COMETS = std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET";

const std::vector<std::string> PERSEIDS = {"--q",    "0.95951616", "--e",    "0.96322576", "--peri",
                                           "152.98217", "--node", "139.38119", "--incl", "113.45382",
                                           "--perihelion", "1992-12-11.99978", "--year", "2026"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

const std::string SUMMARY_FEW =
    "shower scan: 11 objects read, 10 computed for 2026, 1 skipped (1 outside the ranges, 0 unreadable); 3 "
    "methods stopped by a failed consistency check; 1 object far from its elements' epoch (perturbations since "
    "then not taken into account)\n";

TEST(Scan, GoldenCsvAndJsonLines) {
  const ProgramRun csv = runWith({"scan", FEW, "--year", "2026"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, support::slurp(DATA + "comets_2026.csv"));
  // The problem with its file, line and reason, and the closing line; no
  // progress bar where standard error is not a terminal.
  EXPECT_EQ(csv.err, FEW + ":8: skipped: perihelion distance 11.78353505 is out of range: accepted is greater "
                           "than 1e-08 and less than 10 AU\n" + SUMMARY_FEW);

  const ProgramRun all = runWith({"scan", FEW, "--year", "2026", "--all-methods"});
  const ProgramRun jsonl = runWith({"scan", FEW, "--year", "2026", "--all-methods", "--format", "jsonl"});
  EXPECT_EQ(jsonl.status, 0);
  EXPECT_EQ(jsonl.out, support::slurp(DATA + "comets_2026_all.jsonl"));
  EXPECT_EQ(jsonl.err, csv.err);
  // Each JSON line parsed back holds the values of the CSV record, bit for bit.
  const std::vector<std::string> c = support::lines(all.out), j = support::lines(jsonl.out);
  ASSERT_EQ(c.size(), 1 + 10 * 12u);
  ASSERT_EQ(j.size(), 10 * 12u);
  EXPECT_EQ(c[0] + "\n", "name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,"
                         "node,incl,min_dist,dist,dt,status,epoch_jd,max_utc\n");
  int numbers = 0, nulls = 0;
  for (size_t k = 0; k < j.size(); ++k) {
    SCOPED_TRACE(j[k]);
    const std::vector<std::string> f = support::csvFields(c[k + 1]);
    const nlohmann::ordered_json o = nlohmann::ordered_json::parse(j[k]);
    ASSERT_EQ(o.size(), f.size());
    size_t n = 0;
    for (const auto& item : o.items()) {
      EXPECT_EQ(item.key(), support::recordFields()[n]);
      const nlohmann::ordered_json& v = item.value();
      const std::string& field = f[n++];
      if (v.is_null()) {
        ++nulls;
        EXPECT_EQ(field, "") << item.key();  // absent, or not a finite number
      } else if (v.is_string()) {
        EXPECT_EQ(v.get<std::string>(), field);
      } else {
        ++numbers;
        EXPECT_EQ(bits(v.get<double>()), bits(*support::number(field))) << item.key();
      }
    }
  }
  EXPECT_GT(numbers, 1000);
  EXPECT_GT(nulls, 100);
}

// A sample of the list over two years, every method: the same bytes on one
// thread, on eight, and on all cores.
TEST(Scan, SameBytesForAnyNumberOfThreads) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  const int every = 40;
#else
  const int every = 5;
#endif
  std::ifstream in(COMETS);
  std::string line, sample;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2 || n % every == 0) sample += line + "\n";
  }
  const std::string path = std::string(P_tmpdir) + "/shower_jobs_sample_" + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << sample;
  const std::vector<std::string> args = {"scan", path, "--year", "2026", "--to", "2027", "--all-methods"};
  const ProgramRun one = runWith(with(args, {"--jobs", "1"}));
  const ProgramRun eight = runWith(with(args, {"--jobs", "8"}));
  const ProgramRun cores = runWith(args);
  std::remove(path.c_str());
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_GT(one.out.size(), 100000u);
  EXPECT_TRUE(one.out == eight.out) << "--jobs 1 and --jobs 8 differ";
  EXPECT_TRUE(one.out == cores.out) << "--jobs 1 and all cores differ";
  EXPECT_EQ(one.err, eight.err);
  EXPECT_EQ(one.err, cores.err);
}

TEST(Scan, LinesThatCannotBeReadAndStandardInput) {
  std::ifstream in(FEW);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line 4 (2P/Encke) loses its eccentricity.
  const size_t at = text.rfind('\n', text.find("2P/Encke")) + 1;
  text.replace(at + 64, 10, "    0.8x83");
  const ProgramRun r = runWith({"scan", "-", "--year", "2026"}, text);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> expected = support::lines(support::slurp(DATA + "comets_2026.csv"));
  std::string others;
  for (const std::string& l : expected) {
    if (l.rfind("2P/Encke,", 0) != 0) others += l + "\n";
  }
  EXPECT_EQ(r.out, others);
  EXPECT_EQ(r.err, "stdin:4: cannot be read: e in columns 65-74 \"0.8x83\" is not a number\n"
                   "stdin:8: skipped: perihelion distance 11.78353505 is out of range: accepted is greater than "
                   "1e-08 and less than 10 AU\n"
                   "shower scan: 11 objects read, 9 computed for 2026, 2 skipped (1 outside the ranges, 1 "
                   "unreadable); 3 methods stopped by a failed consistency check; 1 object far from its "
                   "elements' epoch (perturbations since then not taken into account)\n");

  // Two files, the second of no known format: the first is still written.
  const ProgramRun two = runWith({"scan", FEW, "-", "--year", "2026", "--max-d", "0.1"}, "no catalogue\n");
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(support::lines(two.out).size(), 1 + 6u) << two.out;
  EXPECT_NE(two.err.find("stdin:1: cannot be read: not a catalogue of a known format"), std::string::npos) << two.err;

  // A directory is not a catalogue that happens to be empty.
  const ProgramRun dir = runWith({"scan", std::string(SHOWER_SOURCE_DIR) + "/tests", "--year", "2026"}, "");
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(dir.out, "");
  EXPECT_NE(dir.err.find("Is a directory"), std::string::npos) << dir.err;
}

TEST(Predict, GoldenTextAndJson) {
  const ProgramRun text = runWith(with({"predict"}, PERSEIDS));
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, support::slurp(DATA + "perseids_2026.txt"));
  // The orbit as understood comes first; every method is named in words.
  EXPECT_EQ(text.out.rfind("Orbit of the parent body", 0), 0u);
  for (const char* name : {"perihelion distance and eccentricity", "plane turned about the line of apsides",
                           "orbit through the Earth at the nearest approach"}) {
    EXPECT_NE(text.out.find(name), std::string::npos) << name;
  }

  // The perihelion passage as a date and time of ISO 8601: 23:59:40.992 TT
  // is day 11.99978, and the same bytes.
  std::vector<std::string> iso = with({"predict"}, PERSEIDS);
  *(std::find(iso.begin(), iso.end(), "--perihelion") + 1) = "1992-12-11T23:59:40.992";
  const ProgramRun isoText = runWith(iso);
  EXPECT_EQ(isoText.status, 0) << isoText.err;
  EXPECT_EQ(isoText.out, text.out);

  const ProgramRun json = runWith(with({"predict", "--format", "json"}, PERSEIDS));
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, support::slurp(DATA + "perseids_2026.json"));
  const nlohmann::json o = nlohmann::json::parse(json.out);
  EXPECT_EQ(o["orbit"]["q"].get<double>(), 0.95951616);
  EXPECT_EQ(o["orbit"]["perihelion_date"], "1992-12-11.99978");
  ASSERT_EQ(o["years"].size(), 1u);
  const nlohmann::json& y = o["years"][0];
  EXPECT_EQ(y["year"], 2026);
  EXPECT_TRUE(y["pre"]["approach"].is_null());
  EXPECT_EQ(y["pre"]["best"]["method"], "B");
  EXPECT_EQ(y["post"]["best"]["method"], "P");
  EXPECT_EQ(y["post"]["methods"].size(), 6u);

  // Its values are those of the CSV records of every method, bit for bit.
  const ProgramRun csv = runWith(with({"predict", "--format", "csv", "--all-methods"}, PERSEIDS));
  const std::vector<std::string> rows = support::lines(csv.out);
  ASSERT_EQ(rows.size(), 13u);
  for (size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string> f = support::csvFields(rows[k]);
    const nlohmann::json& m = y[f[2]]["methods"][(k - 1) % 6];
    EXPECT_EQ(m["method"], f[3]);
    EXPECT_EQ(m["status"], f[20]);
    for (const char* key : {"d", "alpha", "delta", "vg", "vh", "solar_longitude", "max_jd", "q", "e", "peri",
                            "node", "incl"}) {
      const size_t field = static_cast<size_t>(
          std::find(support::recordFields().begin(), support::recordFields().end(), key) -
          support::recordFields().begin());
      if (f[field].empty()) {
        EXPECT_TRUE(m[key].is_null());
      } else {
        EXPECT_EQ(bits(m[key].get<double>()), bits(*support::number(f[field]))) << key;
      }
    }
    EXPECT_EQ(m["max_date"].is_null() ? "" : m["max_date"].get<std::string>(), f[11]);
    const nlohmann::json& a = y[f[2]]["approach"];
    EXPECT_EQ(a.is_null(), f[17].empty());
    if (!a.is_null()) {
      EXPECT_EQ(bits(a["min_dist"].get<double>()), bits(*support::number(f[17])));
    }
  }
}

// predict's CSV is scan's: the orbit given as options, as a Julian date, or
// read from a CSV catalogue gives the same records; a range of years.
TEST(Predict, CsvIsTheRecordsOfScan) {
  const ProgramRun predicted = runWith(with({"predict", "--format", "csv", "--name", "Swift-Tuttle, 109P",
                                             "--to", "2027"},
                                            PERSEIDS));
  EXPECT_EQ(predicted.status, 0) << predicted.err;
  const ProgramRun scanned = runWith({"scan", "-", "--year", "2026", "--to", "2027"},
                                     "name,q,e,peri,node,incl,peri_year,peri_month,peri_day\n"
                                     "\"Swift-Tuttle, 109P\",0.95951616,0.96322576,152.98217,139.38119,113.45382,"
                                     "1992,12,11.99978\n");
  EXPECT_EQ(scanned.status, 0);
  EXPECT_EQ(predicted.out, scanned.out);
  EXPECT_EQ(support::lines(predicted.out).size(), 5u);

  // --tp: the Julian date of the same perihelion passage.
  const ProgramRun jd = runWith({"predict", "--q", "0.95951616", "--e", "0.96322576", "--peri", "152.98217",
                                 "--node", "139.38119", "--incl", "113.45382", "--tp", "2448968.49978", "--year",
                                 "-44", "--format", "json"});
  EXPECT_EQ(jd.status, 0) << jd.err;
  const nlohmann::json o = nlohmann::json::parse(jd.out);
  EXPECT_EQ(o["orbit"]["tp"].get<double>(), 2448968.49978);
  EXPECT_EQ(o["years"][0]["year"], -44);
}

TEST(CommandLine, HelpVersionAndServe) {
  const ProgramRun help = runWith({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* s : {"predict", "scan", "serve", "--version", "dialogue"}) {
    EXPECT_NE(help.out.find(s), std::string::npos) << s;
  }
  const ProgramRun version = runWith({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("shower ") + SHOWER_VERSION + "\n");
  for (const char* sub : {"predict", "scan", "serve"}) {
    const ProgramRun h = runWith({sub, "--help"});
    EXPECT_EQ(h.status, 0) << sub;
    EXPECT_NE(h.out.find(sub), std::string::npos);
  }
  EXPECT_NE(runWith({"predict", "--help"}).out.find("--perihelion"), std::string::npos);
  EXPECT_NE(runWith({"scan", "--help"}).out.find("--max-dist"), std::string::npos);
  EXPECT_NE(runWith({"serve", "--help"}).out.find("web page"), std::string::npos);
}

// Usage errors: standard error names the option (and the value and its
// range where one was given), nothing is written to standard output, and
// the status is 2.
TEST(CommandLine, UsageErrors) {
  const auto predict = [](const std::string& option, const std::string& value) {
    std::vector<std::string> a = {"predict"};
    for (size_t k = 0; k < PERSEIDS.size(); k += 2) {
      if (PERSEIDS[k] != option) {
        a.push_back(PERSEIDS[k]);
        a.push_back(PERSEIDS[k + 1]);
      }
    }
    if (!value.empty()) {
      a.push_back(option);
      a.push_back(value);
    }
    return a;
  };
  // The same with the option given whatever its value, an empty one too.
  const auto given = [&](const std::string& option, const std::string& value, std::vector<std::string> more = {}) {
    std::vector<std::string> a = predict(option, "");
    a.push_back(option);
    a.push_back(value);
    return with(a, more);
  };
  const struct {
    std::vector<std::string> args;
    std::string message;  // what standard error says
  } cases[] = {
      {{"bogus"}, "bogus"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"predict", "--q"}, "--q"},
      {predict("--q", ""), "--q is required"},
      {predict("--q", "abc"), "--q \"abc\": not a number"},
      {predict("--q", "12"),
       "--q: perihelion distance 12 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {predict("--q", "1e-8"),
       "--q: perihelion distance 1e-08 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {predict("--e", "10"), "--e: eccentricity 10 is out of range: accepted is from 0 to less than 10"},
      {predict("--peri", "360"),
       "--peri: argument of perihelion 360 is out of range: accepted is from 0 to less than 360 degrees"},
      {predict("--node", "-1"),
       "--node: longitude of the ascending node -1 is out of range: accepted is from 0 to less than 360 degrees"},
      {predict("--incl", "180"), "--incl: inclination 180 is out of range: accepted is from 0 to less than 180 degrees"},
      {predict("--perihelion", "1992-13-11"),
       "--perihelion: month of perihelion passage 13 is out of range: accepted is a whole number from 1 to 12"},
      {predict("--perihelion", "1992-12-32"),
       "--perihelion: day of perihelion passage 32 is out of range: accepted is from 0 to less than 32 days"},
      {predict("--perihelion", "12/11/1992"), "--perihelion \"12/11/1992\": not a date YYYY-MM-DD.ddddd"},
      {predict("--perihelion", ""), "give the perihelion passage as --perihelion"},
      {with(predict("--perihelion", "1992-12-11"), {"--tp", "2448968.5"}), "--perihelion excludes --tp"},
      {with(predict("--perihelion", ""), {"--tp", "1e10"}), "--tp: Julian date of perihelion passage 1e+10 is out of range"},
      {predict("--year", "10000"),
       "--year: year of investigation 10000 is out of range: accepted is a whole number from -9999 to 9999"},
      {predict("--year", "2026.5"), "--year \"2026.5\": not a whole number"},
      {with(predict("--year", "2026"), {"--to", "2020"}), "--to 2020 is before --year 2026"},
      {with(predict("--year", "2026"), {"--format", "xml"}), "--format"},
      // An empty value is a value that cannot be read, never an option left
      // out (regression: --to "" and --perihelion "" were taken as absent).
      {given("--q", ""), "--q \"\": not a number (perihelion distance"},
      {given("--year", ""), "--year \"\": not a whole number"},
      {given("--to", ""), "--to \"\": not a whole number"},
      {given("--perihelion", ""), "--perihelion \"\": not a date"},
      {with(predict("--perihelion", ""), {"--tp", ""}), "--tp \"\": not a number (Julian date"},
      {given("--name", "", {"--format", "csv"}), "--name \"\": the name is empty"},
      // The options of the CSV records with another format (regression:
      // ignored without a word).
      {with(predict("--year", "2026"), {"--all-methods"}), "--all-methods is an option of --format csv"},
      {with(predict("--year", "2026"), {"--all-methods", "--format", "json"}), "--all-methods is an option of --format csv"},
      {given("--name", "109P"), "--name is an option of --format csv"},
      {given("--name", "109P", {"--format", "json"}), "--name is an option of --format csv"},
      // A mistyped option is named, not the required one it leaves out
      // (regression: "-q 0.14" was reported as "--q is required").
      {with(predict("--q", ""), {"-q", "0.14"}),
       "shower: unknown option -q (the options are written with two dashes: --q)\n"},
      {with(predict("--year", "2026"), {"-x"}), "shower: unknown option -x\n"},
      {{"predict", "-year", "2026"}, "unknown option -year (the options are written with two dashes: --year)"},
      // A year far out of its range in all its digits (regression: -1e+05).
      {given("--year", "-100000"), "--year: year of investigation -100000 is out of range"},
      {given("--perihelion", "2000-01-+5"), "--perihelion \"2000-01-+5\": not a date"},
      {given("--perihelion", "2017-12-31T23:59:60Z"), "--perihelion: second 60 of the perihelion passage is out of range"},
      {{"scan", "--year", "2026"}, "files"},
      {{"scan", FEW}, "--year is required"},
      {{"scan", FEW + ".missing", "--year", "2026"}, "cannot open " + FEW + ".missing: No such file or directory"},
      {{"scan", FEW, "--year", "2026", "--jobs", "0"}, "--jobs \"0\": accepted is a whole number from 1 to 1024"},
      {{"scan", FEW, "--year", "2026", "--jobs", "1025"}, "--jobs \"1025\": accepted is a whole number from 1 to 1024"},
      {{"scan", FEW, "--year", "2026", "--max-d", "small"}, "--max-d \"small\": not a number"},
      // An empty value is not an option left out (regression: the scan ran
      // without it).
      {{"scan", FEW, "--year", "2026", "--max-d", ""}, "--max-d \"\": not a number"},
      {{"scan", FEW, "--year", "2026", "--max-dist", ""}, "--max-dist \"\": not a number"},
      {{"scan", FEW, "--year", "2026", "--jobs", ""}, "--jobs \"\": not a whole number"},
      {{"scan", FEW, "--year", "2026", "--to", ""}, "--to \"\": not a whole number"},
      // D and distances are at least 0: a negative limit, -0 included, would
      // keep nothing (regression: accepted, and the output empty).
      {{"scan", FEW, "--year", "2026", "--max-d", "-1"}, "--max-d \"-1\": accepted is a number of at least 0"},
      {{"scan", FEW, "--year", "2026", "--max-d", "-0"}, "--max-d \"-0\": accepted is a number of at least 0"},
      {{"scan", FEW, "--year", "2026", "--max-dist", "-0"}, "--max-dist \"-0\": accepted is a number of at least 0"},
      {{"scan", FEW, "--year", "2026", "--max-dist", "-1e-300"},
       "--max-dist \"-1e-300\": accepted is a number of at least 0"},
      {{"scan", FEW, "--year", "2026", "--max-dist", "nan"}, "--max-dist \"nan\": not a number"},
      // scan has no name of its own: every object has its own.
      {{"scan", FEW, "--year", "2026", "--name", "x"}, "--name"},
      {{"scan", FEW, "--year", "2026", "--format", "csv2"}, "--format"},
      {{"scan", "-", "-", "--year", "2026"}, "standard input (-) is named more than once"},
#ifdef SHOWER_WITH_SERVER
      {{"serve", "--port", "70000"}, "--port"},
      // Each waiting place holds threads, and a deadline must stay a time
      // of the clock: values that would exhaust the one or overflow the
      // other are refused.
      {{"serve", "--queue", "100000"}, "--queue"},
      {{"serve", "--time-limit", "1e10"}, "--time-limit"},
#else
      {{"serve"}, "built without the web server"},
#endif
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("shower" + line);
    const ProgramRun r = runWith(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// The values at the ends of scan's ranges are accepted: as many threads as a
// scan runs at most, and limits of 0 (which keep what is at 0 exactly).
TEST(Scan, OptionsAtTheEndsOfTheirRanges) {
  const std::string expected = support::slurp(DATA + "comets_2026.csv");
  const std::string header = support::lines(expected)[0] + "\n";
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--jobs", "1024"}, expected},
      {{"--jobs", "1"}, expected},
      {{"--max-d", "0"}, header},
      {{"--max-dist", "0"}, header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    const ProgramRun r = runWith(with({"scan", FEW, "--year", "2026"}, c.options));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// A write to standard output that fails (a full disk, a closed descriptor)
// ends the program with a message on standard error and status 1.
TEST(CommandLine, FailedWritesToStandardOutput) {
  for (const char* to : {"> /dev/full", ">&-"}) {
    SCOPED_TRACE(to);
    for (const std::vector<std::string>& args :
         {with({"predict"}, PERSEIDS), std::vector<std::string>{"scan", FEW, "--year", "2026"}}) {
      const ProgramRun r = runWith(args, "", to);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("shower: the output could not be written"), std::string::npos) << r.err;
    }
    // Help and version are data on standard output too (regression: they
    // ended with status 0).
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"predict", "--help"}}) {
      const ProgramRun r = runWith(args, "", to);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_NE(r.err.find("shower: the output could not be written"), std::string::npos) << r.err;
    }
    // The dialogue too.
    const ProgramRun d = runWith({}, support::slurp(std::string(SHOWER_SOURCE_DIR) + "/examples/PER.txt"), to);
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("shower: the output could not be written"), std::string::npos) << d.err;
  }
}

// The program's peak resident memory [KiB] for a scan, its output discarded.
long peakMemory(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(SHOWER_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SHOWER_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// Memory does not grow with the catalogue: the comet list repeated to 8,000
// lines takes no more than one tenth of it (an optimized build without the
// sanitizers, whose own memory would hide the program's).
TEST(Scan, MemoryDoesNotGrowWithTheCatalogue) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  GTEST_SKIP() << "memory is measured in optimized builds without the sanitizers";
#endif
  std::ifstream in(COMETS);
  std::string header, line;
  std::getline(in, header);
  std::getline(in, line);
  header += "\n" + line + "\n";
  std::vector<std::string> comets;
  while (std::getline(in, line)) comets.push_back(line);
  const auto write = [&](size_t lines) {
    const std::string path = std::string(P_tmpdir) + "/shower_memory_" + std::to_string(getpid()) + "_" +
                             std::to_string(lines) + ".txt";
    std::ofstream out(path);
    out << header;
    for (size_t k = 0; k < lines; ++k) out << comets[k % comets.size()] << "\n";
    return path;
  };
  const std::string small = write(800), large = write(8000);
  for (const char* jobs : {"2", "12"}) {
    SCOPED_TRACE(jobs);
    const std::vector<std::string> common = {"--year", "2026", "--all-methods", "--format", "jsonl", "--jobs", jobs};
    std::vector<std::string> a = {"scan", small}, b = {"scan", large};
    a.insert(a.end(), common.begin(), common.end());
    b.insert(b.end(), common.begin(), common.end());
    const long smallPeak = peakMemory(a), largePeak = peakMemory(b);
    ASSERT_GT(smallPeak, 0);
    ASSERT_GT(largePeak, 0);
    EXPECT_LT(largePeak, smallPeak + 2048) << smallPeak << " KiB for 800 lines, " << largePeak << " KiB for 8,000";
    EXPECT_LT(largePeak, 64 * 1024);
  }
  std::remove(small.c_str());
  std::remove(large.c_str());
}

// Runs a scan of file for 2026 with standard error on a terminal; returns
// what the terminal showed, and the exit status and standard output.
std::string scanOnATerminal(const std::string& file, int& exitStatus, std::string& output) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const std::string out = std::string(P_tmpdir) + "/shower_progress_" + std::to_string(getpid()) + ".csv";
  const pid_t pid = fork();
  if (pid == 0) {
    const int tty = open(slave.c_str(), O_RDWR);
    const int f = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(tty, STDERR_FILENO);
    dup2(f, STDOUT_FILENO);
    execl(SHOWER_PROGRAM, SHOWER_PROGRAM, "scan", file.c_str(), "--year", "2026", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string err;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the terminal closes with the program
    err.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output = support::slurp(out);
  std::remove(out.c_str());
  return err;
}

// With standard error on a terminal, the progress bar is drawn there (and
// cleared before the closing line); standard output is the same.
TEST(Scan, ProgressBarOnATerminal) {
  int status = -1;
  std::string output;
  const std::string err = scanOnATerminal(FEW, status, output);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, support::slurp(DATA + "comets_2026.csv"));
  EXPECT_NE(err.find("\r\033[K[###"), std::string::npos) << err;
  EXPECT_NE(err.find("/10 objects"), std::string::npos) << err;
  const std::string summary = "\r\033[K" + SUMMARY_FEW;
  ASSERT_GE(err.size(), summary.size() + 1);
  // The terminal turns each line end into CR LF.
  std::string tail = err.substr(err.rfind("\r\033[K"));
  if (tail.size() >= 2 && tail.substr(tail.size() - 2) == "\r\n") tail.replace(tail.size() - 2, 2, "\n");
  EXPECT_EQ(tail, summary);
}

// A catalogue from a pipe can be read once only: counting its objects for
// the progress bar would leave nothing to scan (regression: the whole scan
// was lost, with status 0).
TEST(Scan, CatalogueFromAPipeWithATerminalIsScannedWhole) {
  const std::string fifo = std::string(P_tmpdir) + "/shower_fifo_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = support::slurp(FEW);
  const pid_t writer = fork();
  if (writer == 0) {
    const int f = open(fifo.c_str(), O_WRONLY);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(f, text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    close(f);
    _exit(0);
  }
  int status = -1;
  std::string output;
  const std::string err = scanOnATerminal(fifo, status, output);
  waitpid(writer, nullptr, 0);
  std::remove(fifo.c_str());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, support::slurp(DATA + "comets_2026.csv"));
  EXPECT_NE(err.find("11 objects read, 10 computed"), std::string::npos) << err;
}

// The program started with its standard output on a pipe read here, and
// its standard error on another pipe or, with terminal, on a terminal.
// addressSpace: a limit of the program's address space [bytes], 0: none.
struct Spawned {
  pid_t pid = -1;
  int out = -1, err = -1;
  std::string stdoutText, stderrText;
  bool outDone = false, errDone = false;

  // Reads both until standard output holds at least bytes, or both end.
  void readUntil(size_t bytes) {
    readWhile([&] { return stdoutText.size() < bytes; });
  }
  // Reads both while more() holds, or until both end.
  void readWhile(const std::function<bool()>& more) {
    while (!(outDone && errDone) && more()) {
      pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
      if (poll(fds, 2, 60000) <= 0) {
        ADD_FAILURE() << "the program wrote nothing for a minute";
        return;
      }
      for (int k = 0; k < 2; ++k) {
        bool& done = k == 0 ? outDone : errDone;
        if (done || fds[k].revents == 0) continue;
        char buf[65536];
        const ssize_t n = read(fds[k].fd, buf, sizeof buf);
        if (n <= 0) {
          done = true;  // the end, or a terminal closed with the program (EIO)
        } else {
          (k == 0 ? stdoutText : stderrText).append(buf, static_cast<size_t>(n));
        }
      }
    }
  }
  // Reads both to their ends and returns the exit status (or -signal).
  int finish() {
    readUntil(std::string::npos);
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
  }
};

Spawned spawn(const std::vector<std::string>& args, bool terminal = false, rlim_t addressSpace = 0) {
  Spawned s;
  int out[2], err[2] = {-1, -1};
  EXPECT_EQ(pipe(out), 0);
  std::string slave;
  if (terminal) {
    err[0] = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(err[0], 0);
    EXPECT_EQ(grantpt(err[0]), 0);
    EXPECT_EQ(unlockpt(err[0]), 0);
    slave = ptsname(err[0]);
  } else {
    EXPECT_EQ(pipe(err), 0);
  }
  s.pid = fork();
  if (s.pid == 0) {
    if (addressSpace > 0) {
      const rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    const int e = terminal ? open(slave.c_str(), O_RDWR) : err[1];
    dup2(out[1], STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    std::vector<char*> argv = {const_cast<char*>(SHOWER_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SHOWER_PROGRAM, argv.data());
    _exit(127);
  }
  close(out[1]);
  if (!terminal) close(err[1]);
  s.out = out[0];
  s.err = err[0];
  return s;
}

// The names of the catalogue's objects, in its order.
std::vector<std::string> catalogueNames(const std::string& file) {
  std::vector<std::string> names;
  for (const shower::CatalogueEntry& e : shower::read_catalogue_file(file).entries) names.push_back(e.name);
  return names;
}

// SIGINT (Ctrl-C) or SIGTERM during a scan: the records written are those of
// the first objects of the catalogue, each whole (every year, both arcs);
// the progress bar is cleared; standard error ends with the closing line,
// which counts those objects and says the scan was interrupted; the status
// is 128 + the signal (regression: the program died at once, the bar left
// open, no closing line, and a record could be cut).
TEST(Scan, InterruptedScanWritesWholeObjectsAndTheClosingLine) {
  const std::vector<std::string> names = catalogueNames(COMETS);
  constexpr int YEARS = 20;  // 2026 to 2045: some seconds on all cores, stopped well before
  const struct {
    int signal;
    const char* name;
    bool terminal;
  } cases[] = {{SIGINT, "SIGINT", false}, {SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.terminal ? " with a terminal" : ""));
    Spawned p = spawn({"scan", COMETS, "--year", "2026", "--to", "2045"}, c.terminal);
    p.readUntil(1);  // the scan has begun to write
    ASSERT_EQ(kill(p.pid, c.signal), 0);
    const int status = p.finish();
    EXPECT_EQ(status, 128 + c.signal);
    const std::string& out = p.stdoutText;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    const std::vector<std::string> rows = support::lines(out);
    EXPECT_EQ(rows[0] + "\n", shower::csv_header());
    // The objects in order, each with its YEARS x 2 records of 21 fields.
    size_t objects = 0;
    for (size_t k = 1; k < rows.size();) {
      ASSERT_LT(objects, names.size());
      for (int r = 0; r < 2 * YEARS; ++r, ++k) {
        ASSERT_LT(k, rows.size()) << "object " << names[objects] << " is cut";
        const std::vector<std::string> f = support::csvFields(rows[k]);
        ASSERT_EQ(f.size(), support::recordFields().size()) << rows[k];
        ASSERT_EQ(f[0], names[objects]) << rows[k];
        EXPECT_EQ(f[1], std::to_string(2026 + r / 2));
        EXPECT_FALSE(f[20].empty());
      }
      ++objects;
    }
    EXPECT_LT(objects, names.size()) << "the scan was not interrupted";
    // Standard error ends with the closing line (on a terminal, once the bar
    // is cleared; the terminal turns each line end into CR LF).
    std::string err = p.stderrText;
    if (c.terminal) {
      EXPECT_NE(err.find("\r\033[K["), std::string::npos) << err;
      for (size_t at; (at = err.find("\r\n")) != std::string::npos;) err.replace(at, 2, "\n");
      const size_t cleared = err.rfind("\r\033[K");
      ASSERT_NE(cleared, std::string::npos);
      err = err.substr(cleared + 4);
    }
    const std::vector<std::string> errLines = support::lines(err);
    ASSERT_FALSE(errLines.empty());
    const std::string computed = " " + std::to_string(objects) + " computed for 2026 to 2045, ";
    EXPECT_NE(errLines.back().find(computed), std::string::npos) << errLines.back();
    EXPECT_EQ(errLines.back().rfind("shower scan: ", 0), 0u) << errLines.back();
    const std::string tail = std::string("; interrupted by ") + c.name;
    EXPECT_EQ(errLines.back().substr(errLines.back().size() - std::min(errLines.back().size(), tail.size())), tail);
    EXPECT_EQ(err.back(), '\n');
  }
}

// A scan interrupted while its reader passes over input it does not take (an
// endless line: the rest of a line too long is read and dropped) ends as any
// interrupted scan (regression: the reader never asked, and the scan went on
// until a second signal killed it without its closing line).
TEST(Scan, InterruptedWhileItsReaderPassesOverALine) {
  Spawned p = spawn({"scan", "/dev/zero", "--year", "2026"});
  p.readWhile([&] { return p.stderrText.find("line too long") == std::string::npos; });
  ASSERT_NE(p.stderrText.find("line too long"), std::string::npos) << p.stderrText;
  ASSERT_EQ(kill(p.pid, SIGINT), 0);
  EXPECT_EQ(p.finish(), 130);
  const std::vector<std::string> errLines = support::lines(p.stderrText);
  ASSERT_FALSE(errLines.empty());
  EXPECT_NE(errLines.back().find(" 0 computed for 2026, 1 skipped (0 outside the ranges, 1 unreadable)"), std::string::npos)
      << errLines.back();
  EXPECT_NE(errLines.back().find("; interrupted by SIGINT"), std::string::npos) << errLines.back();
}

// A scan killed (SIGKILL) while it writes into a pipe: what the reader got
// is whole records only, at whatever moment the kill came (regression: the
// last record was cut in two, as the output went out in pieces of a buffer's
// size).
TEST(Scan, KilledScanLeavesWholeRecordsInAPipe) {
  const struct {
    const char* format;
    size_t bytes;  // read before the kill
  } cases[] = {{"csv", 1},      {"csv", 30000},  {"csv", 200000}, {"csv", 1000000},
               {"jsonl", 1},    {"jsonl", 77777}, {"jsonl", 600000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << ", killed after " << c.bytes << " bytes");
    Spawned p = spawn({"scan", COMETS, "--year", "2026", "--to", "2035", "--all-methods", "--format", c.format});
    p.readUntil(c.bytes);
    ASSERT_EQ(kill(p.pid, SIGKILL), 0);
    EXPECT_EQ(p.finish(), -SIGKILL);
    const std::string& out = p.stdoutText;
    ASSERT_GE(out.size(), c.bytes);
    EXPECT_EQ(out.back(), '\n') << out.substr(out.size() - std::min<size_t>(out.size(), 300));
    const std::vector<std::string> rows = support::lines(out);
    for (size_t k = 0; k < rows.size(); ++k) {
      if (std::string(c.format) == "csv") {
        ASSERT_EQ(support::csvFields(rows[k]).size(), support::recordFields().size()) << "line " << k + 1 << ": " << rows[k];
      } else {
        const nlohmann::json o = nlohmann::json::parse(rows[k], nullptr, false);
        ASSERT_FALSE(o.is_discarded()) << "line " << k + 1 << ": " << rows[k];
        ASSERT_EQ(o.size(), support::recordFields().size()) << rows[k];
      }
    }
  }
}

// A scan that cannot have the threads or the memory it asks for (here with
// its address space limited) ends with a message and status 1, the records
// it wrote whole (regression: std::terminate, "terminate called
// recursively", status 134).
TEST(Scan, ScanWithoutTheMemoryItAsksForEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory does not fit a limited address space";
#endif
  for (const char* jobs : {"1024", "300"}) {
    SCOPED_TRACE(jobs);
    Spawned p = spawn({"scan", FEW, "--year", "2026", "--jobs", jobs}, false, rlim_t{400} << 20);
    const int status = p.finish();
    EXPECT_EQ(status, 1) << p.stderrText;
    EXPECT_NE(p.stderrText.find("shower: the scan"), std::string::npos) << p.stderrText;
    EXPECT_EQ(p.stderrText.find("terminate"), std::string::npos) << p.stderrText;
    if (!p.stdoutText.empty()) {
      EXPECT_EQ(p.stdoutText.back(), '\n');
    }
  }
}

// Clones asked of more threads than the address space holds stacks for go on
// with the threads there are: the same output as on one thread, status 0
// (regression: std::system_error left the program, std::terminate, status
// 134).
TEST(Predict, ClonesGoOnWithTheThreadsThereAre) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory does not fit a limited address space";
#endif
  const std::vector<std::string> args = {"predict", "--q", "0.95951616", "--e", "0.96322576", "--peri",
                                         "152.98217", "--node", "139.38119", "--incl", "113.45382",
                                         "--perihelion", "1992-12-11.99978", "--year", "2026", "--sigma-q",
                                         "1e-3", "--sigma-tp", "2", "--clones", "100", "--format", "json"};
  std::vector<std::string> one = args, many = args;
  one.insert(one.end(), {"--jobs", "1"});
  many.insert(many.end(), {"--jobs", "300"});
  Spawned alone = spawn(one);
  ASSERT_EQ(alone.finish(), 0) << alone.stderrText;
  // 300 threads' stacks take 2.4 GB of address space: a few dozen fit.
  Spawned limited = spawn(many, false, rlim_t{400} << 20);
  EXPECT_EQ(limited.finish(), 0) << limited.stderrText;
  EXPECT_EQ(limited.stdoutText, alone.stdoutText);
  EXPECT_EQ(limited.stderrText, "");
}

// Without arguments: the dialogue, its consistency stop with status 3 and a
// one-line diagnostic, and the diagnostic of an answer that cannot be read.
TEST(CommandLine, TheDialogue) {
  const std::string golden = std::string(SHOWER_SOURCE_DIR) + "/tests/golden/";
  const ProgramRun stop = runWith({}, support::slurp(golden + "consistency_failure.in"));
  EXPECT_EQ(stop.status, 3);
  EXPECT_EQ(stop.out, support::slurp(golden + "consistency_failure.out"));
  EXPECT_EQ(stop.err, "shower: stopped by a failed consistency test: ERROR IN SUBROUTINE `RADIANT` "
                      "(ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)\n");
  const ProgramRun bad = runWith({}, "0.5\n0.5\n1x0. or so\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "shower: invalid answer to the argument of perihelion: \"1x0. or so\" is not a number\n");
  const ProgramRun quit = runWith({}, support::slurp(std::string(SHOWER_SOURCE_DIR) + "/examples/PER.txt"));
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.err, "");
}

}  // namespace
