// How far the year of investigation lies from the epoch of the elements.
//
// Osculating elements describe the body's orbit at their epoch; the methods
// take them unchanged to the year of investigation. The planets change the
// orbit mostly while the body passes among them, that is at its returns to
// perihelion, so that a body that has not come back since the epoch still
// follows, near the Earth's orbit, the orbit of its elements: a long-period
// comet's elements of 1861 hold until its next return, an unbound orbit's
// hold for good. A short-period body comes back often and is perturbed at
// each return (by Jupiter above all); catalogues refresh its elements at
// each apparition, and elements up to 50 years old are taken as good enough
// so that the recent elements of a comet list are not all noted.
//
// The rule: the elements are far from the year of investigation when the time
// between their epoch and the nearest moment of that year is more than 50
// years and more than one orbital period (an unbound orbit, e >= 1, has none).
#pragma once

#include <optional>

#include "shower/orbit.hpp"

namespace shower {

// The years beyond which the elements of a short-period body are taken as
// far from the year of investigation [Julian years of 365.25 days].
inline constexpr double far_epoch_years = 50.0;

struct EpochDistance {
  // The calendar year of the epoch (the year before 1 is -1).
  int epoch_year = 0;
  // The year of investigation less the epoch's year, in calendar years
  // (positive: the year lies after the epoch); there is no year 0.
  int years = 0;
  // The time from the epoch to the nearest moment of the year of
  // investigation [Julian years of 365.25 days]: 0 when the epoch lies in
  // it.
  double span = 0.0;
  // The orbital period, 2 pi / k * a^1.5 [Julian years]; empty for e >= 1.
  std::optional<double> period;
  // The rule above: span > far_epoch_years and span > period.
  bool far = false;
};

// How far the year lies from the orbit's epoch; empty when the orbit has no
// epoch, or one that is not a finite Julian date of the calendar's range
// (the range of Field::PerihelionJulianDate). Pure: safe on any thread.
std::optional<EpochDistance> epoch_distance(const ParentOrbit& orbit, int year);

// True when the orbit has an epoch and the year lies far from it (the rule
// above); false without an epoch.
bool far_from_epoch(const ParentOrbit& orbit, int year);

}  // namespace shower
