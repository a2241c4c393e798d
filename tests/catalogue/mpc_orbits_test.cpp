// The Minor Planet Center's minor-planet orbits (MPCORB.DAT, NEA.txt): the
// packed dates and designations unpacked as the MPC's own examples have
// them, the orbit from the mean anomaly at the epoch, the recognition of the
// format with and without MPCORB.DAT's header, and the lines not taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/fields.hpp"
#include "shower/catalogue.hpp"

namespace shower {
namespace {

Catalogue readText(const std::string& text) {
  std::istringstream in(text);
  return read_catalogue(in, "test");
}

// One line of the format, its fields in their columns (H and G, the
// reference and the counts as an MPCORB.DAT line has them).
struct OrbitText {
  std::string designation = "03200", epoch = "K2611";
  double m = 90.0, peri = 322.18, node = 265.21, incl = 22.26, e = 0.5, n = 0.5, a = 2.0;
  std::string name = "(3200) Phaethon";
};

std::string orbitLine(const OrbitText& t) {
  char buf[300];
  std::snprintf(buf, sizeof buf,
                "%-7s %5s %5s %5s %9.5f  %9.5f  %9.5f  %9.5f  %9.7f %11.8f %11.7f  0 MPO123456  5000  40 "
                "1983-2024 0.45 M-v 3Ek MPCLINUX   0000 %-28s 20240101",
                t.designation.c_str(), "14.31", " 0.15", t.epoch.c_str(), t.m, t.peri, t.node, t.incl, t.e, t.n, t.a,
                t.name.c_str());
  return buf;
}

// The packed forms and what they stand for, as the MPC's pages give them:
// "Packed Dates" (https://www.minorplanetcenter.net/iau/info/PackedDates.html)
// and "Packed Provisional and Permanent Designations"
// (https://www.minorplanetcenter.net/iau/info/PackedDes.html; its table of
// numbered objects: 03202, 50000, A0345 = 100345, a0017 = 360017, K3289 =
// 203289, ~0000 = 620000, ~000z = 620061, ~AZaz = 3140113, ~zzzz = 15396335).
TEST(MpcPacked, DatesAsTheMpcsExamples) {
  const struct {
    const char* packed;
    int year, month, day;
  } dates[] = {
      {"J9611", 1996, 1, 1}, {"J961A", 1996, 1, 10}, {"J969U", 1996, 9, 30},
      {"J96A1", 1996, 10, 1}, {"K01AM", 2001, 10, 22}, {"I99CV", 1899, 12, 31},
      {"J962T", 1996, 2, 29},  // 1996 a leap year
      {"K204U", 2020, 4, 30},
  };
  for (const auto& d : dates) {
    SCOPED_TRACE(d.packed);
    const auto date = catalogue::unpackDate(d.packed);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->year, d.year);
    EXPECT_EQ(date->month, d.month);
    EXPECT_EQ(date->day, d.day);
  }
  // No century L, no month 13 (D), no day 0 or 32 (W), not five characters;
  // no day beyond its month's length: 31 February, 29 February of a common
  // year (2025; 1900, divisible by 100 and not by 400), 31 April.
  for (const char* bad : {"L2611", "K26D1", "K2610", "K261W", "K261", "K26111", "K2 11", "k2611", "K262V", "K252T",
                          "J002T", "K264V"}) {
    EXPECT_FALSE(catalogue::unpackDate(bad).has_value()) << bad;
  }
}

TEST(MpcPacked, DesignationsAsTheMpcsExamples) {
  const struct {
    const char* packed;
    const char* unpacked;
  } cases[] = {
      // Numbered.
      {"00433", "(433)"}, {"03202", "(3202)"}, {"50000", "(50000)"}, {"A0345", "(100345)"},
      {"a0017", "(360017)"}, {"K3289", "(203289)"}, {"z9999", "(619999)"},
      {"~0000", "(620000)"}, {"~000z", "(620061)"}, {"~AZaz", "(3140113)"}, {"~zzzz", "(15396335)"},
      // Numbered in a field of seven columns, as columns 1-7 hold them.
      {"00433  ", "(433)"},
      // Provisional, with the cycle count.
      {"J95X00A", "1995 XA"}, {"J95X01L", "1995 XL1"}, {"J95F13B", "1995 FB13"}, {"J98SA8Q", "1998 SQ108"},
      {"J98SC7V", "1998 SV127"}, {"J98SG2S", "1998 SS162"}, {"K99AJ3Z", "2099 AZ193"}, {"K08Aa0A", "2008 AA360"},
      {"K07Tf8A", "2007 TA418"}, {"K19A00A", "2019 AA"}, {"I01A00A", "1801 AA"},
      // The surveys.
      {"PLS2040", "2040 P-L"}, {"T1S3138", "3138 T-1"}, {"T2S1010", "1010 T-2"}, {"T3S4101", "4101 T-3"},
      // The extended scheme: the 15,501st object of 2026's half-month C is
      // 2026 CA620 (620 cycles of 25 letters), the last of four base-62
      // digits (14,776,335 more) 2026 CL591673.
      {"_QC0000", "2026 CA620"}, {"_QC0001", "2026 CB620"}, {"_QCzzzz", "2026 CL591673"},
      // None of the forms: nothing.
      {"00000", ""}, {"A034x", ""}, {"~00-0", ""}, {"J95I00A", ""}, {"J95X00I", ""}, {"J95X0AA", ""},
      {"L95X00A", ""}, {"PLS20X0", ""}, {"T4S3138", ""}, {"_QI0000", ""}, {"0043", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(catalogue::unpackDesignation(c.packed), c.unpacked) << c.packed;
  }
}

// The orbit of a line: q = a(1 - e); the perihelion passage nearest the
// epoch, tp = epoch - M/n with M in (-180, 180]; the epoch carried. With n
// = 0.5 degrees a day every time below is exact in binary.
TEST(MpcOrbits, OrbitFromTheMeanAnomalyAtTheEpoch) {
  // K2611 = 2026 January 1.0 TT: 2000 January 1.0 (JD 2451544.5) and 26
  // years of 365 days with 7 leap days.
  const double epoch = 2451544.5 + 26 * 365 + 7;
  const struct {
    double m;
    double days;  // tp - epoch
  } cases[] = {
      {0.0, 0.0},     {90.0, -180.0},  {180.0, -360.0},  // M = 180: the passage before
      {180.5, 359.0}, {200.0, 320.0},  {359.5, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    OrbitText t;
    t.m = c.m;
    const Catalogue cat = readText(orbitLine(t) + "\n");
    EXPECT_EQ(cat.format, CatalogueFormat::MpcOrbits);
    ASSERT_EQ(cat.entries.size(), 1u) << cat.problems.front().reason;
    const ParentOrbit& o = cat.entries[0].orbit;
    EXPECT_EQ(o.perihelion_distance, 1.0);  // 2 AU x (1 - 0.5)
    EXPECT_EQ(o.eccentricity, 0.5);
    EXPECT_EQ(o.argument_of_perihelion, 322.18);
    EXPECT_EQ(o.ascending_node, 265.21);
    EXPECT_EQ(o.inclination, 22.26);
    EXPECT_EQ(o.epoch_jd, epoch);
    EXPECT_EQ(o.perihelion_time, centuries_from_julian_date(epoch + c.days));
  }
  EXPECT_EQ(catalogue::reducedMeanAnomaly(-180.0), 180.0);
  EXPECT_EQ(catalogue::reducedMeanAnomaly(540.0), 180.0);
  EXPECT_EQ(catalogue::reducedMeanAnomaly(-190.0), 170.0);
}

// The name: columns 167-194 where they are not blank, otherwise the packed
// designation unpacked as the MPC writes it, otherwise the packed text.
TEST(MpcOrbits, NamesOfTheLines) {
  const struct {
    const char* designation;
    const char* name;
    const char* read;
  } cases[] = {
      {"03200", "(3200) Phaethon", "(3200) Phaethon"},
      {"03200", "", "(3200)"},
      {"K03E01H", "", "2003 EH1"},
      {"K04T10G", "2004 TG10", "2004 TG10"},
      {"PLS2040", "", "2040 P-L"},
      {"0#1234", "", "0#1234"},
  };
  for (const auto& c : cases) {
    OrbitText t;
    t.designation = c.designation;
    t.name = c.name;
    const Catalogue cat = readText(orbitLine(t) + "\n");
    ASSERT_EQ(cat.entries.size(), 1u) << c.designation;
    EXPECT_EQ(cat.entries[0].name, c.read) << c.designation;
  }
  // A line that ends after a (NEA.txt's lines hold all columns, but a
  // shortened export may not): named by its designation.
  const Catalogue cat = readText(orbitLine(OrbitText{}).substr(0, 103) + "\n");
  ASSERT_EQ(cat.entries.size(), 1u);
  EXPECT_EQ(cat.entries[0].name, "(3200)");
}

// The format recognised by its content: lines alone (NEA.txt), MPCORB.DAT
// with its header of text up to the row of dashes and the blank lines of
// its sections, a header of column names with its rule alone (not JPL's
// list), a header whose first line has a comma (not a CSV header).
TEST(MpcOrbits, RecognisedWithAndWithoutTheHeader) {
  OrbitText second;
  second.designation = "K03E01H";
  second.name = "2003 EH1";
  const std::string lines = orbitLine(OrbitText{}) + "\n" + orbitLine(second) + "\n";
  const std::string dashes = std::string(160, '-') + "\n";
  std::string header = "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n\n";
  for (int k = 0; k < 36; ++k) header += "Text of the header, line " + std::to_string(k) + ".\n";
  header += "Des'n     H     G   Epoch     M        Peri.      Node       Incl.       e            n           a\n";
  const struct {
    const char* label;
    std::string text;
    int firstLine;
  } cases[] = {
      {"lines alone", lines, 1},
      {"CRLF and blank lines first", "\r\n\r\n" + orbitLine(OrbitText{}) + "\r\n" + orbitLine(second) + "\r\n", 3},
      {"MPCORB.DAT's header and sections", header + dashes + lines + "\n\n" + lines, 41},
      {"column names and their rule", "Des'n     H     G   Epoch\n" + dashes + lines, 3},
      {"a header with a comma first", "Orbits, as of today\n" + dashes + "\n" + lines, 4},
      {"a faulty first line", orbitLine(OrbitText{}).substr(0, 30) + "\n" + lines, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_EQ(cat.format, CatalogueFormat::MpcOrbits);
    ASSERT_GE(cat.entries.size(), 2u);
    EXPECT_EQ(cat.entries[0].name, "(3200) Phaethon");
    EXPECT_EQ(cat.entries[1].name, "2003 EH1");
    EXPECT_EQ(cat.entries[0].line, c.firstLine);
    EXPECT_EQ(cat.problems.size(), std::string(c.label) == "a faulty first line" ? 1u : 0u);
  }
  EXPECT_EQ(readText(header + dashes + lines + "\n\n" + lines).entries.size(), 4u);
  EXPECT_STREQ(catalogue_format_name(CatalogueFormat::MpcOrbits), "MPC minor-planet orbits");
  // A header whose rule comes after more lines than MPCORB.DAT's could
  // hold, or a rule followed by no such line: no catalogue.
  std::string longHeader;
  for (int k = 0; k < 120; ++k) longHeader += "text\n";
  for (const std::string& text : {longHeader + dashes + lines, "text\nmore text\n" + dashes + "text again\n" + lines}) {
    const Catalogue cat = readText(text);
    EXPECT_EQ(cat.format, CatalogueFormat::Unknown);
    EXPECT_TRUE(cat.entries.empty());
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason.rfind("not a catalogue of a known format", 0), 0u);
  }
}

// Lines not taken, each between two good lines, with its reason.
TEST(MpcOrbits, ProblemsEachWithItsReason) {
  const std::string good = orbitLine(OrbitText{});
  const auto with = [&](int column, const std::string& text) {
    std::string l = good;
    l.replace(static_cast<size_t>(column - 1), text.size(), text);
    return l;
  };
  const auto elements = [](double e, double n, double a) {
    OrbitText t;
    t.e = e;
    t.n = n;
    t.a = a;
    return orbitLine(t);
  };
  const struct {
    const char* label;
    std::string line;
    bool unreadable;
    std::string reason;
  } cases[] = {
      {"short line", good.substr(0, 100), true, "line too short: 100 characters, the semi-major axis ends in column 103"},
      {"shifted by a leading blank", " " + good, true,
       "columns shifted: column 14, between H and G, holds \"1\" where a blank belongs"},
      {"n one column early", with(81, "0.50000000 "), true,
       "columns shifted: the mean daily motion in columns 81-91 \"0.50000000\" does not end in column 91"},
      {"epoch not a packed date", with(21, "K26D1"), true,
       "epoch in columns 21-25 \"K26D1\" is not a packed date (century I, J or K, two digits of the year, month "
       "and day 1-9 then A, B, C, ...)"},
      {"epoch of 31 February", with(21, "K262V"), true,
       "epoch in columns 21-25 \"K262V\" is no date: its day is beyond the length of its month"},
      {"M not a number", with(27, " 90.0x000"), true, "mean anomaly in columns 27-35 \"90.0x000\" is not a number"},
      // The format writes 0 <= M < 360: nothing else is reduced as if it were.
      {"M of 1e300", with(27, " 1.0e+300"), false,
       "mean anomaly in columns 27-35 1.0e+300 is out of range: accepted is from 0 to less than 360 degrees"},
      {"M of 360", with(27, "360.00000"), false,
       "mean anomaly in columns 27-35 360.00000 is out of range: accepted is from 0 to less than 360 degrees"},
      {"M negative", with(27, " -0.00010"), false,
       "mean anomaly in columns 27-35 -0.00010 is out of range: accepted is from 0 to less than 360 degrees"},
      // A tiny n: the passage M/n = 9e9 days before the epoch, named by the
      // elements it comes from.
      {"n of 1e-8", with(81, " 0.00000001"), false,
       "perihelion passage epoch - M/n = JD -8997538958.5 (mean anomaly 90 degrees, mean daily motion 1e-08 "
       "degrees a day) is out of range: accepted is from -1930712.5 to less than 5373484.5 days"},
      {"a blank", with(93, "           "), true, "a in columns 93-103 is empty"},
      {"n of zero", elements(0.5, 0.0, 2.0), false,
       "mean daily motion 0 is out of range: accepted is greater than 0 degrees a day"},
      {"e of 1", elements(1.0, 0.5, 2.0), false,
       "semi-major axis 2 AU with eccentricity 1 is out of range: accepted is a > 0 for e < 1 (an ellipse) and "
       "a < 0 for e > 1 (a hyperbola)"},
      {"q of 18 AU", elements(0.1, 0.5, 20.0), false,
       "perihelion distance 18 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {"node of 360", with(49, "360.00000"), false,
       "longitude of the ascending node 360 is out of range: accepted is from 0 to less than 360 degrees"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(good + "\n" + c.line + "\n" + good + "\n");
    EXPECT_EQ(cat.format, CatalogueFormat::MpcOrbits);
    EXPECT_EQ(cat.entries.size(), 2u);
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason, c.reason);
    EXPECT_EQ(cat.problems[0].unreadable, c.unreadable);
    EXPECT_EQ(cat.problems[0].line, 2);
  }
}

}  // namespace
}  // namespace shower
