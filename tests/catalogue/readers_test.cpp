// The catalogue readers: JPL's comet list, the Minor Planet Center's one-line
// elements and CSV, each recognised by its content; every comet of the list
// read as the tests' own reading of its columns reads it; the three formats
// made from the same numbers giving the same orbits to the last bit; and the
// lines that cannot be taken, each with its reason.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/comets.hpp"
#include "shower/catalogue.hpp"

namespace shower {
namespace {

const std::string COMETS = std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET";

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

void expectSameOrbit(const ParentOrbit& a, const ParentOrbit& b) {
  EXPECT_EQ(bits(a.perihelion_distance), bits(b.perihelion_distance));
  EXPECT_EQ(bits(a.eccentricity), bits(b.eccentricity));
  EXPECT_EQ(bits(a.argument_of_perihelion), bits(b.argument_of_perihelion));
  EXPECT_EQ(bits(a.ascending_node), bits(b.ascending_node));
  EXPECT_EQ(bits(a.inclination), bits(b.inclination));
  EXPECT_EQ(bits(a.perihelion_time), bits(b.perihelion_time));
}

Catalogue readText(const std::string& text) {
  std::istringstream in(text);
  return read_catalogue(in, "test");
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(JplList, EveryCometAsItsColumnsRead) {
  const Catalogue c = read_catalogue_file(COMETS);
  EXPECT_EQ(c.format, CatalogueFormat::JplComets);
  const std::vector<comets::Comet> expected = comets::read(COMETS);
  ASSERT_EQ(expected.size(), 3792u);
  // The four comets with q of 10 AU or more are reported and skipped.
  ASSERT_EQ(c.entries.size() + c.problems.size(), expected.size());
  ASSERT_EQ(c.problems.size(), 4u);
  size_t k = 0;
  for (const comets::Comet& comet : expected) {
    if (!comets::acceptable(comet.EB)) continue;
    ASSERT_LT(k, c.entries.size());
    const CatalogueEntry& e = c.entries[k++];
    SCOPED_TRACE(comet.name);
    EXPECT_EQ(e.name, trimmed(comet.name));
    expectSameOrbit(e.orbit, ParentOrbit{comet.EB[0], comet.EB[1], comet.EB[2], comet.EB[3],
                                          comet.EB[4], comet.EB[5], std::nullopt});
  }
  EXPECT_EQ(k, c.entries.size());
  // Line numbers count the two header lines.
  EXPECT_EQ(c.entries.front().line, 3);
  EXPECT_EQ(c.entries.front().name, "1P/Halley");
  const int lines[] = {244, 2034, 3348, 3586};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(c.problems[j].line, lines[j]);
    EXPECT_EQ(c.problems[j].file, COMETS);
    EXPECT_FALSE(c.problems[j].unreadable);
    EXPECT_EQ(c.problems[j].reason.rfind("perihelion distance 1", 0), 0u) << c.problems[j].reason;
  }
  EXPECT_EQ(c.problems[0].reason,
            "perihelion distance 11.78353505 is out of range: accepted is greater than 1e-08 and less "
            "than 10 AU");
}

// One comet's numbers as texts, written into each format's columns.
struct Texts {
  std::string name, q, e, peri, node, incl, year, month, day;
};

std::string jplLine(const Texts& t) {
  char buf[256];
  // The perihelion time right-aligned in its 14 columns, as the list has it.
  const std::string tp = t.year + t.month + t.day;
  std::snprintf(buf, sizeof buf, "%-44s %6s %11s %10s %9s %9s %9s %14s JPL", t.name.c_str(), "60000",
                t.q.c_str(), t.e.c_str(), t.incl.c_str(), t.peri.c_str(), t.node.c_str(), tp.c_str());
  return buf;
}

std::string mpcLine(const Texts& t) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%-12s  %4s %2s %7s %9s  %8s  %8s  %8s  %8s  20260101   9.0  4.0  %-56s MPC 12345",
                "    CK26A010", t.year.c_str(), t.month.c_str(), t.day.c_str(), t.q.c_str(), t.e.c_str(),
                t.peri.c_str(), t.node.c_str(), t.incl.c_str(), t.name.c_str());
  return buf;
}

std::string csvQuoted(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string csvLine(const Texts& t) {
  return csvQuoted(t.name) + ",x," + t.q + "," + t.e + "," + t.peri + "," + t.node + "," + t.incl + "," +
         t.year + "," + t.month + "," + t.day;
}

// Every comet of the list whose year fits the four columns of the Minor
// Planet Center's format, with its numbers rounded to that format's
// decimals (q and e 6, the angles 4, the day 4), written as a line of each
// format: the three readers give the same names and orbits, bit for bit.
TEST(ThreeFormats, LinesMadeFromTheCometListReadAlike) {
  const Catalogue list = read_catalogue_file(COMETS);
  std::string jpl = "Num  Name\n---- ----\n", mpc, csv = "name,other,q,e,peri,node,incl,peri_year,peri_month,peri_day\n";
  int made = 0;
  for (const CatalogueEntry& e : list.entries) {
    const CalendarDate tp = date_from_centuries(e.orbit.perihelion_time);
    if (tp.year < -999 || tp.year > 9999) continue;
    char buf[64];
    Texts t;
    t.name = e.name;
    const auto text = [&](const char* format, double x) {
      std::snprintf(buf, sizeof buf, format, x);
      return std::string(buf);
    };
    t.q = text("%.6f", e.orbit.perihelion_distance);
    t.e = text("%.6f", e.orbit.eccentricity);
    t.peri = text("%.4f", e.orbit.argument_of_perihelion);
    t.node = text("%.4f", e.orbit.ascending_node);
    t.incl = text("%.4f", e.orbit.inclination);
    std::snprintf(buf, sizeof buf, "%04d", tp.year);
    t.year = buf;
    std::snprintf(buf, sizeof buf, "%02d", tp.month);
    t.month = buf;
    t.day = text("%07.4f", tp.day);
    if (t.day >= "31.9999" || t.q.size() > 9 || t.e.size() > 8) continue;  // rounded out of the columns
    jpl += jplLine(t) + "\n";
    mpc += mpcLine(t) + "\n";
    csv += csvLine(t) + "\n";
    ++made;
  }
  ASSERT_GT(made, 3700);
  const Catalogue a = readText(jpl), b = readText(mpc), c = readText(csv);
  EXPECT_EQ(a.format, CatalogueFormat::JplComets);
  EXPECT_EQ(b.format, CatalogueFormat::MpcComets);
  EXPECT_EQ(c.format, CatalogueFormat::Csv);
  EXPECT_TRUE(a.problems.empty() && b.problems.empty() && c.problems.empty())
      << (a.problems.empty() ? b.problems.empty() ? c.problems.front().reason : b.problems.front().reason
                             : a.problems.front().reason);
  ASSERT_EQ(a.entries.size(), static_cast<size_t>(made));
  ASSERT_EQ(b.entries.size(), a.entries.size());
  ASSERT_EQ(c.entries.size(), a.entries.size());
  for (size_t k = 0; k < a.entries.size(); ++k) {
    SCOPED_TRACE(a.entries[k].name);
    EXPECT_EQ(b.entries[k].name, a.entries[k].name);
    EXPECT_EQ(c.entries[k].name, a.entries[k].name);
    expectSameOrbit(b.entries[k].orbit, a.entries[k].orbit);
    expectSameOrbit(c.entries[k].orbit, a.entries[k].orbit);
    EXPECT_EQ(b.entries[k].line, static_cast<int>(k) + 1);
    EXPECT_EQ(c.entries[k].line, static_cast<int>(k) + 2);
    if (HasFailure()) break;
  }
}

// A CSV of the list's own texts (the names, the numbers as the columns
// print them, the perihelion date split) reads as the list does; so does the
// same list with a perihelion time given as a Julian date through the
// column tp, to the conversion's last bit.
TEST(Csv, TheListsOwnTextsAndJulianDates) {
  std::ifstream f(COMETS);
  std::string line, csv = "\xEF\xBB\xBF" "Full_Name,Q,E,I,OM,W,peri_year,peri_month,peri_day\r\n";
  std::getline(f, line);
  std::getline(f, line);
  while (std::getline(f, line)) {
    const std::string tp = trimmed(line.substr(105, 14));
    const size_t point = tp.find('.');
    csv += csvQuoted(trimmed(line.substr(0, 44))) + "," + trimmed(line.substr(52, 11)) + "," +
           trimmed(line.substr(64, 10)) + "," + trimmed(line.substr(75, 9)) + "," +
           trimmed(line.substr(95, 9)) + "," + trimmed(line.substr(85, 9)) + "," +
           tp.substr(0, point - 4) + "," + tp.substr(point - 4, 2) + "," + tp.substr(point - 2) + "\r\n";
  }
  const Catalogue list = read_catalogue_file(COMETS);
  const Catalogue c = readText(csv);
  EXPECT_EQ(c.format, CatalogueFormat::Csv);
  ASSERT_EQ(c.entries.size(), list.entries.size());
  ASSERT_EQ(c.problems.size(), list.problems.size());
  for (size_t k = 0; k < c.entries.size(); ++k) {
    SCOPED_TRACE(list.entries[k].name);
    EXPECT_EQ(c.entries[k].name, list.entries[k].name);
    expectSameOrbit(c.entries[k].orbit, list.entries[k].orbit);
    if (HasFailure()) break;
  }
  for (size_t k = 0; k < c.problems.size(); ++k) EXPECT_EQ(c.problems[k].reason, list.problems[k].reason);

  // The columns of an export of JPL's small-body database: tp a Julian date.
  std::string sbdb = "full_name,e,q,i,om,w,tp\n";
  char buf[512];
  for (const CatalogueEntry& e : list.entries) {
    std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", csvQuoted(e.name).c_str(),
                  e.orbit.eccentricity, e.orbit.perihelion_distance, e.orbit.inclination,
                  e.orbit.ascending_node, e.orbit.argument_of_perihelion,
                  julian_date_from_centuries(e.orbit.perihelion_time));
    sbdb += buf;
  }
  const Catalogue s = readText(sbdb);
  ASSERT_EQ(s.entries.size(), list.entries.size());
  for (size_t k = 0; k < s.entries.size(); ++k) {
    const ParentOrbit& o = list.entries[k].orbit;
    const double jd = julian_date_from_centuries(o.perihelion_time);
    expectSameOrbit(s.entries[k].orbit,
                    ParentOrbit{o.perihelion_distance, o.eccentricity, o.argument_of_perihelion,
                                o.ascending_node, o.inclination, centuries_from_julian_date(jd), std::nullopt});
    if (HasFailure()) break;
  }
}

TEST(Csv, TheShowersOfTheExamples) {
  const Catalogue c = read_catalogue_file(std::string(SHOWER_SOURCE_DIR) + "/examples/showers.csv");
  EXPECT_EQ(c.format, CatalogueFormat::Csv);
  EXPECT_TRUE(c.problems.empty());
  ASSERT_EQ(c.entries.size(), 18u);
  // The Perseids' parent: columns w and i for peri and incl, parent for the name.
  EXPECT_EQ(c.entries[0].name, "109P/Swift-Tuttle");
  expectSameOrbit(c.entries[0].orbit, ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217,
                                                                        139.38119, 113.45382, {1992, 12, 11.99978}));
}

TEST(Csv, QuotedFieldsBlankLinesAndLineNumbers) {
  const Catalogue c = readText(
      "name,q,e,peri,node,incl,tp\n"
      "\n"
      "\"Comet, \"\"the\"\" first\",1,0.5,10,20,30,2451545\n"
      "   \n"
      "\"a name over\ntwo lines\",1,0.5,10,20,30,2451545.5\n"
      "last,1,0.5,10,20,30,2451546\n");
  EXPECT_TRUE(c.problems.empty());
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0].name, "Comet, \"the\" first");
  EXPECT_EQ(c.entries[0].line, 3);
  EXPECT_EQ(c.entries[0].orbit.perihelion_time, 0.0);
  EXPECT_EQ(c.entries[1].name, "a name over\ntwo lines");
  EXPECT_EQ(c.entries[1].line, 5);
  EXPECT_EQ(c.entries[2].line, 7);
}

TEST(Recognition, FormatsByTheirContent) {
  const std::string jplData =
      "109P/Swift-Tuttle                             50000  0.95951616 0.96322576 113.45382 152.98217 "
      "139.38119 19921211.99978 JPL 32";
  const std::string mpcData =
      "0109P         1992 12 11.9998  0.959516  0.963226  152.9822  139.3812  113.4538  20260101   4.0  "
      "6.0  109P/Swift-Tuttle                                        MPC 12345";
  const struct {
    const char* label;
    std::string text;
    CatalogueFormat format;
    size_t entries;
  } cases[] = {
      {"JPL with its header", "Num  Name\n-------- ----\n" + jplData + "\n", CatalogueFormat::JplComets, 1},
      {"JPL without header", jplData + "\n" + jplData + "\n", CatalogueFormat::JplComets, 2},
      {"MPC", mpcData + "\n" + mpcData + "\n", CatalogueFormat::MpcComets, 2},
      {"MPC, CRLF and blank lines first", "\r\n\r\n" + mpcData + "\r\n", CatalogueFormat::MpcComets, 1},
      {"CSV", "name,q,e,peri,node,incl,tp\n109P/Swift-Tuttle,1,0,0,0,0,2451545\n", CatalogueFormat::Csv, 1},
      {"empty", "", CatalogueFormat::Unknown, 0},
      {"blank lines only", "\n  \n\n", CatalogueFormat::Unknown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_EQ(cat.format, c.format);
    EXPECT_EQ(cat.entries.size(), c.entries);
    EXPECT_TRUE(cat.problems.empty()) << cat.problems.front().reason;
    if (!cat.entries.empty()) {
      EXPECT_EQ(cat.entries[0].name, "109P/Swift-Tuttle");
    }
  }
}

// Lines that are not taken: each reported with its line and reason, and
// whether it could not be read at all or lies outside the ranges; the lines
// around it are read.
// The Perseids' parent as a line of the JPL list and as a line of the MPC's
// comet elements, each in its own columns.
const std::string jpl =
    "109P/Swift-Tuttle                             50000  0.95951616 0.96322576 113.45382 152.98217 "
    "139.38119 19921211.99978 JPL 32";
const std::string mpc =
    "0109P         1992 12 11.9998  0.959516  0.963226  152.9822  139.3812  113.4538  20260101   4.0  "
    "6.0  109P/Swift-Tuttle                                        MPC 12345";

// A line with text written over it from a column on (counted from 1).
std::string overwritten(std::string line, int column, const std::string& text) {
  line.replace(static_cast<size_t>(column - 1), text.size(), text);
  return line;
}
std::string jplWith(int column, const std::string& text) { return overwritten(jpl, column, text); }
std::string mpcWith(int column, const std::string& text) { return overwritten(mpc, column, text); }

TEST(Problems, EachWithItsReason) {
  const std::string jplHeader = "Num  Name\n---- ----\n";
  const std::string csvHeader = "name,q,e,peri,node,incl,peri_year,peri_month,peri_day\n";
  const std::string csvGood = "x,1,0.5,10,20,30,2026,1,1.5";
  const struct {
    const char* label;
    std::string text;  // a good line, the faulty one, a good line
    bool unreadable;
    std::string reason;
  } cases[] = {
      {"JPL short line", jplHeader + jpl + "\n" + jpl.substr(0, 100) + "\n" + jpl + "\n", true,
       "line too short: 100 characters, the perihelion time ends in column 119"},
      {"JPL q not a number", jplHeader + jpl + "\n" + jplWith(56, "9595x616") + "\n" + jpl + "\n", true,
       "q in columns 53-63 \"0.9595x616\" is not a number"},
      {"JPL e blank", jplHeader + jpl + "\n" + jplWith(65, "          ") + "\n" + jpl + "\n", true,
       "e in columns 65-74 is empty"},
      {"JPL e too large", jplHeader + jpl + "\n" + jplWith(65, "     1e999") + "\n" + jpl + "\n", true,
       "e in columns 65-74 \"1e999\" is too large"},
      {"JPL perihelion time not a date", jplHeader + jpl + "\n" + jplWith(106, "1992-12-11.999") + "\n" + jpl + "\n",
       true, "perihelion time in columns 106-119 \"1992-12-11.999\" is not a date yyyymmdd.ddddd"},
      {"JPL month 13", jplHeader + jpl + "\n" + jplWith(106, "19921311.99978") + "\n" + jpl + "\n", false,
       "month of perihelion passage 13 is out of range: accepted is a whole number from 1 to 12"},
      {"JPL q of 10 AU", jplHeader + jpl + "\n" + jplWith(53, "10.00000000") + "\n" + jpl + "\n", false,
       "perihelion distance 10 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {"JPL inclination of 180", jplHeader + jpl + "\n" + jplWith(76, "180.00000") + "\n" + jpl + "\n", false,
       "inclination 180 is out of range: accepted is from 0 to less than 180 degrees"},
      {"MPC short line", mpc + "\n" + mpc.substr(0, 60) + "\n" + mpc + "\n", true,
       "line too short: 60 characters, the inclination ends in column 79"},
      {"MPC month not a number", mpc + "\n" + mpcWith(20, "1x") + "\n" + mpc + "\n", true,
       "month of perihelion in columns 20-21 \"1x\" is not a whole number"},
      {"MPC node of 360", mpc + "\n" + mpcWith(62, "360.0000") + "\n" + mpc + "\n", false,
       "longitude of the ascending node 360 is out of range: accepted is from 0 to less than 360 degrees"},
      {"MPC day 32", mpc + "\n" + mpcWith(23, "32.0000") + "\n" + mpc + "\n", false,
       "day of perihelion passage 32 is out of range: accepted is from 0 to less than 32 days"},
      {"CSV too few fields", csvHeader + csvGood + "\nx,1,0.5\n" + csvGood + "\n", true,
       "3 fields, the columns read need 9"},
      {"CSV q empty", csvHeader + csvGood + "\nx,,0.5,10,20,30,2026,1,1.5\n" + csvGood + "\n", true, "q is empty"},
      {"CSV day not a number", csvHeader + csvGood + "\nx,1,0.5,10,20,30,2026,1,1.5x\n" + csvGood + "\n", true,
       "peri_day \"1.5x\" is not a number"},
      {"CSV year not whole", csvHeader + csvGood + "\nx,1,0.5,10,20,30,2026.5,1,1.5\n" + csvGood + "\n", true,
       "peri_year \"2026.5\" is not a whole number"},
      {"CSV year 10000", csvHeader + csvGood + "\nx,1,0.5,10,20,30,10000,1,1.5\n" + csvGood + "\n", false,
       "year of perihelion passage 10000 is out of range: accepted is a whole number from -9999 to 9999"},
      {"CSV e of 10", csvHeader + csvGood + "\nx,1,10,10,20,30,2026,1,1.5\n" + csvGood + "\n", false,
       "eccentricity 10 is out of range: accepted is from 0 to less than 10"},
      {"CSV Julian date out of range", "name,q,e,peri,node,incl,tp\nx,1,0.5,10,20,30,2451545\nx,1,0.5,10,20,30,1e9\n"
       "x,1,0.5,10,20,30,2451545\n", false,
       "Julian date of perihelion passage 1e+09 is out of range: accepted is from -1930712.5 to less "
       "than 5373484.5 days"},
      // Fixed columns shifted by a character too many or too few before a
      // field: read as they stood, q would be 0.9595161 and the year 199.
      {"JPL shifted by a leading blank", jplHeader + jpl + "\n " + jpl + "\n" + jpl + "\n", true,
       "columns shifted: column 52, between the epoch and q, holds \"0\" where a blank belongs"},
      {"JPL name one character shorter", jplHeader + jpl + "\n" + jpl.substr(0, 4) + jpl.substr(5) + "\n" + jpl + "\n",
       true, "columns shifted: the epoch in columns 45-51 \"50000\" does not end in column 51"},
      {"JPL perihelion time with a digit too many", jplHeader + jpl + "\n" + jplWith(106, "19921211.999781") + "\n" +
       jpl + "\n", true, "columns shifted: column 120, after the perihelion time, holds \"1\" where a blank belongs"},
      {"JPL q right-aligned one column early", jplHeader + jpl + "\n" + jplWith(53, "0.95951616 ") + "\n" + jpl + "\n",
       true, "columns shifted: q in columns 53-63 \"0.95951616\" does not end in column 63"},
      {"MPC shifted by a leading blank", mpc + "\n " + mpc + "\n" + mpc + "\n", true,
       "columns shifted: column 19, between the year of perihelion and the month of perihelion, holds \"2\" "
       "where a blank belongs"},
      {"MPC q one column early", mpc + "\n" + mpcWith(30, "0.959516 ") + "\n" + mpc + "\n", true,
       "columns shifted: column 30, between the day of perihelion and q, holds \"0\" where a blank belongs"},
      {"MPC designation into column 13", mpc + "\n" + mpcWith(13, "X") + "\n" + mpc + "\n", true,
       "columns shifted: column 13, between the designation and the year of perihelion, holds \"X\" where a "
       "blank belongs"},
      // Lines longer than 1 MiB, passed over unread.
      {"JPL line too long", jplHeader + jpl + "\n" + jpl + std::string(1 << 20, ' ') + "\n" + jpl + "\n", true,
       "line too long: more than 1048576 characters (1 MiB), the longest line read; it is passed over"},
      {"MPC line too long", mpc + "\n" + mpc + std::string(1 << 20, ' ') + "\n" + mpc + "\n", true,
       "line too long: more than 1048576 characters (1 MiB), the longest line read; it is passed over"},
      {"CSV line too long", csvHeader + csvGood + "\nx,1,0.5,10,20,30,2026,1,1." + std::string(1 << 20, '5') + "\n" +
       csvGood + "\n", true,
       "line too long: more than 1048576 characters (1 MiB), the longest line read; it is passed over"},
      // A quote that is never closed: its line is reported, the next read.
      {"CSV quote never closed", csvHeader + csvGood + "\n\"open,1,0.5,10,20,30,2026,1,1.5\n" + csvGood + "\n", true,
       "unterminated quote: a quoted field opened on this line is not closed within 8 lines (a quoted field may "
       "run over 8 lines at most); the line is skipped and the lines after it are read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_EQ(cat.entries.size(), 2u);
    ASSERT_EQ(cat.problems.size(), 1u);
    const CatalogueProblem& p = cat.problems[0];
    EXPECT_EQ(p.reason, c.reason);
    EXPECT_EQ(p.unreadable, c.unreadable);
    EXPECT_EQ(p.file, "test");
    EXPECT_EQ(p.line, cat.entries[0].line + 1);
  }
}

// A file that is no catalogue, or a CSV header without the columns needed:
// one problem at its first line, and nothing read.
TEST(Problems, FilesThatAreNoCatalogue) {
  const struct {
    const char* label;
    std::string text;
    std::string reason;
  } cases[] = {
      {"text", "\nhello world\n1 2 3\n",
       "not a catalogue of a known format: neither JPL's comet list (two header lines, then fixed columns), "
       "nor the Minor Planet Center's one-line comet elements or minor-planet orbits, nor CSV with a header "
       "line naming the columns name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day (or a,ma,epoch)"},
      {"CSV without node and a perihelion time", "name,q,e,peri,incl,peri_year\nx,1,0.5,10,30,2026\n",
       "the CSV header names no column node, tp (or peri_year, peri_month and peri_day, or ma and epoch)"},
      // A quantity in two columns, or the perihelion passage in both forms,
      // would be read from one of them without a word.
      {"CSV with q twice", "name,q,Q,e,peri,node,incl,tp\nx,1,2,0.5,10,20,30,2451545\n",
       "the CSV header names q twice: columns 2 (q) and 3 (q)"},
      {"CSV with peri and w", "name,q,e,w,node,incl,peri,tp\nx,1,0.5,10,20,30,11,2451545\n",
       "the CSV header names peri twice: columns 4 (w) and 7 (peri)"},
      {"CSV with tp and a date", "name,q,e,peri,node,incl,tp,peri_year,peri_month,peri_day\n"
       "x,1,0.5,10,20,30,2451545,2026,1,1.5\n",
       "the CSV header gives the perihelion passage twice, as tp and as peri_year, peri_month, peri_day: keep one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_TRUE(cat.entries.empty());
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason, c.reason);
    EXPECT_TRUE(cat.problems[0].unreadable);
    EXPECT_EQ(cat.problems[0].line, c.text[0] == '\n' ? 2 : 1);
  }
  EXPECT_THROW(read_catalogue_file("/nonexistent/catalogue"), std::runtime_error);
}

// The reader holds one line at a time and counts what it took and skipped.
TEST(Reader, CountsAndReportsAsItGoes) {
  std::istringstream in("name,q,e,peri,node,incl,tp\nx,1,0.5,10,20,30,2451545\ny,20,0.5,10,20,30,2451545\n"
                        "z,1,a,10,20,30,2451545\nw,1,0.5,10,20,30,2451545\n");
  CatalogueReader reader(in, "cat.csv");
  std::vector<int> reported;
  reader.on_problem([&](const CatalogueProblem& p) { reported.push_back(p.line); });
  CatalogueEntry e;
  ASSERT_TRUE(reader.next(e));
  EXPECT_EQ(e.name, "x");
  EXPECT_TRUE(reported.empty());
  ASSERT_TRUE(reader.next(e));
  EXPECT_EQ(e.name, "w");
  EXPECT_EQ(reported, (std::vector<int>{3, 4}));
  EXPECT_FALSE(reader.next(e));
  EXPECT_FALSE(reader.next(e));
  EXPECT_EQ(reader.entries(), 2);
  EXPECT_EQ(reader.out_of_range(), 1);
  EXPECT_EQ(reader.unreadable(), 1);
  EXPECT_EQ(reader.format(), CatalogueFormat::Csv);
  EXPECT_EQ(reader.file(), "cat.csv");
}

// Cases of each format, a row each: what is read (the names, in order), the
// problems' reasons, and the format recognised.
TEST(Readers, CasesOfEachFormat) {
  const std::string mpcNoName = mpc.substr(0, 102) + std::string(56, ' ') + mpc.substr(158);
  const std::string csvHeader = "name,q,e,peri,node,incl,peri_year,peri_month,peri_day\n";
  using Names = std::vector<std::string>;
  const struct {
    const char* label;
    std::string text;
    CatalogueFormat format;
    Names names;
    Names reasons;
  } cases[] = {
      {"MPC: a blank name, columns 103-158, falls back to columns 1-12", mpcNoName + "\n" + mpc + "\n",
       CatalogueFormat::MpcComets, {"0109P", "109P/Swift-Tuttle"}, {}},
      {"MPC: the name's columns missing, the line ending after i", mpc.substr(0, 79) + "\n",
       CatalogueFormat::MpcComets, {"0109P"}, {}},
      {"CSV: a tab before a field", csvHeader + "a,\t1,0.5,10,20,30,2026,1,1.5\nb\t,1,0.5,10,20,\t30\t,2026,1,1.5\n",
       CatalogueFormat::Csv, {"a", "b"}, {}},
      {"JPL: a tab for a blank between fields", jplWith(64, "\t") + "\n" + jpl + "\n", CatalogueFormat::JplComets,
       {"109P/Swift-Tuttle", "109P/Swift-Tuttle"}, {}},
      {"CSV: +-5 as a whole number refused", csvHeader + "a,1,0.5,10,20,30,+-5,1,1.5\nb,1,0.5,10,20,30,+5,1,1.5\n",
       CatalogueFormat::Csv, {"b"}, {"peri_year \"+-5\" is not a whole number"}},
      {"JPL without header, a comma in the first name", jplWith(1, "C/2024 A1 (Smith, Jones)") + "\n" + jpl + "\n",
       CatalogueFormat::JplComets, {"C/2024 A1 (Smith, Jones)", "109P/Swift-Tuttle"}, {}},
      // A faulty first line does not hide the format of the lines after it
      // (regression: the whole file was "not a catalogue of a known format").
      {"MPC: a faulty first line", mpcWith(34, " ") + "\n" + mpc + "\n", CatalogueFormat::MpcComets,
       {"109P/Swift-Tuttle"}, {"q in columns 31-39 \"0. 59516\" is not a number"}},
      {"JPL without header: a faulty first line", jplWith(56, "x") + "\n" + jpl + "\n", CatalogueFormat::JplComets,
       {"109P/Swift-Tuttle"}, {"q in columns 53-63 \"0.x5951616\" is not a number"}},
      {"CSV: fields quoted or not", csvHeader + "\"a\",\"1\",0.5,\"10\",20,30,\"2026\",1,1.5\n"
       "b,1,\"0.5\",10,\" 20 \",30,2026,\"1\",\"1.5\"\n\"c, \"\"the third\"\"\",1,0.5,10,20,30,2026,1,1.5\n",
       CatalogueFormat::Csv, {"a", "b", "c, \"the third\""}, {}},
      {"CSV: a quoted number that is none", csvHeader + "a,\"1,5\",0.5,10,20,30,2026,1,1.5\n", CatalogueFormat::Csv, {},
       {"q \"1,5\" is not a number"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_EQ(cat.format, c.format);
    Names names, reasons;
    for (const CatalogueEntry& e : cat.entries) names.push_back(e.name);
    for (const CatalogueProblem& p : cat.problems) reasons.push_back(p.reason);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(reasons, c.reasons);
    for (const CatalogueEntry& e : cat.entries) {
      // Every row is the same orbit, whatever its format.
      EXPECT_EQ(e.orbit.perihelion_distance, c.format == CatalogueFormat::Csv ? 1.0
                                                : c.format == CatalogueFormat::JplComets ? 0.95951616 : 0.959516);
    }
  }
}

// The format of a catalogue is Unknown until it is recognised, and the
// reader's workings are no part of its public header.
template <typename T>
concept ImplInView = requires { typename T::Impl; };

TEST(Readers, FormatUnknownUntilRecognisedAndTheReaderOpaque) {
  const Catalogue none;
  EXPECT_EQ(none.format, CatalogueFormat::Unknown);
  EXPECT_EQ(readText("").format, CatalogueFormat::Unknown);
  EXPECT_FALSE(ImplInView<CatalogueReader>);
}

// A file that is no catalogue stands for no object: the reader says so, and
// counts its one problem among the unreadable.
TEST(Reader, TellsAFileThatIsNoCatalogue) {
  const struct {
    const char* label;
    std::string text;
    bool notACatalogue;
    long unreadable;
  } cases[] = {
      {"text", "hello world\n1 2 3\n", true, 1},
      {"CSV without the columns needed", "name,q,e\nx,1,0.5\n", true, 1},
      {"empty", "", false, 0},
      {"a catalogue with a line that cannot be read", "name,q,e,peri,node,incl,tp\nx,1,a,10,20,30,2451545\n", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in(c.text);
    CatalogueReader reader(in, "f");
    CatalogueEntry e;
    while (reader.next(e)) {
    }
    EXPECT_EQ(reader.not_a_catalogue(), c.notACatalogue);
    EXPECT_EQ(reader.unreadable(), c.unreadable);
    EXPECT_EQ(reader.entries(), 0);
  }
}

}  // namespace
}  // namespace shower

namespace shower {
namespace {

// The epoch of osculation where a format gives one: JPL's list in columns
// 45-51 as a Modified Julian Date (JD - 2400000.5), the MPC's comet lines in
// columns 82-89 as yyyymmdd at 0h TT, a CSV's column epoch as a Julian date.
// A blank epoch is none; a faulty one is the line's problem, as any field's.
TEST(Epochs, ReadWhereTheFormatGivesOne) {
  const std::string csvHeader = "name,q,e,peri,node,incl,tp,epoch\n";
  const struct {
    const char* label;
    std::string line;  // a file of this one line (with the CSV's header)
    std::optional<double> epoch;
    std::string reason;  // empty: read
    bool unreadable;
  } cases[] = {
      {"JPL MJD 50000", jpl, 2450000.5, "", false},
      // 3D/Biela's elements of 1832 in the comet list: a negative MJD.
      {"JPL negative MJD", jplWith(45, "  -9480"), 2390520.5, "", false},
      {"JPL blank epoch", jplWith(45, "       "), std::nullopt, "", false},
      {"JPL epoch not a number", jplWith(45, "  5x000"), std::nullopt,
       "epoch in columns 45-51 \"5x000\" is not a number", true},
      // 2026 January 1.0: 2000 January 1.0 (JD 2451544.5) and 26 years of
      // 365 days with 7 leap days (2000, 2004, ..., 2024).
      {"MPC 20260101", mpc, 2451544.5 + 26 * 365 + 7, "", false},
      {"MPC blank epoch", mpcWith(82, "        "), std::nullopt, "", false},
      {"MPC line ending before the epoch", mpc.substr(0, 79), std::nullopt, "", false},
      {"MPC epoch not a date", mpcWith(82, "2026-1-1"), std::nullopt,
       "epoch in columns 82-89 \"2026-1-1\" is not a date yyyymmdd", true},
      {"MPC epoch of month 13", mpcWith(82, "20261301"), std::nullopt,
       "epoch in columns 82-89 2026-13-01 is out of range: accepted is a date of the years -9999 to 9999", false},
      // 29 February of a common year is no day; of a leap year, 1402 days
      // before 2000 January 1.0 (307 days left of 1996, then 1997 to 1999).
      {"MPC epoch of 29 February 2025", mpcWith(82, "20250229"), std::nullopt,
       "epoch in columns 82-89 2025-02-29 is out of range: the day is beyond the length of its month", false},
      {"MPC epoch of 29 February 1996", mpcWith(82, "19960229"), 2451544.5 - 1402, "", false},
      {"MPC epoch of 31 April", mpcWith(82, "20260431"), std::nullopt,
       "epoch in columns 82-89 2026-04-31 is out of range: the day is beyond the length of its month", false},
      {"CSV epoch", csvHeader + "x,1,0.5,10,20,30,2451545,2461000.5", 2461000.5, "", false},
      {"CSV empty epoch", csvHeader + "x,1,0.5,10,20,30,2451545, ", std::nullopt, "", false},
      {"CSV epoch not a number", csvHeader + "x,1,0.5,10,20,30,2451545,J2000", std::nullopt,
       "epoch \"J2000\" is not a number", true},
      {"CSV epoch out of range", csvHeader + "x,1,0.5,10,20,30,2451545,1e9", std::nullopt,
       "Julian date of the epoch 1e+09 is out of range: accepted is from -1930712.5 to less than 5373484.5 "
       "days",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.line + "\n");
    if (c.reason.empty()) {
      ASSERT_EQ(cat.entries.size(), 1u) << cat.problems.front().reason;
      EXPECT_EQ(cat.entries[0].orbit.epoch_jd, c.epoch);
    } else {
      EXPECT_TRUE(cat.entries.empty());
      ASSERT_EQ(cat.problems.size(), 1u);
      EXPECT_EQ(cat.problems[0].reason, c.reason);
      EXPECT_EQ(cat.problems[0].unreadable, c.unreadable);
    }
  }
}

}  // namespace
}  // namespace shower
