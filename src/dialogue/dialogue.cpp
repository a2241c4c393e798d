#include "dialogue/dialogue.hpp"

#include "shower/orbit.hpp"
#include "time/time.hpp"

namespace shower {

namespace {

// One asking step: the prompt, the answer read through Fw.d, and, while the
// value is refused, the error record and the prompt again. The field's name
// is the question's in the diagnostic of an answer that is not a number.
double askF(Console& con, const char* prompt, int w, int d, Field field, const char* error) {
  for (;;) {
    con.write({prompt});
    const double value = con.readF(w, d, field_name(field));
    if (accepted(field, value)) return value;
    con.write({error});
  }
}

int askI(Console& con, const char* prompt, Field field, const char* error) {
  for (;;) {
    con.write({prompt});
    const int value = con.readI(5, field_name(field));
    if (accepted(field, value)) return value;
    con.write({error});
  }
}

const char* const ANGLE_ERROR =
    " ONLY A VALUE IN THE RANGE FROM 0.0 TO 359.99999 DEGREES IS ACCEPTABLE.";
const char* const YEAR_ERROR = " ONLY A VALUE IN THE RANGE FROM -9999 TO 9999 IS ACCEPTABLE.";

}  // namespace

void ASKALLDATA(Console& con, Inputs& in, bool fromMenu) {
  if (fromMenu) {
    // Thirty empty records and a record holding one blank.
    con.write({slash, slash, slash, slash, slash, slash, slash, slash, slash, slash,
               slash, slash, slash, slash, slash, slash, slash, slash, slash, slash,
               slash, slash, slash, slash, slash, slash, slash, slash, slash, slash, " "});
  }
  con.write({slash, slash});

  Orbit& EB = in.EB;
  // The refusal text of q names 0.0000001 although the test is q > 1e-8.
  EB[orb::Q] = askF(con, " PERIHELION DISTANCE IN AU _._______", 10, 7,
                    Field::PerihelionDistance,
                    " ONLY A VALUE IN THE RANGE FROM 0.0000001 TO 9.9999999 IS ACCEPTABLE.");
  EB[orb::E] = askF(con, " ECCENTRICITY _._______", 10, 7,
                    Field::Eccentricity,
                    " ONLY A VALUE IN THE RANGE FROM 0.0 TO 9.9999999 IS ACCEPTABLE.");
  EB[orb::PERI] = askF(con, " ARGUMENT OF PERIHELION IN DEGREES ___._____", 10, 5,
                       Field::ArgumentOfPerihelion, ANGLE_ERROR);
  EB[orb::NODE] = askF(con, " NODE IN DEGREES ___._____", 10, 5,
                       Field::AscendingNode, ANGLE_ERROR);
  EB[orb::INCL] = askF(con, " INCLINATION IN DEGREES ___._____", 10, 5,
                       Field::Inclination,
                       " ONLY A VALUE IN THE RANGE FROM 0.0 TO 179.99999 DEGREES IS ACCEPTABLE.");
  const int year = askI(con, " DATE OF PERIHELION PASSAGE - YEAR _____",
                        Field::PerihelionYear, YEAR_ERROR);
  const int month = askI(con, "    - MONTH __", Field::PerihelionMonth,
                         " ONLY A VALUE IN THE RANGE FROM 1 TO 12 IS ACCEPTABLE.");
  const double day = askF(con, "    - DAY __._____", 10, 5,
                          Field::PerihelionDay,
                          " ONLY A VALUE IN THE RANGE FROM 0.0 TO 31.99999 IS ACCEPTABLE.");
  // No test ties the day to the month: day 0 is the last day of the month
  // before, and 31 in a 30-day month the first of the next.
  double T1900 = 0.0;
  DATEJD(year, month, day, T1900, EB[orb::TPERI]);

  ASKYEAR(con, in);
}

void ASKYEAR(Console& con, Inputs& in) {
  for (;;) {
    con.write({slash, " YEAR OF INVESTIGATION OF POTENTIAL SHOWER _____"});
    in.YINV = con.readI(5, field_name(Field::Year));
    if (accepted(Field::Year, in.YINV)) break;
    con.write({YEAR_ERROR});
  }
  yearOfInvestigation(in.YINV, in.TBEG, in.TEND);
  con.write({slash, slash, " WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED."});
}

}  // namespace shower
