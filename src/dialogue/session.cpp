#include "dialogue/session.hpp"

#include "dialogue/dialogue.hpp"
#include "dialogue/screens.hpp"
#include "shower/predict.hpp"

namespace shower {

// SESSION - the main loop: dialogue, computation run, screens and menus, and
// from a menu back into the dialogue (all data, or the year only) or to the
// end. The inputs and the working storage of the computation live for the
// whole run.
//
// A failed consistency test inside a computing routine shows an empty record,
// its message record and, for some tests, the offending value, and ends the
// run with the ordinary stop; nothing of the computation is shown. Of several
// failures of one computation the first in the order of the methods is shown.
void SESSION(Console& con) {
  Inputs in;
  Workspace workspace;
  Reentry entry = Reentry::AllData;
  bool fromMenu = false;
  for (;;) {
    if (entry == Reentry::AllData) {
      ASKALLDATA(con, in, fromMenu);
    } else {
      ASKYEAR(con, in);
    }
    const ParentOrbit orbit{in.EB[orb::Q],    in.EB[orb::E],    in.EB[orb::PERI],
                            in.EB[orb::NODE], in.EB[orb::INCL], in.EB[orb::TPERI]};
    const Prediction p = predict(orbit, in.YINV, workspace);
    if (const ConsistencyStop* failure = p.first_stop()) {
      con.write({slash, "  " + failure->message});
      if (failure->value) con.writeList(*failure->value);
      con.stop();
    }
    entry = SCREENS(con, p);
    fromMenu = true;
  }
}

}  // namespace shower
