// The clones of one object for one year inside the library's scans, which
// hold the years' Earth themselves.
#pragma once

#include <cstdint>

#include "shower/clones.hpp"

namespace shower {

class EarthYear;

// The nominal prediction and the clones' summary on the calling thread, with
// the year's Earth shared (shared) or, null, one built here for the clones
// (their thousand predictions would otherwise each evaluate the Earth): the
// same results to the last bit either way, as predict_clones_here gives them.
CloneResult predictClonesInYear(const ParentOrbit& nominal, const OrbitUncertainty& u, int year,
                                const EarthYear* shared, Workspace& ws, long clones, std::uint64_t seed);

}  // namespace shower
