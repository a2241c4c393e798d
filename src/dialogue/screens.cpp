#include "dialogue/screens.hpp"

#include "constants.hpp"
#include "time/time.hpp"

namespace shower {

namespace {

// Method letters by method number - 1, and four-character month labels by
// month number - 1.
const char* const METHOD[NMETHODS] = {"Q", "B", "W", "A", "H", "P"};
const char* const MONTH[12] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY ", "JUNE",
                               "JULY", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};

bool notApplicable(double D) { return D >= NOT_APPLICABLE_MIN; }

const char* monthLabel(int IM) { return (IM >= 1 && IM <= 12) ? MONTH[IM - 1] : "****"; }

// One row of the geocentric table; pre: the pre-perihelion arc ("-" before
// the letter), otherwise the post-perihelion arc ("+" after it).
void geoRow(Console& con, int m, bool pre, const Geo& G, double D) {
  const Item head = pre ? Item(std::string("-") + METHOD[m]) : Item(std::string(METHOD[m]) + "+");
  if (notApplicable(D)) {
    con.write({X(2), head, "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *"});
    return;
  }
  int IY = 0;
  int IM = 0;
  double DAY = 0.0;
  JDDATE(G[geo::TMAX], IY, IM, DAY);
  con.write({X(2), head, X(4), F(5, 1, G[geo::ALPHA]), X(2), F(5, 1, G[geo::DELTA]), X(2),
             F(6, 2, G[geo::VG]), X(2), F(6, 2, G[geo::VH]), X(4), F(5, 1, G[geo::L]), X(3),
             A(monthLabel(IM)), X(1), F(4, 1, DAY), X(3), F(6, 3, D)});
}

void orbRow(Console& con, int m, bool pre, const Orbit& O, double D) {
  const Item head = pre ? Item(std::string("-") + METHOD[m]) : Item(std::string(METHOD[m]) + "+");
  if (notApplicable(D)) {
    con.write({X(2), head, "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *"});
    return;
  }
  con.write({X(2), head, X(3), F(7, 4, O[orb::Q]), X(2), F(6, 4, O[orb::E]), X(4),
             F(5, 1, O[orb::PERI]), X(3), F(5, 1, O[orb::NODE]), X(3), F(5, 1, O[orb::INCL]), X(4),
             F(6, 3, D)});
}

void approachLine(Console& con, const char* arc, const Approach& R) {
  con.write({"    (", arc, ") DIST. =", F(8, 3, R[app::DIST]), " AU;   DT =", F(8, 1, R[app::DT]),
             " DAYS;   MIN. DIST. =", F(7, 4, R[app::MINDIST]), " AU"});
}

// Menu answers.
enum class Choice { Geo, Orb, Legend, AllData, YearOnly, Quit, Other };

Choice letter(char c) {
  switch (c) {
    case 'g': case 'G': return Choice::Geo;
    case 'e': case 'E': return Choice::Orb;
    case 'c': case 'C': return Choice::Legend;
    case 'd': case 'D': return Choice::AllData;
    case 'y': case 'Y': return Choice::YearOnly;
    case 'q': case 'Q': return Choice::Quit;
    default: return Choice::Other;
  }
}

const char* const REPEAT_LINE =
    "          <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF INVEST.;";
const char* const QUIT_LINE = "          <Q> - QUIT THE PROGRAM.";
const char* const LEGEND_LINE =
    "          <C> - COMMENT OF DENOTATION AND UNITS OF QUANTITIES DISPLAYED;";

// Writes a menu, reads the letter and asks again on any letter the menu does
// not offer.
template <typename WriteMenu>
Choice menu(Console& con, WriteMenu writeMenu, std::initializer_list<Choice> offered) {
  for (;;) {
    writeMenu();
    const Choice c = letter(con.readA1());
    for (const Choice o : offered) {
      if (c == o) return c;
    }
  }
}

}  // namespace

void GEOSCREEN(Console& con, const Tables& t, int YINV) {
  con.write({slash, slash, slash, " "});
  con.write({"              EQUINOX: 2000.0;       DATA FOR YEAR:", I(5, YINV)});
  con.write({" --------------------------------------------------------------------"});
  con.write({" METH.  ALPHA  DELTA    VG      VH        L     DATE-MAX.    D-DISC."});
  for (int m = 0; m < NMETHODS; ++m) geoRow(con, m, true, t.TGEOPRE[m], t.TDPRE[m]);
  for (int m = 0; m < NMETHODS; ++m) geoRow(con, m, false, t.TGEOPOS[m], t.TDPOS[m]);
  con.write({" --------------------------------------------------------------------"});
  con.write({" FIRST/SECOND (-/+) SET OF DATA CONCERNS THE PRE-/POST-PERIHELION ARC"});
  con.write({" THE BEST METHOD - PRE-PERIHELION ARC:  ", A(METHOD[t.IBPRE - 1]), "     (D =",
             F(6, 3, t.DBPRE), ")"});
  con.write({"                 - POST-PERIHELION ARC: ", A(METHOD[t.IBPOS - 1]), "     (D =",
             F(6, 3, t.DBPOS), ")"});
}

void ORBSCREEN(Console& con, const Tables& t, int YINV) {
  con.write({slash, slash, slash, " "});
  con.write({"        EQUINOX: 2000.0;        DATA FOR YEAR:", I(5, YINV)});
  con.write({" ----------------------------------------------------------"});
  con.write({" METH.     Q       E      PERI.    NODE   INCL.     D-DISC."});
  for (int m = 0; m < NMETHODS; ++m) orbRow(con, m, true, t.TORBPRE[m], t.TDPRE[m]);
  for (int m = 0; m < NMETHODS; ++m) orbRow(con, m, false, t.TORBPOS[m], t.TDPOS[m]);
  con.write({" ----------------------------------------------------------"});
  con.write({" ADDITIONAL INFORMATION:"});
  // Only the anomaly of the nearest point decides: beyond the perihelion it
  // lies on the other arc, and the arc has no approach of its own.
  if (t.APPPRE[app::V] > 360.0) {
    con.write({"    (-)   * NO APPROACH OF PRE-PERIHELION ARC TO THE EARTH`S ORBIT *"});
  } else {
    approachLine(con, "-", t.APPPRE);
  }
  if (t.APPPOS[app::V] < 0.0) {
    con.write({"    (+)   * NO APPROACH OF POST-PERIHELION ARC TO THE EARTH`S ORBIT *"});
  } else {
    approachLine(con, "+", t.APPPOS);
  }
}

void LEGENDSCREEN(Console& con) {
  con.write({slash, slash, slash, " "});
  con.write({"       THE QUANTITIES CONCERNING THE POTENTIAL METEOR SHOWER DISPLAYED:"});
  con.write({" -----------------------------------------------------------------------------"});
  con.write({" ALPHA, DELTA - EQUATORIAL COORDINATES OF RADIANT [DEGREES]"});
  con.write({" VG, VH - GEOCENTRIC AND HELIOCENTRIC VELOCITIES [KM/S]"});
  con.write({" L - SOLAR LONGITUDE IN THE MOMENT OF PREDICTED MAXIMUM [DEGREES]"});
  con.write({" DATE-MAX. - DATE OF THE PREDICTED MAXIMUM [MONTH DAY]"});
  con.write({" THE ELEMENTS OF MEAN ORBIT: Q - PERIHELION DISTANCE [AU], E - ECCENTRICITY,"});
  con.write({"    PERI. - ARGUMENT OF PERIHELION [DEGREES], NODE - LONGITUDE OF NODE [DEGR.],"});
  con.write({"    INCL. - INCLINATION TO ECLIPTIC [DEGREES]"});
  con.write({" D-DISC. - THE VALUE OF D-DISCRIMINANT; D < 0.1 (ROUGHLY) - GOOD PREDICTION,"});
  con.write({"           D > 0.5 (ROUGHLY) - UNREAL PREDICTION"});
  con.write({" DIST. - DISTANCE BETWEEN THE EARTH AND PARENT BODY AT THE MOMENT OF"});
  con.write({"         THE PREDICTED MAXIMUM [AU]"});
  con.write({" DT - TIME ELAPSED FROM THE PASSAGE OF THE PARENT BODY THROUGH THE POINT OF ITS"});
  con.write({"      ORBIT NEAREST TO THE EARTH`S ORBIT AT THE INVESTIGATED SHOWER MAXIMUM"});
  con.write({"      (IF NEGATIVE, THE BODY WILL PASS THE POINT AFTER THE MAXIMUM) [DAYS]"});
  con.write({" MIN. DIST. - THE MINIMUM DISTANCE BETWEEN THE GIVEN ARC OF THE PARENT BODY"});
  con.write({"              AND EARTH`S ORBITS [AU]"});
}

void NOMETHODSCREEN(Console& con) {
  con.write({slash, slash, " NO METHOD IS APPLICABLE FOR THIS TYPE OF PARENT BODY ORBIT.", slash});
}

Reentry SCREENS(Console& con, const Tables& t, int YINV) {
  using C = Choice;
  C screen = NOMETHOD(t) ? C::Other : C::Geo;  // Other stands for the no-method screen
  for (;;) {
    C c;
    switch (screen) {
      case C::Geo:
        GEOSCREEN(con, t, YINV);
        c = menu(
            con,
            [&] {
              con.write({" OPTIONS: <E> - THE ELEMENTS OF FITTED ORBIT;", slash, REPEAT_LINE, slash,
                         LEGEND_LINE, slash, QUIT_LINE});
            },
            {C::Orb, C::AllData, C::YearOnly, C::Legend, C::Quit});
        break;
      case C::Orb:
        ORBSCREEN(con, t, YINV);
        c = menu(
            con,
            [&] {
              con.write({" OPTIONS: <G> - BACK TO THE GEOCENTRIC DATA;", slash, REPEAT_LINE, slash,
                         LEGEND_LINE, slash, QUIT_LINE});
            },
            {C::Geo, C::AllData, C::YearOnly, C::Legend, C::Quit});
        break;
      case C::Legend:
        LEGENDSCREEN(con);
        c = menu(
            con,
            [&] {
              con.write({slash, " OPTIONS: <G> - BACK TO THE GEOCENTRIC DATA;", slash,
                         "          <E> - BACK TO THE ELEMENTS OF THE MEAN ORBIT;", slash,
                         REPEAT_LINE, slash, QUIT_LINE});
            },
            {C::Geo, C::Orb, C::AllData, C::YearOnly, C::Quit});
        break;
      default:
        NOMETHODSCREEN(con);
        c = menu(
            con,
            [&] {
              con.write({slash,
                         " OPTIONS: <D/Y> - REPEAT OF COMPUTING WITH ANOTHER INPUT DATA/YEAR OF "
                         "INVEST.;",
                         slash, QUIT_LINE});
            },
            {C::AllData, C::YearOnly, C::Quit});
        break;
    }
    switch (c) {
      case C::AllData: return Reentry::AllData;
      case C::YearOnly: return Reentry::YearOnly;
      case C::Quit: con.stop();
      default: screen = c; break;
    }
  }
}

}  // namespace shower
