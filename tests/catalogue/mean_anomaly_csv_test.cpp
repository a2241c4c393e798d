// CSV exports of JPL's small-body database by mean anomaly (a, e, i, om, w,
// ma, epoch, and n or not): the perihelion distance and passage from them,
// the columns a header must name, and the rows not taken.
#include <gtest/gtest.h>

#include <cmath>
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

// 2026 January 1.0 TT.
constexpr double EPOCH = 2461041.5;

// Kepler's third law with Gauss's constant: one AU gives the mean motion of
// the Gaussian year, 2 pi / k = 365.2568983 days (Standish 2004, "The
// Astronomical Unit now", Proc. IAU Colloq. 196, 163), and n goes as
// a^(-3/2). The year's seven decimals hold it to 5e-8 days in 365, 1.4e-10
// of it: n to 1.4e-10 degrees a day.
TEST(MeanAnomalyCsv, MeanMotionFromTheSemiMajorAxis) {
  EXPECT_NEAR(catalogue::meanMotionOfAxis(1.0), 360.0 / 365.2568983, 1.4e-10);
  EXPECT_NEAR(catalogue::meanMotionOfAxis(4.0), catalogue::meanMotionOfAxis(1.0) / 8.0, 1e-15);
  EXPECT_EQ(catalogue::meanMotionOfAxis(-4.0), catalogue::meanMotionOfAxis(4.0));
}

TEST(MeanAnomalyCsv, OrbitsOfTheExports) {
  const double n2 = catalogue::meanMotionOfAxis(2.0);
  const struct {
    const char* label;
    std::string text;
    double q, tpDays;  // tp - EPOCH
    bool epoch;        // the epoch carried
  } cases[] = {
      // The asteroid export's fields: n from a; M = 200 is the passage 160
      // degrees of mean motion after the epoch.
      {"full_name,a,e,i,om,w,ma,epoch", "full_name,a,e,i,om,w,ma,epoch\n\"  3200 Phaethon (1983 TB)\",2,0.5,22,265,322,200,2461041.5\n",
       1.0, 160.0 / n2, true},
      {"n given, per_y and per read", "full_name,a,e,i,om,w,ma,epoch,n,per_y,per\nx,2,0.5,22,265,322,200,2461041.5,0.5,2.8,1030\n",
       1.0, 320.0, true},
      {"an empty n: from a", "full_name,a,e,i,om,w,ma,epoch,n\nx,2,0.5,22,265,322,90,2461041.5,\n", 1.0, -90.0 / n2, true},
      {"q without a", "name,q,e,incl,node,peri,ma,epoch,n\nx,1,0.5,22,265,322,90,2461041.5,0.5\n", 1.0, -180.0, true},
      // A hyperbola as JPL gives it, a < 0: M as it is, not reduced.
      {"a hyperbola", "full_name,a,e,i,om,w,ma,epoch\nx,-2,1.5,22,265,322,200,2461041.5\n", 1.0, -200.0 / n2, true},
      // tp wins where it is given; a stands for q where q is absent.
      {"tp and ma both", "full_name,q,e,i,om,w,tp,ma,epoch\nx,1,0.5,22,265,322,2461000.5,200,2461041.5\n", 1.0,
       -41.0, true},
      {"a for q, with tp", "full_name,a,e,i,om,w,tp\nx,2,0.5,22,265,322,2461000.5\n", 1.0, -41.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(c.text);
    EXPECT_EQ(cat.format, CatalogueFormat::Csv);
    ASSERT_EQ(cat.entries.size(), 1u) << cat.problems.front().reason;
    const ParentOrbit& o = cat.entries[0].orbit;
    EXPECT_EQ(o.perihelion_distance, c.q);
    EXPECT_EQ(o.inclination, 22.0);
    EXPECT_EQ(o.ascending_node, 265.0);
    EXPECT_EQ(o.argument_of_perihelion, 322.0);
    EXPECT_EQ(o.perihelion_time, centuries_from_julian_date(EPOCH + c.tpDays));
    EXPECT_EQ(o.epoch_jd.has_value(), c.epoch);
    if (c.epoch) {
      EXPECT_EQ(*o.epoch_jd, EPOCH);
    }
  }
  EXPECT_EQ(readText(cases[0].text).entries[0].name, "3200 Phaethon (1983 TB)");
}

// A header without a perihelion passage in any of its forms, or without q
// and a, is refused naming the columns it lacks; rows with faulty fields
// are the rows' problems.
TEST(MeanAnomalyCsv, HeadersAndRowsRefused) {
  const struct {
    const char* header;
    const char* reason;
  } headers[] = {
      {"full_name,a,e,i,om,w", "the CSV header names no column tp (or peri_year, peri_month and peri_day, or ma and epoch)"},
      // One of ma and epoch: the other is what is missing.
      {"full_name,a,e,i,om,w,ma",
       "the CSV header names no column epoch: with ma, the mean-anomaly form needs epoch too (or give tp, or "
       "peri_year, peri_month and peri_day)"},
      {"full_name,e,i,om,w,ma",
       "the CSV header names no column q (or a), epoch: with ma, the mean-anomaly form needs epoch too (or give tp, "
       "or peri_year, peri_month and peri_day)"},
      {"full_name,a,e,i,om,w,epoch",
       "the CSV header names no column ma: with a and epoch, the mean-anomaly form needs ma too (or give tp, or "
       "peri_year, peri_month and peri_day)"},
      {"full_name,q,e,i,om,w,epoch", "the CSV header names no column tp (or peri_year, peri_month and peri_day, or ma and epoch)"},
      {"full_name,e,i,om,w,ma,epoch", "the CSV header names no column q (or a)"},
      {"full_name,a,a,e,i,om,w,ma,epoch", "the CSV header names a twice: columns 2 (a) and 3 (a)"},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.header);
    const Catalogue cat = readText(std::string(h.header) + "\nx,2,2,0.5,22,265,322,200,2461041.5\n");
    EXPECT_TRUE(cat.entries.empty());
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason, h.reason);
  }
  const std::string header = "full_name,a,e,i,om,w,ma,epoch,n\n";
  const std::string good = "g,2,0.5,22,265,322,200,2461041.5,0.5\n";
  const struct {
    const char* row;
    bool unreadable;
    const char* reason;
  } rows[] = {
      {"x,2,0.5,22,265,322,200,,0.5", true, "epoch is empty"},
      {"x,2,0.5,22,265,322,2OO,2461041.5,0.5", true, "ma \"2OO\" is not a number"},
      {"x,-2,0.5,22,265,322,200,2461041.5,0.5", false,
       "semi-major axis -2 AU with eccentricity 0.5 is out of range: accepted is a > 0 for e < 1 (an ellipse) and a "
       "< 0 for e > 1 (a hyperbola)"},
      {"x,2,0.5,22,265,322,200,2461041.5,-0.5", false,
       "mean daily motion -0.5 is out of range: accepted is greater than 0 degrees a day"},
      {"x,2,0.5,22,265,322,200,9e9,0.5", false,
       "Julian date of the epoch 9e+09 is out of range: accepted is from -1930712.5 to less than 5373484.5 days"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const Catalogue cat = readText(header + good + r.row + "\n" + good);
    EXPECT_EQ(cat.entries.size(), 2u);
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason, r.reason);
    EXPECT_EQ(cat.problems[0].unreadable, r.unreadable);
    EXPECT_EQ(cat.problems[0].line, 3);
  }
}

// A row with both q and a: a (1 - e) must be q to the rounding of the three
// values' digits (half a unit of each one's last digit, carried through the
// formula); beyond it the row holds two orbits, and is refused.
TEST(MeanAnomalyCsv, QAndAThatDisagreeAreRefused) {
  const struct {
    const char* header;
    const char* row;
    const char* reason;  // empty: taken
  } cases[] = {
      // a (1 - e) = 2 x 0.5 = 1 exactly; e to 0.05, a and q to 0.5.
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,1,2,0.5,22,265,322,200,2461041.5", ""},
      // 1e-7 within 5e-8 + 0.5 x 5e-8 + 2 x 5e-8 = 1.75e-7 (and 1e-12 of q);
      // 4e-7 not within 5e-8 + 0.5 x 5e-8 + 2 x 5e-9 = 8.5e-8.
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,1.0000001,2.0000000,0.5000000,22,265,322,200,2461041.5", ""},
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,1.0000004,2.0000000,0.50000000,22,265,322,200,2461041.5",
       "q 1.0000004 and a 2.0000000 with e 0.50000000 disagree: a (1 - e) = 1 AU, 4e-07 AU from q, more than the "
       "rounding of their digits (8.5e-08 AU)"},
      // a (1 - e) = 0.1400642 from a, e of four decimals, and a q of another
      // orbit: 0.005 + 0.1102 x 0.0005 + 1.271 x 0.00005 = 0.00512.
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,0.1400642,1.271,0.8898,22,265,322,200,2461041.5", ""},
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,0.16,1.271,0.8898,22,265,322,200,2461041.5",
       "q 0.16 and a 1.271 with e 0.8898 disagree: a (1 - e) = 0.1400642 AU, 0.0199 AU from q, more than the "
       "rounding of their digits (0.00512 AU)"},
      // In the perihelion-time form too; an exponent counts in the digits.
      {"full_name,q,a,e,i,om,w,tp", "x,1.4e-1,1.271,0.8898,22,265,322,2461041.5", ""},
      {"full_name,q,a,e,i,om,w,tp", "x,1.50e-1,1.271,0.8898,22,265,322,2461041.5",
       "q 1.50e-1 and a 1.271 with e 0.8898 disagree: a (1 - e) = 0.1400642 AU, 0.00994 AU from q, more than the "
       "rounding of their digits (0.000619 AU)"},
      // One of them empty: the other is taken.
      {"full_name,q,a,e,i,om,w,ma,epoch", "x,,1.271,0.8898,22,265,322,200,2461041.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const Catalogue cat = readText(std::string(c.header) + "\n" + c.row + "\n");
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(cat.entries.size(), 1u);
      EXPECT_TRUE(cat.problems.empty()) << cat.problems[0].reason;
      continue;
    }
    EXPECT_TRUE(cat.entries.empty());
    ASSERT_EQ(cat.problems.size(), 1u);
    EXPECT_EQ(cat.problems[0].reason, c.reason);
    EXPECT_TRUE(cat.problems[0].unreadable);
    EXPECT_EQ(cat.problems[0].line, 2);
  }
}

}  // namespace
}  // namespace shower
