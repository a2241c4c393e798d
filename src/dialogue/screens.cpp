#include "dialogue/screens.hpp"

#include "constants.hpp"
#include "run/prediction.hpp"

namespace shower {

namespace {

// Method letters by method number - 1, and four-character month labels by
// month number - 1.
const char* const METHOD[NMETHODS] = {"Q", "B", "W", "A", "H", "P"};
const char* const MONTH[12] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY ", "JUNE",
                               "JULY", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};

const char* monthLabel(int IM) { return (IM >= 1 && IM <= 12) ? MONTH[IM - 1] : "****"; }

// One row of the geocentric table; pre: the pre-perihelion arc ("-" before
// the letter), otherwise the post-perihelion arc ("+" after it). A method that
// does not apply shows the not-applicable text instead of its values.
Item rowHead(int m, bool pre) {
  return pre ? Item(std::string("-") + METHOD[m]) : Item(std::string(METHOD[m]) + "+");
}

void geoRow(Console& con, int m, bool pre, const MethodOutcome& o) {
  if (!o.prediction) {
    con.write({X(2), rowHead(m, pre), "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *"});
    return;
  }
  const ShowerPrediction& G = *o.prediction;
  con.write({X(2), rowHead(m, pre), X(4), F(5, 1, G.right_ascension), X(2), F(5, 1, G.declination),
             X(2), F(6, 2, G.geocentric_speed), X(2), F(6, 2, G.heliocentric_speed), X(4),
             F(5, 1, G.solar_longitude), X(3), A(monthLabel(G.date_of_maximum.month)), X(1),
             F(4, 1, G.date_of_maximum.day), X(3), F(6, 3, G.d)});
}

void orbRow(Console& con, int m, bool pre, const MethodOutcome& o) {
  if (!o.prediction) {
    con.write({X(2), rowHead(m, pre), "    * THIS METHOD IS NOT APPLICABLE IN THAT CASE *"});
    return;
  }
  const FittedOrbit& O = o.prediction->orbit;
  con.write({X(2), rowHead(m, pre), X(3), F(7, 4, O.perihelion_distance), X(2),
             F(6, 4, O.eccentricity), X(4), F(5, 1, O.argument_of_perihelion), X(3),
             F(5, 1, O.ascending_node), X(3), F(5, 1, O.inclination), X(4), F(6, 3, o.prediction->d)});
}

// The approach of an arc: distances and DT, or the no-approach text. A DT
// beyond the asymptote of a hyperbola is shown as asterisks.
void approachLine(Console& con, bool pre, const std::optional<ArcApproach>& a) {
  if (!a) {
    con.write({pre ? "    (-)   * NO APPROACH OF PRE-PERIHELION ARC TO THE EARTH`S ORBIT *"
                   : "    (+)   * NO APPROACH OF POST-PERIHELION ARC TO THE EARTH`S ORBIT *"});
    return;
  }
  con.write({"    (", pre ? "-" : "+", ") DIST. =", F(8, 3, a->body_distance), " AU;   DT =",
             F(8, 1, a->days_since_nearest_point.value_or(NOT_APPLICABLE)),
             " DAYS;   MIN. DIST. =", F(7, 4, a->min_distance), " AU"});
}

// The best-method line of an arc: the letter and D that the run chose, also
// for an arc to which no method applies (its D then shows as asterisks, and
// the letter is that of the smallest value stored, a rejected D included).
void bestLine(Console& con, const char* text, const ArcPrediction& arc, const RejectedD& rejected) {
  int IB = 1;
  double DB = 0.0;
  bestOfArc(arc, rejected, IB, DB);
  con.write({text, A(METHOD[IB - 1]), "     (D =", F(6, 3, DB), ")"});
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
    const Choice c = letter(con.readA1("menu choice"));
    for (const Choice o : offered) {
      if (c == o) return c;
    }
  }
}

}  // namespace

void GEOSCREEN(Console& con, const RunPrediction& run) {
  const Prediction& p = run.result;
  con.write({slash, slash, slash, " "});
  con.write({"              EQUINOX: 2000.0;       DATA FOR YEAR:", I(5, p.year)});
  con.write({" --------------------------------------------------------------------"});
  con.write({" METH.  ALPHA  DELTA    VG      VH        L     DATE-MAX.    D-DISC."});
  for (int m = 0; m < NMETHODS; ++m) geoRow(con, m, true, p.pre_perihelion.methods[m]);
  for (int m = 0; m < NMETHODS; ++m) geoRow(con, m, false, p.post_perihelion.methods[m]);
  con.write({" --------------------------------------------------------------------"});
  con.write({" FIRST/SECOND (-/+) SET OF DATA CONCERNS THE PRE-/POST-PERIHELION ARC"});
  bestLine(con, " THE BEST METHOD - PRE-PERIHELION ARC:  ", p.pre_perihelion, run.rejectedPre);
  bestLine(con, "                 - POST-PERIHELION ARC: ", p.post_perihelion, run.rejectedPost);
}

void GEOSCREEN(Console& con, const Prediction& p) { GEOSCREEN(con, RunPrediction{p, {}, {}}); }

void ORBSCREEN(Console& con, const Prediction& p) {
  con.write({slash, slash, slash, " "});
  con.write({"        EQUINOX: 2000.0;        DATA FOR YEAR:", I(5, p.year)});
  con.write({" ----------------------------------------------------------"});
  con.write({" METH.     Q       E      PERI.    NODE   INCL.     D-DISC."});
  for (int m = 0; m < NMETHODS; ++m) orbRow(con, m, true, p.pre_perihelion.methods[m]);
  for (int m = 0; m < NMETHODS; ++m) orbRow(con, m, false, p.post_perihelion.methods[m]);
  con.write({" ----------------------------------------------------------"});
  con.write({" ADDITIONAL INFORMATION:"});
  approachLine(con, true, p.pre_perihelion.approach);
  approachLine(con, false, p.post_perihelion.approach);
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

Reentry SCREENS(Console& con, const RunPrediction& run) {
  using C = Choice;
  const Prediction& p = run.result;
  C screen = p.no_method_applies() ? C::Other : C::Geo;  // Other stands for the no-method screen
  for (;;) {
    C c;
    switch (screen) {
      case C::Geo:
        GEOSCREEN(con, run);
        c = menu(
            con,
            [&] {
              con.write({" OPTIONS: <E> - THE ELEMENTS OF FITTED ORBIT;", slash, REPEAT_LINE, slash,
                         LEGEND_LINE, slash, QUIT_LINE});
            },
            {C::Orb, C::AllData, C::YearOnly, C::Legend, C::Quit});
        break;
      case C::Orb:
        ORBSCREEN(con, p);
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
      case C::Quit: con.writeStop(); return Reentry::Quit;
      default: screen = c; break;
    }
  }
}

}  // namespace shower
