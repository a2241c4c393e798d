// POST /api/scan: the records of scan and its report of the lines it skips,
// for a catalogue with broken lines, in JSON Lines, CSV and from a form.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server_fixture.hpp"

using namespace server_test;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The comet list's first objects with lines of every fault: a field that is
// not a number, a line cut short, elements outside the ranges, blank lines.
std::string broken_catalogue() {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::string text, line;
  for (int n = 0; n < 40 && std::getline(in, line); ++n) text += line + "\n";
  std::string bad = "  999P/Not a number                           50000  0.9x951616 0.96322576 113.45382 152.98217 139.38119 19921211.99978 JPL 1";
  text += bad + "\n";
  text += "  998P/Cut short                               50000  0.95951616\n";
  text += "\n";
  text += "  997P/Far away                               50000 12.00000000 0.50000000  10.00000 100.00000  50.00000 20200101.00000 JPL 2\n";
  for (int n = 0; n < 10 && std::getline(in, line); ++n) text += line + "\n";
  return text;
}

// The catalogue as a file of that name in a directory of its own, and the
// command line's scan of it from there (so that it names the file alike).
struct CliScan {
  support::ProgramRun run;
  std::vector<std::string> stderr_lines;
};

CliScan cli_scan(const std::string& name, const std::string& text, const std::vector<std::string>& options) {
  const std::string dir = std::string(P_tmpdir) + "/shower_server_scan_" + std::to_string(getpid());
  const std::string mkdir = std::string("mkdir -p ") + support::shellQuoted(dir);
  std::system(mkdir.c_str());
  std::ofstream(dir + "/" + name, std::ios::binary) << text;
  std::string cmd = "cd ";
  cmd += support::shellQuoted(dir);
  cmd += " && ";
  cmd += support::shellQuoted(SHOWER_PROGRAM);
  cmd += " scan ";
  cmd += support::shellQuoted(name);
  for (const std::string& o : options) {
    cmd += ' ';
    cmd += support::shellQuoted(o);
  }
  const std::string out = dir + "/out", err = dir + "/err";
  const int status = std::system((cmd + " > " + out + " 2> " + err).c_str());
  CliScan r;
  r.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.run.out = support::slurp(out);
  r.run.err = support::slurp(err);
  r.stderr_lines = lines_of(r.run.err);
  const std::string rm = std::string("rm -rf ") + support::shellQuoted(dir);
  std::system(rm.c_str());
  return r;
}

TEST(ServerScan, JsonLinesAreTheRecordsOfScanThenItsSummary) {
  const std::string catalogue = broken_catalogue();
  const CliScan cli = cli_scan("broken.txt", catalogue, {"--year", "2026", "--format", "jsonl"});
  ASSERT_EQ(cli.run.status, 1) << cli.run.err;  // some lines cannot be read

  RunningServer s;
  auto res = s.client()->Post("/api/scan?year=2026&file=broken.txt", catalogue, "text/plain");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-ndjson");
  std::vector<std::string> lines = lines_of(res->body);
  ASSERT_FALSE(lines.empty());
  const nlohmann::json summary = parsed(lines.back())["summary"];
  lines.pop_back();
  std::string records;
  for (const std::string& l : lines) records += l + "\n";
  EXPECT_EQ(records, cli.run.out);

  ASSERT_TRUE(summary.is_object());
  std::vector<std::string> messages = summary["messages"];
  EXPECT_EQ(messages, cli.stderr_lines);
  EXPECT_EQ(summary["unreadable"], 2);
  EXPECT_EQ(summary["outside_ranges"], 1);
  EXPECT_EQ(summary["status"], cli.run.status);
  EXPECT_EQ(summary["complete"], true);
  ASSERT_EQ(summary["problems"].size(), 3u);
  EXPECT_EQ(summary["problems"][0]["file"], "broken.txt");
  EXPECT_EQ(summary["problems"][0]["line"], 41);
  EXPECT_EQ(summary["problems"][0]["unreadable"], true);
  EXPECT_EQ(res->get_header_value("X-Shower-Objects"), std::to_string(summary["computed"].get<long>()));
}

TEST(ServerScan, CsvIsTheRecordsOfScanThenItsLinesOfReport) {
  const std::string catalogue = broken_catalogue();
  const std::vector<std::string> options = {"--year", "2025", "--to", "2026", "--all-methods", "--max-d", "0.5"};
  const CliScan cli = cli_scan("broken.txt", catalogue, options);

  RunningServer s;
  httplib::Headers accept = {{"Accept", "text/csv"}};
  auto res = s.client()->Post("/api/scan?year=2025&to=2026&all_methods=1&max_d=0.5&file=broken.txt", accept,
                              catalogue, "text/plain");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  std::string records;
  std::vector<std::string> report;
  for (const std::string& l : lines_of(res->body)) {
    if (l.rfind("# ", 0) == 0) {
      report.push_back(l.substr(2));
    } else {
      ASSERT_TRUE(report.empty()) << "a record after the report: " << l;
      records += l + "\n";
    }
  }
  EXPECT_EQ(records, cli.run.out);
  EXPECT_EQ(report, cli.stderr_lines);
}

TEST(ServerScan, ACatalogueInAFormIsTheSame) {
  const std::string catalogue = broken_catalogue();
  const CliScan cli = cli_scan("comets.txt", catalogue, {"--year", "2026", "--max-dist", "0.2"});

  RunningServer s;
  httplib::MultipartFormDataItems form = {
      {"catalogue", catalogue, "comets.txt", "text/plain"},
      {"year", "2026", "", ""},
      {"max_dist", "0.2", "", ""},
      {"format", "csv", "", ""},
  };
  auto res = s.client()->Post("/api/scan", form);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  std::string records;
  std::vector<std::string> report;
  for (const std::string& l : lines_of(res->body)) {
    if (l.rfind("# ", 0) == 0) {
      report.push_back(l.substr(2));
    } else {
      records += l + "\n";
    }
  }
  EXPECT_EQ(records, cli.run.out);
  EXPECT_EQ(report, cli.stderr_lines);
}

TEST(ServerScan, RefusesRequestsItCannotTake) {
  RunningServer s;
  auto client = s.client();
  const std::string catalogue = broken_catalogue();
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    std::string field;
  };
  for (const Case& c : std::vector<Case>{
           {"no year", "/api/scan", catalogue, "year"},
           {"a year out of range", "/api/scan?year=12000", catalogue, "year"},
           {"to before year", "/api/scan?year=2026&to=2020", catalogue, "to"},
           {"an unknown option", "/api/scan?year=2026&colour=red", catalogue, "colour"},
           {"an option twice", "/api/scan?year=2026&year=2027", catalogue, "year"},
           {"max_d not a number", "/api/scan?year=2026&max_d=small", catalogue, "max_d"},
           {"a bad flag", "/api/scan?year=2026&all_methods=maybe", catalogue, "all_methods"},
           {"a bad format", "/api/scan?year=2026&format=xml", catalogue, "format"},
           {"no catalogue", "/api/scan?year=2026", "", ""},
           {"no known format", "/api/scan?year=2026", "hello\nworld\n", ""},
       }) {
    auto res = client->Post(c.path, c.body, "text/plain");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 400) << c.what << ": " << res->body;
    const nlohmann::json error = parsed(res->body);
    ASSERT_TRUE(error.is_object() && error.contains("error")) << c.what << ": " << res->body;
    if (!c.field.empty()) {
      EXPECT_EQ(error.value("field", ""), c.field) << c.what;
    }
  }
  // A form without its catalogue.
  auto res = client->Post("/api/scan?year=2026", httplib::MultipartFormDataItems{{"year", "2026", "", ""}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

}  // namespace
