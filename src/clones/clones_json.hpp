// The clones' summaries written into a JSON text (predict's JSON, the
// server's predictions).
#pragma once

#include "scan/writer.hpp"
#include "shower/clones.hpp"

namespace shower {

// {"seed", "drawn", "dropped", "kept"}; the seed as a decimal string (a
// 64-bit number is beyond a JSON reader's doubles).
void clone_counts_json(JsonWriter& w, const CloneSummary& s);
// {"applies", "applies_share", "best", "best_share", "alpha": {...}, ...,
// "ellipse": {...} or null}; each quantity {"nominal", "median", "sigma1":
// [low, high], "sigma2": [low, high], "sd"}; after "max_jd" (TT), "max_utc":
// the same moments as UTC texts {"nominal", "median", "sigma1", "sigma2"}.
void clone_method_json(JsonWriter& w, const MethodCloneSummary& m);
// {"with_approach", "within_001_share", "within_005_share", "min_dist": {...}}.
void clone_arc_json(JsonWriter& w, const ArcCloneSummary& a);

}  // namespace shower
