// The result screens and menus, driven from hand-made tables turned into the
// typed prediction that the screens are written from.
#include "dialogue/screens.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "constants.hpp"
#include "run/prediction.hpp"

namespace shower {
namespace {

constexpr double NA = NOT_APPLICABLE;

// What a fresh console shows for a format of four records (/,/,/," ") and then
// the given records, each quoted with its control blank.
std::string shownAfterFourBlankLines(const std::vector<std::string>& records) {
  std::string s = "\n\n\n";
  for (const std::string& r : records) {
    s += '\n';
    s.append(r, 1);
  }
  return s;
}

// 2026 November 30 at 23h: JD 2461374.5 + 23/24.
const double T_NOV30_23H = (2461374.5 + 23.0 / 24.0 - JD_J2000) / DAYS_PER_CENTURY;

Tables fixture() {
  Tables t;
  t.TDPRE = {0.0567, NA, NA, NA, NA, NA};
  t.TDPOS = {NA, NA, 0.5, NA, NA, 99.999};  // 99.999 itself is not applicable
  t.TGEOPRE[0] = {140.123, 48.25, 58.04, 59.1234, 41.0, 0.0};
  t.TGEOPOS[2] = {0.04, 359.96, -0.04, 11.005, 100.0, T_NOV30_23H};
  t.TGEOPOS[5] = {1.0, 2.0, 3.0, 4.0, 5.0, 0.0};
  t.TORBPRE[0] = {0.9595, 0.9543, 153.0, 139.4, 113.5, 0.0};
  t.TORBPOS[2] = {123.45678, 1.5, 360.0, 0.0, 90.0, 0.0};
  t.IBPRE = 1;
  t.DBPRE = 0.0567;
  t.IBPOS = 3;
  t.DBPOS = 0.5;
  t.APPPRE = {0.26, 0.0123, 1.2345, -12.345, 360.0, 0.0};  // exactly 360 still lies on the arc
  t.APPPOS = {0.26, 0.5, 2.0, 3.0, -0.001, 0.0};           // moved through the perihelion
  return t;
}

// The typed prediction of hand-made tables, as the screens receive it.
RunPrediction typed(const Tables& t, int year) { return predictionFromTables(t, ParentOrbit{}, year); }

const char* const NOT_APPLICABLE_TEXT = "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *";

TEST(Screens, GeocentricScreenColumnsAndBestMethods) {
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out);
  GEOSCREEN(con, typed(fixture(), 2026));
  const std::string na = NOT_APPLICABLE_TEXT;
  EXPECT_EQ(out.str(),
            shownAfterFourBlankLines({
                "              EQUINOX: 2000.0;       DATA FOR YEAR: 2026",
                " --------------------------------------------------------------------",
                " METH.  ALPHA  DELTA    VG      VH        L     DATE-MAX.    D-DISC.",
                "  -Q     48.3   58.0   59.12   41.00    140.1   JAN.  1.5     .057",
                "  -B" + na, "  -W" + na, "  -A" + na, "  -H" + na, "  -P" + na,
                "  Q+" + na, "  B+" + na,
                // -0.04 rounds to zero and loses its sign; 30 November 23h is day 31.0.
                "  W+    360.0     .0   11.01  100.00       .0   NOV. 31.0     .500",
                "  A+" + na, "  H+" + na, "  P+" + na,
                " --------------------------------------------------------------------",
                " FIRST/SECOND (-/+) SET OF DATA CONCERNS THE PRE-/POST-PERIHELION ARC",
                " THE BEST METHOD - PRE-PERIHELION ARC:  Q     (D =  .057)",
                "                 - POST-PERIHELION ARC: W     (D =  .500)",
            }));
}

TEST(Screens, BestMethodLineOfAnArcWithoutAnyMethodShowsAsterisks) {
  Tables t = fixture();
  t.TDPOS.fill(NA);
  t.DBPOS = NA;
  t.IBPOS = 1;
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out);
  GEOSCREEN(con, typed(t, -9999));
  EXPECT_NE(out.str().find("\n             EQUINOX: 2000.0;       DATA FOR YEAR:-9999\n"),
            std::string::npos);
  EXPECT_TRUE(out.str().ends_with("\n                - POST-PERIHELION ARC: Q     (D =******)"))
      << out.str();
}

// An arc without any applicable method: its best-method line names the
// method of the smallest D stored, which may be the D of a fit that counts as
// not applicable; the public result alone does not know it and names Q.
TEST(Screens, BestMethodLineOfAnArcWithoutAnyMethodNamesTheSmallestRejectedD) {
  Tables t = fixture();
  t.TDPOS = {NA, NA, NA, 150.0, 120.0, NA};
  t.IBPOS = 5;
  t.DBPOS = 120.0;
  const struct {
    const char* label;
    bool runView;
    const char* line;
  } cases[] = {
      {"the run's view", true, "\n                - POST-PERIHELION ARC: H     (D =******)"},
      {"the public result alone", false, "\n                - POST-PERIHELION ARC: Q     (D =******)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in;
    std::ostringstream out;
    Console con(in, out);
    const RunPrediction run = typed(t, 2026);
    if (c.runView) {
      GEOSCREEN(con, run);
    } else {
      GEOSCREEN(con, run.result);
    }
    EXPECT_TRUE(out.str().ends_with(c.line)) << out.str();
  }
}

TEST(Screens, MeanOrbitScreenAndApproachLines) {
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out);
  ORBSCREEN(con, typed(fixture(), 2026).result);
  const std::string na = NOT_APPLICABLE_TEXT;
  EXPECT_EQ(out.str(),
            shownAfterFourBlankLines({
                "        EQUINOX: 2000.0;        DATA FOR YEAR: 2026",
                " ----------------------------------------------------------",
                " METH.     Q       E      PERI.    NODE   INCL.     D-DISC.",
                "  -Q     .9595   .9543    153.0   139.4   113.5      .057",
                "  -B" + na, "  -W" + na, "  -A" + na, "  -H" + na, "  -P" + na,
                "  Q+" + na, "  B+" + na,
                "  W+   *******  1.5000    360.0      .0    90.0      .500",
                "  A+" + na, "  H+" + na, "  P+" + na,
                " ----------------------------------------------------------",
                " ADDITIONAL INFORMATION:",
                "    (-) DIST. =   1.235 AU;   DT =   -12.3 DAYS;   MIN. DIST. =  .0123 AU",
                "    (+)   * NO APPROACH OF POST-PERIHELION ARC TO THE EARTH`S ORBIT *",
            }));
}

TEST(Screens, ApproachLinesDependOnTheAnomalyOfTheNearestPoint) {
  Tables t = fixture();
  t.APPPRE[app::V] = 360.001;
  // Exactly 0 still lies on the arc; a DT beyond the asymptote and a minimum
  // distance too wide for its field show asterisks.
  t.APPPOS = {{0.0, 123.0, 0.5, 9.99e+98, 0.0, 0.0}};
  t.APPPOS[app::MINDIST] = 100.0;
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out);
  ORBSCREEN(con, typed(t, 2026).result);
  EXPECT_TRUE(out.str().ends_with(
      "\n   (-)   * NO APPROACH OF PRE-PERIHELION ARC TO THE EARTH`S ORBIT *"
      "\n   (+) DIST. =    .500 AU;   DT =******** DAYS;   MIN. DIST. =******* AU"))
      << out.str();
}

TEST(Screens, NoMethodScreenAndItsMenu) {
  Tables t;
  t.TDPOS.fill(NA);
  t.TDPRE.fill(NA);
  t.DBPOS = NA;
  t.DBPRE = 100.0;
  ASSERT_TRUE(NOMETHOD(t));
  // e, g and c are not offered here: the menu comes again with its blank line.
  std::istringstream in("e\ng\nc\nQ\n");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_EQ(SCREENS(con, typed(t, 2026)), Reentry::Quit);
  const std::string menu =
      "\nOPTIONS: <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;"
      "\n         <Q> - QUIT THE PROGRAM.\n";
  EXPECT_EQ(out.str(), "\n\nNO METHOD IS APPLICABLE FOR THIS TYPE OF PARENT BODY ORBIT.\n\n" + menu +
                           menu + menu + menu + "Stop - Program terminated.\n");
}

TEST(Screens, OneArcWithAMethodIsEnoughForTheGeocentricScreen) {
  Tables t = fixture();
  t.DBPRE = NA;
  EXPECT_FALSE(NOMETHOD(t));
  std::istringstream in("q\n");
  std::ostringstream out;
  Console con(in, out);
  EXPECT_EQ(SCREENS(con, typed(t, 2026)), Reentry::Quit);
  EXPECT_NE(out.str().find("DATA FOR YEAR: 2026"), std::string::npos);
}

// Which way each menu leads: the letters in both cases, anything else shows
// the same menu again; a quit returns after the stop message.
TEST(Screens, MenuLettersLeadBackIntoTheDialogue) {
  const struct {
    const char* script;
    Reentry entry;
    int geoScreens, orbScreens, legendScreens;
  } cases[] = {
      {"d\n", Reentry::AllData, 1, 0, 0},
      {"Y\n", Reentry::YearOnly, 1, 0, 0},
      {"EXIT\nD\n", Reentry::AllData, 1, 1, 0},
      {" e\n\nx\ny\n", Reentry::YearOnly, 1, 0, 0},
      {"c\nC\ne\ng\nE\nc\nG\ny\n", Reentry::YearOnly, 3, 2, 2},
      {"e\nE\nc\nd\n", Reentry::AllData, 1, 1, 1},
      {"c\nq\n", Reentry::Quit, 1, 0, 1},
      {"e\nQ\n", Reentry::Quit, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::istringstream in(c.script);
    std::ostringstream out;
    Console con(in, out);
    EXPECT_EQ(SCREENS(con, typed(fixture(), 2026)), c.entry);
    const std::string s = out.str();
    auto count = [&s](const std::string& what) {
      int n = 0;
      for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("EQUINOX: 2000.0;       DATA"), c.geoScreens);
    EXPECT_EQ(count("EQUINOX: 2000.0;        DATA"), c.orbScreens);
    EXPECT_EQ(count("THE QUANTITIES CONCERNING"), c.legendScreens);
    EXPECT_EQ(s.ends_with("Stop - Program terminated.\n"), c.entry == Reentry::Quit);
  }
}

TEST(Screens, LegendScreen) {
  std::istringstream in;
  std::ostringstream out;
  Console con(in, out);
  LEGENDSCREEN(con);
  EXPECT_EQ(out.str(),
            shownAfterFourBlankLines({
                "       THE QUANTITIES CONCERNING THE POTENTIAL METEOR SHOWER DISPLAYED:",
                " -----------------------------------------------------------------------------",
                " ALPHA, DELTA - EQUATORIAL COORDINATES OF RADIANT [DEGREES]",
                " VG, VH - GEOCENTRIC AND HELIOCENTRIC VELOCITIES [KM/S]",
                " L - SOLAR LONGITUDE IN THE MOMENT OF PREDICTED MAXIMUM [DEGREES]",
                " DATE-MAX. - DATE OF THE PREDICTED MAXIMUM [MONTH DAY]",
                " THE ELEMENTS OF MEAN ORBIT: Q - PERIHELION DISTANCE [AU], E - ECCENTRICITY,",
                "    PERI. - ARGUMENT OF PERIHELION [DEGREES], NODE - LONGITUDE OF NODE [DEGR.],",
                "    INCL. - INCLINATION TO ECLIPTIC [DEGREES]",
                " D-DISC. - THE VALUE OF D-DISCRIMINANT; D < 0.1 (ROUGHLY) - GOOD PREDICTION,",
                "           D > 0.5 (ROUGHLY) - UNREAL PREDICTION",
                " DIST. - DISTANCE BETWEEN THE EARTH AND PARENT BODY AT THE MOMENT OF",
                "         THE PREDICTED MAXIMUM [AU]",
                " DT - TIME ELAPSED FROM THE PASSAGE OF THE PARENT BODY THROUGH THE POINT OF ITS",
                "      ORBIT NEAREST TO THE EARTH`S ORBIT AT THE INVESTIGATED SHOWER MAXIMUM",
                "      (IF NEGATIVE, THE BODY WILL PASS THE POINT AFTER THE MAXIMUM) [DAYS]",
                " MIN. DIST. - THE MINIMUM DISTANCE BETWEEN THE GIVEN ARC OF THE PARENT BODY",
                "              AND EARTH`S ORBITS [AU]",
            }));
  EXPECT_EQ(std::string(" -----------------------------------------------------------------------------")
                .size(),
            78u) << "77 dashes after the control blank";
}

TEST(Screens, MenusRepeatFromTheRecordNamed) {
  std::istringstream in("x\nq\n");
  std::ostringstream out;
  Console con(in, out);
  Tables t = fixture();
  EXPECT_EQ(SCREENS(con, typed(t, 2026)), Reentry::Quit);
  const std::string menuG =
      "OPTIONS: <E> - THE ELEMENTS OF FITTED ORBIT;"
      "\n         <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;"
      "\n         <C> - COMMENT OF DENOTATION AND UNITS OF QUANTITIES DISPLAYED;"
      "\n         <Q> - QUIT THE PROGRAM.\n";
  EXPECT_TRUE(out.str().ends_with("(D =  .500)\n" + menuG + menuG + "Stop - Program terminated.\n"))
      << out.str();

  std::istringstream in2("c\nc\nq\n");
  std::ostringstream out2;
  Console con2(in2, out2);
  EXPECT_EQ(SCREENS(con2, typed(t, 2026)), Reentry::Quit);
  const std::string menuC =
      "\nOPTIONS: <G> - BACK TO THE GEOCENTRIC DATA;"
      "\n         <E> - BACK TO THE ELEMENTS OF THE MEAN ORBIT;"
      "\n         <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;"
      "\n         <Q> - QUIT THE PROGRAM.\n";
  EXPECT_TRUE(out2.str().ends_with("\n             AND EARTH`S ORBITS [AU]\n" + menuC + menuC +
                                   "Stop - Program terminated.\n"))
      << out2.str();

  std::istringstream in3("e\nx\nQ\n");
  std::ostringstream out3;
  Console con3(in3, out3);
  EXPECT_EQ(SCREENS(con3, typed(t, 2026)), Reentry::Quit);
  const std::string menuE =
      "OPTIONS: <G> - BACK TO THE GEOCENTRIC DATA;"
      "\n         <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;"
      "\n         <C> - COMMENT OF DENOTATION AND UNITS OF QUANTITIES DISPLAYED;"
      "\n         <Q> - QUIT THE PROGRAM.\n";
  EXPECT_TRUE(out3.str().ends_with("TO THE EARTH`S ORBIT *\n" + menuE + menuE +
                                   "Stop - Program terminated.\n"))
      << out3.str();
}

}  // namespace
}  // namespace shower
