// The prediction as text for a reader: the orbit as understood, then for
// each year and arc the results of every method with its name spelled out,
// the best method and the approach, with units, needing no legend.
#pragma once

#include <string>

#include "shower/clones.hpp"
#include "shower/predict.hpp"
#include "shower/showers.hpp"

namespace shower::cli {

// The parent orbit, one element a line, each as read (the shortest decimal
// form of the double).
std::string orbitText(const ParentOrbit& orbit);

// The note of a year far from the epoch of the elements (far_from_epoch),
// e.g. "the elements are of 1832, 197 years before 2029: ..."; empty when
// the year is not far from it or the orbit has no epoch.
std::string epochNote(const ParentOrbit& orbit, int year);

// The results of one year: the note of a year far from the epoch of the
// elements, then both arcs. With a list of showers, each arc's best method
// is matched against it, and a line under the best method says which known
// shower it looks like (up to options.count of them), or that none matches.
// With the clones' summary, their spread under each method's row, and the
// arc's distribution of distances from the Earth's orbit.
std::string predictionText(const Prediction& p, const ShowerList* showers = nullptr,
                           const MatchOptions& options = {}, const CloneSummary* clones = nullptr);

// A value rounded to d decimals as the dialogue's screens round it, with a
// zero before the point ("0.888", "-0.5"); "nan" or "inf" when not finite.
std::string screenFixed(double x, int d);

}  // namespace shower::cli
