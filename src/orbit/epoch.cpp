// How far the year of investigation lies from the epoch of the elements.
#include "shower/epoch.hpp"

#include <algorithm>
#include <cmath>

#include "constants.hpp"
#include "shower/time.hpp"

namespace shower {

namespace {

constexpr double DAYS_PER_YEAR = 365.25;  // the Julian year [days]

// The year of the astronomers' count, with a year 0: -1 is 0, -2 is -1.
int astronomicalYear(int year) { return year < 0 ? year + 1 : year; }

// The first moment of a calendar year [Julian date, TT].
double yearStart(int year) {
  return julian_date_from_centuries(centuries_from_date({year, 1, 1.0}));
}

}  // namespace

std::optional<EpochDistance> epoch_distance(const ParentOrbit& orbit, int year) {
  if (!orbit.epoch_jd || !accepted(Field::PerihelionJulianDate, *orbit.epoch_jd)) return std::nullopt;
  const double epoch = *orbit.epoch_jd;
  EpochDistance d;
  d.epoch_year = date_from_centuries(centuries_from_julian_date(epoch)).year;
  d.years = astronomicalYear(year) - astronomicalYear(d.epoch_year);
  // The year runs from its January 1.0 to that of the next (the year after
  // -1 is 1).
  const double start = yearStart(year);
  const double end = yearStart(year == -1 ? 1 : year + 1);
  d.span = std::max({start - epoch, epoch - end, 0.0}) / DAYS_PER_YEAR;
  const double e = orbit.eccentricity;
  if (e < 1.0) {
    // Kepler's third law with Gauss's constant: n = k / a^1.5 radians a day.
    const double a = orbit.perihelion_distance / (1.0 - e);
    d.period = 2.0 * pi() / GAUSS_K * std::pow(a, 1.5) / DAYS_PER_YEAR;
  }
  d.far = d.period && d.span > far_epoch_years && d.span > *d.period;
  return d;
}

bool far_from_epoch(const ParentOrbit& orbit, int year) {
  const std::optional<EpochDistance> d = epoch_distance(orbit, year);
  return d && d->far;
}

}  // namespace shower
