// The fixed-size arrays passed between the routines, and the names of their
// elements. The astronomer's element numbers run from 1; the C++ indices below
// are those numbers less one, mapped here once for the whole program.
#pragma once

#include <array>

namespace shower {

// Orbital elements of the parent body (EB) or of a fitted stream orbit (ORB).
struct Orbit : std::array<double, 6> {};
namespace orb {
inline constexpr int Q = 0;      // 1: perihelion distance q [AU]
inline constexpr int E = 1;      // 2: eccentricity e
inline constexpr int PERI = 2;   // 3: argument of perihelion omega [degrees]
inline constexpr int NODE = 3;   // 4: longitude of the ascending node Omega [degrees]
inline constexpr int INCL = 4;   // 5: inclination i [degrees]
inline constexpr int TPERI = 5;  // 6: EB only: time of perihelion passage [Julian centuries from J2000.0]
}  // namespace orb

// Geocentric record of one arc of a method (GEOPOS, GEOPRE).
struct Geo : std::array<double, 6> {};
namespace geo {
inline constexpr int L = 0;      // 1: solar longitude at the maximum [degrees] (Earth's heliocentric longitude during the search)
inline constexpr int ALPHA = 1;  // 2: right ascension of the radiant, equinox 2000.0 [degrees]
inline constexpr int DELTA = 2;  // 3: declination of the radiant [degrees]
inline constexpr int VG = 3;     // 4: geocentric speed [km/s]
inline constexpr int VH = 4;     // 5: heliocentric speed [km/s]
inline constexpr int TMAX = 5;   // 6: time of the maximum [Julian centuries from J2000.0]
}  // namespace geo

// Approach record of one arc (APPPOS, APPPRE).
struct Approach : std::array<double, 6> {};
namespace app {
inline constexpr int T = 0;        // 1: moment T* of the nearest approach [Julian centuries from J2000.0]
inline constexpr int MINDIST = 1;  // 2: minimum distance arc - Earth's orbit [AU], or NO_APPROACH
inline constexpr int DIST = 2;     // 3: Earth - parent body distance at T* [AU]
inline constexpr int DT = 3;       // 4: time since the body passed the arc's nearest point [days]
inline constexpr int V = 4;        // 5: true anomaly of the arc's nearest point [degrees]
inline constexpr int SPARE = 5;    // 6: no meaning
}  // namespace app

// Earth's mean elements and true anomaly from EARTHORB.
struct Elem : std::array<double, 7> {};
namespace elem {
inline constexpr int A = 0;     // 1: semi-major axis [AU]
inline constexpr int E = 1;     // 2: eccentricity
inline constexpr int L = 2;     // 3: mean longitude [radians, 0..2pi)
inline constexpr int PERI = 3;  // 4: longitude of perihelion [radians, 0..2pi)
inline constexpr int NODE = 4;  // 5: longitude of the ascending node [radians, 0..2pi)
inline constexpr int INCL = 5;  // 6: inclination [radians]
inline constexpr int V = 6;     // 7: true anomaly [radians, 0..2pi)
}  // namespace elem

// The Earth's orbit at the encounter as handed to RADIANT: a [AU], e, and the
// argument of perihelion, node and inclination in radians; element 6 unused.
struct Earth : std::array<double, 6> {};
namespace earth {
inline constexpr int A = 0;
inline constexpr int E = 1;
inline constexpr int PERI = 2;
inline constexpr int NODE = 3;
inline constexpr int INCL = 4;
}  // namespace earth

}  // namespace shower
