// The tables of a computation run as the public, typed prediction, and back:
// the screens are written from the typed prediction alone.
#pragma once

#include "records.hpp"
#include "run/run.hpp"
#include "shower/predict.hpp"

namespace shower {

// The typed prediction of a completed run: a method's arc is applicable when
// its D is below 99.999 (or not a number); a stopped method carries its
// message in both arcs; the approach of an arc is present when its nearest
// point lies on the arc and a distance was recorded.
Prediction predictionFromTables(const Tables& t, const ParentOrbit& orbit, int year);

// The D that the run stored for a method's arc: the prediction's D, the
// rejected D, or 9.99e+98 for a method that does not apply or was stopped.
double storedD(const MethodOutcome& outcome);

// The best method number (1..6) of an arc and its D, chosen from the stored
// values exactly as the run chose them.
void bestOfArc(const ArcPrediction& arc, int& IB, double& DB);

}  // namespace shower
