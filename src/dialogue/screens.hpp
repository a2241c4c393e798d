// The result screens and their menus: geocentric data, mean orbits with the
// approach information, the legend, and the screen for an orbit to which no
// method applies.
#pragma once

#include "dialogue/console.hpp"
#include "run/prediction.hpp"
#include "shower/predict.hpp"

namespace shower {

// Where the menus lead: back into the dialogue, or to the end of the run (the
// stop message written).
enum class Reentry { AllData, YearOnly, Quit };

// The screens are written from the typed prediction; the geocentric screen's
// best-method lines also read the D of the fits that count as not applicable
// (they name the method of the smallest value stored when no method applies
// to an arc).
void GEOSCREEN(Console& con, const RunPrediction& p);
// The same for a prediction known by its public result alone (read back from
// records, say): a best-method line of an arc to which no method applies then
// names method Q.
void GEOSCREEN(Console& con, const Prediction& p);
void ORBSCREEN(Console& con, const Prediction& p);
void LEGENDSCREEN(Console& con);
void NOMETHODSCREEN(Console& con);

// Shows the screen that follows a computation run (geocentric, or no-method
// when no method applies) and runs the menus until the user asks for new data
// (AllData), another year (YearOnly) or quits (Quit, after the stop message).
Reentry SCREENS(Console& con, const RunPrediction& p);

}  // namespace shower
