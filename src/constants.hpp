// Named constants of the program, each with its unit.
#pragma once

#include <cmath>

namespace shower {

// pi, formed as 4*atan(1) by every routine that needs it.
inline double pi() { return 4.0 * std::atan(1.0); }

// The degree [radians per degree], pi/180, formed once by every routine that
// needs it: degrees to radians as x * degree(); radians to degrees the other
// way as (x * 180) / pi, without the factor.
inline double degree() { return pi() / 180.0; }

// Gaussian gravitational constant k [AU^(3/2) / day]: a heliocentric speed in
// AU per day is k*sqrt(2/r - 1/a) with r and a in AU.
inline constexpr double GAUSS_K = 0.01720209895;

// Astronomical unit [km] and day [s], for speeds in km/s.
inline constexpr double KM_PER_AU = 149597870.0;
inline constexpr double SEC_PER_DAY = 86400.0;

// Mean obliquity of the ecliptic of J2000.0 [degrees], turning ecliptic vectors
// into equatorial ones.
inline constexpr double OBLIQUITY_DEG = 23.439291;

// Time scale: Julian centuries of 36525 days from J2000.0 (JD 2451545.0).
inline constexpr double DAYS_PER_CENTURY = 36525.0;
inline constexpr double JD_J2000 = 2451545.0;

// The approach search: NO_APPROACH [AU] is the minimum distance every pass
// starts from, left in the approach record when the search records no point;
// APPROACH_MAX [AU] the largest distance of any use: a pass ends at its first
// distance above it, and an arc whose minimum distance lies above it has no
// approach (method P does not apply to it). NO_APPROACH lies above
// APPROACH_MAX.
inline constexpr double NO_APPROACH = 1111.0;
inline constexpr double APPROACH_MAX = 100.0;

// The D-discriminant stored by a method that cannot predict an arc, and the
// threshold [dimensionless] at and above which any D counts as "not applicable".
inline constexpr double NOT_APPLICABLE = 9.99e+98;
inline constexpr double NOT_APPLICABLE_MIN = 99.999;

}  // namespace shower
