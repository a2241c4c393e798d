#include "dialogue/session.hpp"

#include <istream>
#include <ostream>

#include "dialogue/dialogue.hpp"
#include "dialogue/screens.hpp"
#include "run/prediction.hpp"
#include "shower/predict.hpp"

namespace shower {

// SESSION - the main loop: dialogue, computation run, screens and menus, and
// from a menu back into the dialogue (all data, or the year only) or to the
// end. The inputs and the working storage of the computation live for the
// whole run.
//
// A failed consistency test inside a computing routine shows an empty record,
// its message record and, for some tests, the offending value, and ends the
// run with the stop message; nothing of the computation is shown. Of several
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
                            in.EB[orb::NODE], in.EB[orb::INCL], in.EB[orb::TPERI], std::nullopt};
    const RunPrediction run = predictRun(orbit, in.YINV, workspace);
    if (const ConsistencyStop* failure = run.result.first_stop()) {
      con.write({slash, "  " + failure->message});
      if (failure->value) con.writeList(*failure->value);
      try {
        con.stop();
      } catch (const ProgramStop&) {
        ConsistencyStopped stopped;
        stopped.message = failure->message;
        throw stopped;
      }
    }
    entry = SCREENS(con, run);
    if (entry == Reentry::Quit) return;
    fromMenu = true;
  }
}

int runDialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  Console con(in, out);
  try {
    SESSION(con);
    return 0;
  } catch (const ConsistencyStopped& stopped) {
    err << "shower: stopped by a failed consistency test: " << stopped.message << "\n";
    return 3;
  } catch (const ProgramStop&) {
    return 0;
  } catch (const InputFailure& failure) {
    out.flush();
    err << "shower: " << failure.what() << "\n";
    return 1;
  } catch (const OutputFailure& failure) {
    err << "shower: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace shower
