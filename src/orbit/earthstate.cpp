#include "constants.hpp"
#include "orbit/orbit.hpp"

namespace shower {

// earthState - the Earth's orbit and true anomaly as RADIANT takes them.
//
// Given:    ELEM    the Earth's mean elements and true anomaly from EARTHORB
//                   [AU, radians]
// Returned: EARTH   1 a [AU], 2 e, 3 argument of perihelion ELEM(4) - ELEM(5),
//                   4 longitude of the ascending node ELEM(5), 5 inclination
//                   ELEM(6) [radians]; element 6 is not written
//           VEARTH  true anomaly ELEM(7) [radians]
// Notes:
//  1. The argument of perihelion is brought to 0 or more by adding 2pi once
//     when the longitude of perihelion lies below that of the node.
void earthState(const Elem& ELEM, Earth& EARTH, double& VEARTH) {
  const double TWOPI = 2.0 * pi();
  EARTH[earth::A] = ELEM[elem::A];
  EARTH[earth::E] = ELEM[elem::E];
  EARTH[earth::PERI] = ELEM[elem::PERI] - ELEM[elem::NODE];
  if (EARTH[earth::PERI] < 0.0) EARTH[earth::PERI] = EARTH[earth::PERI] + TWOPI;
  EARTH[earth::NODE] = ELEM[elem::NODE];
  EARTH[earth::INCL] = ELEM[elem::INCL];
  VEARTH = ELEM[elem::V];
}

// earthLongitude - the Earth's heliocentric ecliptic longitude.
//
// Given:    ELEM  the Earth's mean elements and true anomaly from EARTHORB
// Returned: the longitude [radians, 0..2pi): true anomaly ELEM(7) plus
//           longitude of perihelion ELEM(4), less 2pi once when 2pi or more.
double earthLongitude(const Elem& ELEM) {
  const double TWOPI = 2.0 * pi();
  double lambda = ELEM[elem::V] + ELEM[elem::PERI];
  if (lambda >= TWOPI) lambda = lambda - TWOPI;
  return lambda;
}

}  // namespace shower
