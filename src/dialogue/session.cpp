#include "dialogue/session.hpp"

#include "dialogue/dialogue.hpp"
#include "dialogue/run.hpp"
#include "dialogue/screens.hpp"
#include "failure.hpp"

namespace shower {

// SESSION - the main loop: dialogue, computation run, screens and menus, and
// from a menu back into the dialogue (all data, or the year only) or to the
// end. The inputs and the result tables live for the whole run.
//
// A failed consistency test inside a computing routine shows an empty record,
// its message record and, for some tests, the offending value, and ends the
// run with the ordinary stop; nothing of the computation is shown.
void SESSION(Console& con) {
  Inputs in;
  Tables t;
  Reentry entry = Reentry::AllData;
  bool fromMenu = false;
  for (;;) {
    if (entry == Reentry::AllData) {
      ASKALLDATA(con, in, fromMenu);
    } else {
      ASKYEAR(con, in);
    }
    try {
      COMPUTE(in.TBEG, in.TEND, in.EB, t);
    } catch (const ConsistencyFailure& failure) {
      con.write({slash, failure.record});
      if (failure.value) con.writeList(*failure.value);
      con.stop();
    }
    entry = SCREENS(con, t, in.YINV);
    fromMenu = true;
  }
}

}  // namespace shower
