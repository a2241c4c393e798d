// The reading of the list of shower solutions: fields by their place, blank
// fields absent, bad lines reported with their line number and left out,
// the built-in snapshot the same as the file shipped.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "shower/showers.hpp"

namespace shower {
namespace {

ShowerList readText(const std::string& text) {
  std::istringstream in(text);
  return read_shower_list(in, "list.csv");
}

// Two solutions of the list as the MDC writes them (the Perseids' lines 48
// and 49 of the snapshot), with its blank fields and padding.
const std::string perseids0 =
    "48|7|0|PER|Perseids                                | annual |1|140.19|46.8|57.77|1.38|0.18|59.49|24|0.949|"
    "0.96|150.4|139.7|113|     |0|0|109P/Swift-Tuttle                       |          |P   |1) Kresak";
const std::string perseids1 =
    "49|7|1|PER|Perseids                                | annual |1|140.19|48.33|57.96|       |       |59.38|"
    "71.4|0.953|       |151.3|140.19|113.22|87|0|0|109P/Swift-Tuttle        |          |P   |2) DMS 2001";

TEST(ShowerList, FieldsByTheirPlaceAndBlankFieldsAbsent) {
  const ShowerList l = readText(perseids0 + "\n" + perseids1 + "\n");
  ASSERT_TRUE(l.problems.empty());
  ASSERT_EQ(l.solutions.size(), 2u);
  const ShowerSolution& a = l.solutions[0];
  EXPECT_EQ(a.line, 1);
  EXPECT_EQ(a.lp, 48);
  EXPECT_EQ(a.iau_no, 7);
  EXPECT_EQ(a.ad_no, 0);
  EXPECT_EQ(a.code, "PER");
  EXPECT_EQ(a.name, "Perseids");
  EXPECT_EQ(a.activity, "annual");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.solar_longitude, 140.19);
  EXPECT_EQ(a.alpha, 46.8);
  EXPECT_EQ(a.delta, 57.77);
  EXPECT_EQ(a.drift_alpha, 1.38);
  EXPECT_EQ(a.drift_delta, 0.18);
  EXPECT_EQ(a.vg, 59.49);
  EXPECT_EQ(a.a, 24.0);
  EXPECT_EQ(a.q, 0.949);
  EXPECT_EQ(a.e, 0.96);
  EXPECT_EQ(a.peri, 150.4);
  EXPECT_EQ(a.node, 139.7);
  EXPECT_EQ(a.incl, 113.0);
  EXPECT_FALSE(a.members);
  EXPECT_EQ(a.parent, "109P/Swift-Tuttle");
  EXPECT_TRUE(a.has_orbit());
  EXPECT_TRUE(a.has_radiant());

  const ShowerSolution& b = l.solutions[1];
  EXPECT_EQ(b.line, 2);
  EXPECT_FALSE(b.drift_alpha);
  EXPECT_FALSE(b.drift_delta);
  EXPECT_FALSE(b.e);
  EXPECT_EQ(b.members, 87);
  // Without e, the eccentricity comes from a and q: 1 - q/a.
  ASSERT_TRUE(b.eccentricity());
  EXPECT_DOUBLE_EQ(*b.eccentricity(), 1.0 - 0.953 / 71.4);
  EXPECT_TRUE(b.has_orbit());
}

TEST(ShowerList, BadLinesReportedWithTheirNumberAndTheRestRead) {
  const std::string text = ":IAU Meteor Data Center. List of all meteor showers.\n"  // 1 a comment line
                           "\n"                                                       // 2 blank
                           + perseids0 + "\r\n"                                      // 3 CR LF
                           "1|1|0|CAP|alpha Capricornids|annual|1|128.9\n"            // 4 too few fields
                           + "2|1|1|CAP|alpha Capricornids| annual |1|12x.3|306.7|-9.3|||23.4||0.55|0.768|273.3|"
                             "122.3|7.7|269|0|0||||ref\n"                              // 5 not a number
                           + "3|1|2|CAP|alpha Capricornids| annual |1|123.8|303.4|-10.6|0.75|0.28|22.2|(2.54)|0.594"
                             "||267.6|123.8|7.2||0|0||||ref\n"                         // 6 a value in parentheses
                           + "4|1|3|CAP|alpha Capricornids| annual |1|129|308.4|-99.6|0.9|0.3|22.8|2.53|0.59|0.77|"
                             "269|127.7|7|21|0|0||||ref\n"                             // 7 delta out of range
                           + "5|1|4||alpha Capricornids| annual |1|129|308.4|-9.6||||||||||||||||ref\n"  // 8 no code
                           + "6|1.5|5|CAP|alpha Capricornids| annual |1|129|308.4|-9.6||||||||||||||||ref\n"  // 9
                           + perseids1;  // 10, no line end
  const ShowerList l = readText(text);
  ASSERT_EQ(l.solutions.size(), 3u);
  EXPECT_EQ(l.solutions[0].line, 3);
  EXPECT_EQ(l.solutions[0].parent, "109P/Swift-Tuttle");  // the CR of CR LF is not part of the last field
  EXPECT_EQ(l.solutions[1].line, 6);
  EXPECT_EQ(l.solutions[1].a, 2.54);
  EXPECT_FALSE(l.solutions[1].e);
  EXPECT_EQ(l.solutions[2].line, 10);
  struct Want {
    std::int64_t line;
    std::string reason;
  };
  const Want want[] = {
      {4, "8 fields, 26 expected (separated by '|')"},
      {5, "LaSun \"12x.3\" is not a number"},
      {7, "De -99.6 is out of range: accepted is from -90 to 90"},
      {8, "Code is blank"},
      {9, "IAUNo \"1.5\" is not a whole number"},
  };
  ASSERT_EQ(l.problems.size(), std::size(want));
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(want[k].line);
    EXPECT_EQ(l.problems[k].file, "list.csv");
    EXPECT_EQ(l.problems[k].line, want[k].line);
    EXPECT_EQ(l.problems[k].reason, want[k].reason);
  }
}

// An angle of the circle (alpha, LaSun, peri, node) within a turn beyond
// 0..360 degrees is the same direction: reduced and noted, the line taken;
// one further away, or an inclination beyond 0..180, makes the line bad.
TEST(ShowerList, AnglesWithinATurnReducedAndNoted) {
  struct Case {
    const char* field;
    int column;  // its place in the line
    const char* text;
    std::optional<double> value;  // empty: the line is left out
    std::string message;          // the note, or the problem
  };
  const Case cases[] = {
      {"peri", 16, "-15.5", 344.5, "peri -15.5 reduced to 344.5"},
      {"node", 17, "361.4", 361.4 - 360.0, "node 361.4 reduced to 1.4"},
      {"node", 17, "-0.7", -0.7 + 360.0, "node -0.7 reduced to 359.3"},
      {"Ra", 8, "719.5", 359.5, "Ra 719.5 reduced to 359.5"},
      {"LaSun", 7, "362.2", 362.2 - 360.0, "LaSun 362.2 reduced to 2.2"},
      {"LaSun", 7, "360", 360.0, ""},
      {"peri", 16, "0", 0.0, ""},
      {"LaSun", 7, "720", std::nullopt, "LaSun 720 is out of range: accepted is from 0 to 360 (or within a turn of it, reduced)"},
      {"node", 17, "-360", std::nullopt, "node -360 is out of range: accepted is from 0 to 360 (or within a turn of it, reduced)"},
      {"inc", 18, "181", std::nullopt, "inc 181 is out of range: accepted is from 0 to 180"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    std::vector<std::string> f = {"1", "1", "0", "CAP", "alpha Capricornids", "annual", "1", "128.9", "306.7",
                                  "-9.3", "", "", "23.4", "", "0.55", "0.768", "273.3", "122.3", "7.7", "269",
                                  "0", "0", "", "", "", "ref"};
    f[static_cast<size_t>(c.column)] = c.text;
    std::string line;
    for (const std::string& x : f) line += (line.empty() ? "" : "|") + x;
    const ShowerList l = readText(line + "\n");
    if (!c.value) {
      EXPECT_TRUE(l.solutions.empty());
      ASSERT_EQ(l.problems.size(), 1u);
      EXPECT_EQ(l.problems[0].reason, c.message);
      continue;
    }
    ASSERT_EQ(l.solutions.size(), 1u);
    EXPECT_TRUE(l.problems.empty());
    const ShowerSolution& s = l.solutions[0];
    const std::optional<double> got = c.column == 7    ? s.solar_longitude
                                      : c.column == 8  ? s.alpha
                                      : c.column == 16 ? s.peri
                                                       : s.node;
    EXPECT_EQ(got, c.value);
    if (c.message.empty()) {
      EXPECT_TRUE(l.notes.empty());
    } else {
      ASSERT_EQ(l.notes.size(), 1u);
      EXPECT_EQ(l.notes[0].line, 1);
      EXPECT_EQ(l.notes[0].reason, c.message);
    }
  }
}

TEST(ShowerList, LineTooLongReportedAndPassedOver) {
  const ShowerList l = readText(std::string((1u << 20) + 1, 'x') + "\n" + perseids0 + "\n");
  ASSERT_EQ(l.problems.size(), 1u);
  EXPECT_EQ(l.problems[0].line, 1);
  EXPECT_EQ(l.problems[0].reason, "line too long (more than 1048576 bytes)");
  ASSERT_EQ(l.solutions.size(), 1u);
  EXPECT_EQ(l.solutions[0].line, 2);
}

// The MDC's status codes in words. The legend of its list (streamfulldata.txt,
// header of 2022 February 28): "-2 shower removed from the MDC lists, but in
// the future, it can return to the database", "0 single shower, working
// list", "1 single established shower"; that of its 2022 submission template
// (streamMDC-Template2022.txt, status flags from 2022 May 17): "-9 removed
// from the MDC - data not published" ... "-2 criterion R1; lack, wrong or
// problems with references", "-1 to be removed from the list of established
// showers", "2 to be established shower". The snapshot gives 4 and 6 to its
// shower complexes only ("Taurid Complex", "Piscid Complex", ...).
TEST(ShowerList, StatusCodesInWords) {
  const std::pair<int, const char*> cases[] = {
      {1, "established"},  {0, "working list"}, {-1, "to be removed"}, {2, "to be established"},
      {-2, "removed"},     {-9, "removed"},     {4, "complex"},        {6, "complex"},
      {3, "status 3"},     {-10, "status -10"},
  };
  for (const auto& [code, words] : cases) EXPECT_EQ(shower_status_name(code), words) << code;
}

TEST(ShowerList, BuiltInSnapshotIsTheFileShipped) {
  const ShowerList file = read_shower_list_file(SHOWER_SOURCE_DIR "/data/streamfulldata.csv");
  const ShowerList& built = builtin_shower_list();
  EXPECT_EQ(built.source, "built-in");
  ASSERT_EQ(built.solutions.size(), file.solutions.size());
  ASSERT_EQ(built.problems.size(), file.problems.size());
  // Built at build time into rows of values: every field the same as the
  // file read now, the numbers to the bit (std::optional<double> compares
  // the values; an infinite a compares equal to itself).
  for (size_t k = 0; k < file.solutions.size(); ++k) {
    const ShowerSolution &b = built.solutions[k], &f = file.solutions[k];
    SCOPED_TRACE(f.line);
    EXPECT_EQ(b.line, f.line);
    EXPECT_EQ(std::tie(b.lp, b.iau_no, b.ad_no, b.status, b.members), std::tie(f.lp, f.iau_no, f.ad_no, f.status, f.members));
    EXPECT_EQ(std::tie(b.code, b.name, b.activity, b.parent), std::tie(f.code, f.name, f.activity, f.parent));
    EXPECT_EQ(std::tie(b.solar_longitude, b.alpha, b.delta, b.drift_alpha, b.drift_delta, b.vg),
              std::tie(f.solar_longitude, f.alpha, f.delta, f.drift_alpha, f.drift_delta, f.vg));
    EXPECT_EQ(std::tie(b.a, b.q, b.e, b.peri, b.node, b.incl), std::tie(f.a, f.q, f.e, f.peri, f.node, f.incl));
  }
  for (size_t k = 0; k < file.notes.size() && k < built.notes.size(); ++k) {
    EXPECT_EQ(built.notes[k].file, "built-in");
    EXPECT_EQ(built.notes[k].line, file.notes[k].line);
    EXPECT_EQ(built.notes[k].reason, file.notes[k].reason);
  }
  // The snapshot's lines: 1,783 solutions, every one read; six give angles
  // within a turn beyond 0..360 degrees (line 1608 two), reduced and noted.
  std::ifstream in(SHOWER_SOURCE_DIR "/data/streamfulldata.csv");
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 1783u);
  EXPECT_EQ(file.solutions.size(), lines);
  EXPECT_TRUE(file.problems.empty());
  const std::pair<std::int64_t, const char*> noted[] = {
      {461, "peri -15.5 reduced to 344.5"}, {716, "peri 362.2 reduced to 2.2"},
      {784, "node 361.4 reduced to 1.4"},   {1100, "Ra 361.4 reduced to 1.4"},
      {1608, "LaSun 362.2 reduced to 2.2"}, {1608, "node 362.2 reduced to 2.2"},
      {1642, "node -0.7 reduced to 359.3"},
  };
  ASSERT_EQ(file.notes.size(), std::size(noted));
  for (size_t k = 0; k < std::size(noted); ++k) {
    EXPECT_EQ(file.notes[k].line, noted[k].first);
    EXPECT_EQ(file.notes[k].reason, noted[k].second);
  }
  EXPECT_EQ(built.notes.size(), file.notes.size());
  // The origin in words gives the number of solutions read.
  const std::string count = std::to_string(built.solutions.size());
  const std::string grouped = count.substr(0, count.size() - 3) + "," + count.substr(count.size() - 3);
  EXPECT_NE(std::string(builtin_shower_list_origin()).find(", " + grouped + " solutions,"), std::string::npos)
      << builtin_shower_list_origin();
  // The indexes hold every solution with an orbit, in the order of q, and
  // every other one with a radiant, in the order of the solar longitude.
  size_t orbits = 0, radiants = 0;
  for (const ShowerSolution& s : file.solutions) {
    if (s.has_orbit()) {
      ++orbits;
    } else if (s.has_radiant()) {
      ++radiants;
    }
  }
  ASSERT_EQ(built.by_q.size(), orbits);
  ASSERT_EQ(built.by_solar_longitude.size(), radiants);
  for (size_t k = 1; k < built.by_q.size(); ++k) {
    EXPECT_LE(built.by_q[k - 1].q, built.by_q[k].q);
    EXPECT_EQ(built.by_q[k].q, *built.solutions[static_cast<size_t>(built.by_q[k].solution)].q);
  }
}

TEST(ShowerList, FileThatCannotBeOpenedThrows) {
  EXPECT_THROW(read_shower_list_file("/nonexistent/streamfulldata.csv"), std::runtime_error);
}

}  // namespace
}  // namespace shower
