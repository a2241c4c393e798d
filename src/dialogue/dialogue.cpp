#include "dialogue/dialogue.hpp"

#include <functional>

#include "time/time.hpp"

namespace shower {

namespace {

// One asking step: the prompt, the answer read through Fw.d, and, while the
// value is refused, the error record and the prompt again.
double askF(Console& con, const char* prompt, int w, int d,
            const std::function<bool(double)>& accepted, const char* error) {
  for (;;) {
    con.write({prompt});
    const double value = con.readF(w, d);
    if (accepted(value)) return value;
    con.write({error});
  }
}

int askI(Console& con, const char* prompt, const std::function<bool(int)>& accepted,
         const char* error) {
  for (;;) {
    con.write({prompt});
    const int value = con.readI(5);
    if (accepted(value)) return value;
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
                    [](double q) { return q > 1e-08 && q < 10.0; },
                    " ONLY A VALUE IN THE RANGE FROM 0.0000001 TO 9.9999999 IS ACCEPTABLE.");
  EB[orb::E] = askF(con, " ECCENTRICITY _._______", 10, 7,
                    [](double e) { return e >= 0.0 && e < 10.0; },
                    " ONLY A VALUE IN THE RANGE FROM 0.0 TO 9.9999999 IS ACCEPTABLE.");
  EB[orb::PERI] = askF(con, " ARGUMENT OF PERIHELION IN DEGREES ___._____", 10, 5,
                       [](double w) { return w >= 0.0 && w < 360.0; }, ANGLE_ERROR);
  EB[orb::NODE] = askF(con, " NODE IN DEGREES ___._____", 10, 5,
                       [](double n) { return n >= 0.0 && n < 360.0; }, ANGLE_ERROR);
  EB[orb::INCL] = askF(con, " INCLINATION IN DEGREES ___._____", 10, 5,
                       [](double i) { return i >= 0.0 && i < 180.0; },
                       " ONLY A VALUE IN THE RANGE FROM 0.0 TO 179.99999 DEGREES IS ACCEPTABLE.");
  const int year = askI(con, " DATE OF PERIHELION PASSAGE - YEAR _____",
                        [](int y) { return y >= -9999 && y <= 9999; }, YEAR_ERROR);
  const int month = askI(con, "    - MONTH __", [](int m) { return m >= 1 && m <= 12; },
                         " ONLY A VALUE IN THE RANGE FROM 1 TO 12 IS ACCEPTABLE.");
  const double day = askF(con, "    - DAY __._____", 10, 5,
                          [](double d) { return d >= 0.0 && d < 32.0; },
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
    in.YINV = con.readI(5);
    if (in.YINV >= -9999 && in.YINV <= 9999) break;
    con.write({YEAR_ERROR});
  }
  double T1900 = 0.0;
  DATEJD(in.YINV, 1, 1.0, T1900, in.TBEG);
  DATEJD(in.YINV + 1, 1, 1.0, T1900, in.TEND);
  con.write({slash, slash, " WAIT FOR A MINUTE, PLEASE, THE COMPUTATION IS EXECUTED."});
}

}  // namespace shower
