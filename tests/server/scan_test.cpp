// POST /api/scan: the records of scan and its report of the lines it skips,
// for a catalogue with broken lines, in JSON Lines, CSV and from a form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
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

// A CSV answer read strictly as RFC 4180 (a field that holds a quote, a
// comma or a line end is quoted, its quotes doubled): the records before the
// report, as their text, and the report, each line a record of one field
// beginning with "# ". Any other record after the report, or a text that is
// not RFC 4180, fails the test.
struct CsvAnswer {
  std::string records;
  std::vector<std::string> report;
};

CsvAnswer read_csv_answer(const std::string& body) {
  CsvAnswer answer;
  std::vector<std::string> fields;
  std::string field, text;
  bool quoted = false, was_quoted = false;
  const auto end_record = [&] {
    fields.push_back(field);
    if (fields.size() == 1 && was_quoted && fields[0].rfind("# ", 0) == 0) {
      answer.report.push_back(fields[0].substr(2));
    } else {
      EXPECT_TRUE(answer.report.empty()) << "a record after the report: " << text;
      answer.records += text + "\n";
    }
    fields.clear();
    field.clear();
    text.clear();
    was_quoted = false;
  };
  for (std::size_t k = 0; k < body.size(); ++k) {
    const char c = body[k];
    if (c != '\n' || quoted) text += c;
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (k + 1 < body.size() && body[k + 1] == '"') {
        field += '"';
        text += body[++k];
      } else {
        quoted = false;
        const char after = k + 1 < body.size() ? body[k + 1] : '\n';
        EXPECT_TRUE(after == ',' || after == '\n') << "text after a closing quote: " << text;
      }
    } else if (c == '"') {
      EXPECT_TRUE(field.empty() && !was_quoted) << "a quote within a field that is not quoted: " << text;
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
      was_quoted = false;
    } else if (c == '\n') {
      end_record();
    } else {
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "a quoted field is not closed: " << text;
  EXPECT_TRUE(text.empty()) << "the last record has no line end: " << text;
  return answer;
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
  // The count of objects far from their elements' epoch, as the closing
  // line of the command line ends with it (the comet list has such objects).
  const std::string closing = cli.stderr_lines.back();
  const std::size_t far = closing.rfind("; ");
  ASSERT_NE(closing.find(" far from their elements' epoch", far), std::string::npos) << closing;
  EXPECT_EQ(summary["far_from_epoch"].get<long>(), std::stol(closing.substr(far + 2))) << closing;
  EXPECT_GT(summary["far_from_epoch"].get<long>(), 0);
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
  const CsvAnswer answer = read_csv_answer(res->body);
  EXPECT_EQ(answer.records, cli.run.out);
  EXPECT_EQ(answer.report, cli.stderr_lines);
}

// The report's lines were written as they are, after "# ": a catalogue line
// quoted in a problem with an odd number of quotes made a CSV reader take
// the rest of the answer (the closing line too) as one quoted field, and the
// closing line's commas split it into fields.
TEST(ServerScan, CsvReportLinesHoldingQuotesAreRecordsOfOneField) {
  std::string catalogue = broken_catalogue();
  // Each in the list's columns, so that the line is read up to its q.
  catalogue += "  996P/Odd \"quote                             50000   0.9\"51616 0.96322576 113.45382 "
               "152.98217 139.38119 19921211.99978 JPL 1\n";
  catalogue += "  995P/Two, \"quotes\"                          50000  0,95\"\"1616 0.96322576 113.45382 "
               "152.98217 139.38119 19921211.99978 JPL 1\n";
  const CliScan cli = cli_scan("quoted.txt", catalogue, {"--year", "2026"});
  ASSERT_EQ(cli.run.status, 1);
  ASSERT_GE(cli.stderr_lines.size(), 3u);
  const std::string quoted_problem = cli.stderr_lines[cli.stderr_lines.size() - 3];
  ASSERT_NE(quoted_problem.find("\"0.9\"51616\""), std::string::npos) << quoted_problem;

  RunningServer s;
  auto res = s.client()->Post("/api/scan?year=2026&file=quoted.txt&format=csv", catalogue, "text/plain");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const CsvAnswer answer = read_csv_answer(res->body);
  EXPECT_EQ(answer.records, cli.run.out);
  EXPECT_EQ(answer.report, cli.stderr_lines);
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
  const CsvAnswer answer = read_csv_answer(res->body);
  EXPECT_EQ(answer.records, cli.run.out);
  EXPECT_EQ(answer.report, cli.stderr_lines);
}

// The page asks for lines of progress between the records: the records are
// still scan's, the objects done grow to the catalogue's, and the summary is
// the last line.
TEST(ServerScan, JsonLinesWithProgressAskedFor) {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  const std::string catalogue((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without filters: records enough for many pieces (of 32 kB at most),
  // however fast the machine.
  const CliScan cli = cli_scan("comets.txt", catalogue, {"--year", "2026", "--format", "jsonl"});

  RunningServer s;
  httplib::Headers progress = {{"X-Shower-Progress", "1"}};
  auto res = s.client()->Post("/api/scan?year=2026&file=comets.txt", progress, catalogue, "text/plain");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const long objects = std::stol(res->get_header_value("X-Shower-Objects"));
  std::vector<std::string> lines = lines_of(res->body);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(parsed(lines.back()).contains("summary")) << lines.back();
  lines.pop_back();
  std::string records;
  std::vector<long> done;
  for (const std::string& l : lines) {
    const nlohmann::json j = parsed(l);
    if (j.contains("progress")) {
      EXPECT_EQ(j["progress"]["of"], objects);
      done.push_back(j["progress"]["objects"]);
    } else {
      records += l + "\n";
    }
  }
  EXPECT_EQ(records, cli.run.out);
  ASSERT_GE(done.size(), 2u) << "the comet list is sent in several pieces";
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_LE(done.back(), objects);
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
           {"a CSV without the columns of an orbit", "/api/scan?year=2026", "name,q,e\nx,1,0.5\n", ""},
           {"max_d negative", "/api/scan?year=2026&max_d=-1", catalogue, "max_d"},
           {"max_dist minus zero", "/api/scan?year=2026&max_dist=-0", catalogue, "max_dist"},
           {"max_d not a number at all", "/api/scan?year=2026&max_d=nan", catalogue, "max_d"},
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

// The work of one request is capped in objects times years, known as the
// catalogue is counted: beyond the cap the answer is 413 naming it, at
// once; up to it the scan runs.
TEST(ServerScan, RefusesMoreObjectYearsThanItsCap) {
  const std::string comets = support::slurp(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::string six;  // the list's header and its first six comets
  {
    std::istringstream in(comets);
    std::string line;
    for (int k = 0; k < 8 && std::getline(in, line); ++k) six += line + "\n";
  }
  struct Case {
    const char* what;
    long long cap;  // 0: the default
    std::string path, body;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"six objects for every year, the default cap", 0, "/api/scan?year=-9999&to=9999", six, 413},
           {"the comet list for 27 years, the default cap", 0, "/api/scan?year=2000&to=2026", comets, 413},
           {"one object-year over a cap", 3787, "/api/scan?year=2026", comets, 413},
           {"six objects, two years, a cap of 11", 11, "/api/scan?year=2026&to=2027&max_d=0", six, 413},
           {"six objects, two years, a cap of 12", 12, "/api/scan?year=2026&to=2027&max_d=0", six, 200},
           {"the comet list at its cap", 3788, "/api/scan?year=2026&max_d=0", comets, 200},
       }) {
    ServeOptions o = loopback();
    if (c.cap > 0) o.max_object_years = c.cap;
    RunningServer s(o);
    auto res = s.client()->Post(c.path, c.body, "text/plain");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body.substr(0, 300);
    if (c.status == 413) {
      const nlohmann::json error = parsed(res->body);
      ASSERT_TRUE(error.is_object() && error.contains("error")) << c.what << ": " << res->body;
      EXPECT_EQ(error["max_object_years"], c.cap > 0 ? c.cap : ServeOptions{}.max_object_years) << c.what;
      EXPECT_NE(error["error"].get<std::string>().find("--max-object-years"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
