// The tables of a computation run as the public, typed prediction, and back:
// the screens are written from the typed prediction and the little the run
// keeps beyond it.
#pragma once

#include <array>
#include <optional>

#include "records.hpp"
#include "run/run.hpp"
#include "shower/predict.hpp"

namespace shower {

// The D of each method's fit on one arc that counts as not applicable
// although the method computed it (99.999 or more, other than 9.99e+98), by
// method number - 1; empty for a method that applies, one that was stopped,
// and one that stored 9.99e+98.
using RejectedD = std::array<std::optional<double>, NMETHODS>;

// A prediction as the run made it. The public result leaves out the D of a
// fit that counts as not applicable; the run kept it in its tables, and the
// best-method line of an arc to which no method applies names the method of
// the smallest value stored, such a D included.
struct RunPrediction {
  Prediction result;
  RejectedD rejectedPre{}, rejectedPost{};

  const RejectedD& rejected(Arc a) const {
    return a == Arc::PrePerihelion ? rejectedPre : rejectedPost;
  }
};

// The typed prediction of a completed run: a method's arc is applicable when
// its D is below 99.999 (or not a number); a stopped method carries its
// message in both arcs; the approach of an arc is present when its nearest
// point lies on the arc and a distance was recorded.
RunPrediction predictionFromTables(const Tables& t, const ParentOrbit& orbit, int year);

// predict(orbit, year, workspace) with what the run keeps beyond the public
// result. Throws InputError when the orbit or the year is outside its range.
RunPrediction predictRun(const ParentOrbit& orbit, int year, Workspace& workspace);

// predict(orbit, year, workspace) reading the Earth from a complete year
// (shared: that year's EarthYear, only read, or null: the run evaluates what
// it needs itself), as predict() with a YearContext does: the same results to
// the last bit either way. For the scans, which build their years' Earth on
// several threads.
Prediction predictInYear(const ParentOrbit& orbit, int year, const EarthYear* shared, Workspace& workspace);
// The same reading a year evaluated on demand, shared by the threads of the
// clones of one orbit.
Prediction predictInYear(const ParentOrbit& orbit, int year, const EarthYearOnDemand& shared,
                         Workspace& workspace);

// The best method number (1..6) of an arc and its D, chosen from the stored
// values exactly as the run chose them. Without the rejected D (a prediction
// known by its public result alone) an arc to which no method applies names
// method Q, with 9.99e+98.
void bestOfArc(const ArcPrediction& arc, const RejectedD& rejected, int& IB, double& DB);

}  // namespace shower
