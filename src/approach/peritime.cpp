#include <cmath>

#include "approach/approach.hpp"
#include "constants.hpp"

namespace shower {

// PERITIME - time from perihelion at which a body on a conic reaches a given
// true anomaly.
//
// Given:    Q  perihelion distance q [AU], q > 0
//           E  eccentricity e, 0 <= e
//           V  true anomaly [radians]; scratch: see note 1
// Returned: T  time from the perihelion passage [days], negative before it;
//              9.99e+98 when the anomaly is never reached (note 4)
// Notes:
//  1. An anomaly of pi or more is first taken as the negative anomaly V - 2pi
//     (points before perihelion are reached at negative times) and is brought
//     back by adding 2pi at the end, so V comes back as it came in to within
//     rounding. Callers pass a scratch copy.
//  2. The orbit is parabolic when |e - 1| < 1e-9 (Barker's equation), elliptic
//     for e <= 1 otherwise (eccentric anomaly, Kepler's equation) and
//     hyperbolic for e > 1 (hyperbolic anomaly, its hyperbolic Kepler
//     equation); the mean motion is k/(a sqrt a) with a = q/|1 - e|.
//  3. On an ellipse the eccentric anomaly lies within -pi..pi, so T lies within
//     half a period of the perihelion passage; V = pi gives T = -P/2.
//  4. On a hyperbola an anomaly at or beyond the asymptote (1 + e cos V <= 0,
//     where |tanh(F/2)| = sqrt((e-1)/(e+1)) |tan(V/2)| reaches 1) is on no
//     real orbit: T is then set to the not-applicable value 9.99e+98 instead
//     of taking the logarithm of a number that is not positive.
//  5. V = 0 gives T = 0 on every conic.
// Reference:
//     Danby, J. M. A. 1988, Fundamentals of Celestial Mechanics, 2nd ed.,
//     Willmann-Bell: Kepler's equation E - e sin E = n T with
//     tan(E/2) = sqrt((1 - e)/(1 + e)) tan(V/2), its hyperbolic form
//     e sinh F - F = n T with tanh(F/2) = sqrt((e - 1)/(e + 1)) tan(V/2), and
//     Barker's equation T = sqrt(2 q^3)/k (tan(V/2) + tan^3(V/2)/3).
void PERITIME(double Q, double E, double& V, double& T) {
  const double PI = pi();
  const double k = GAUSS_K;

  if (V >= PI) V = V - 2.0 * PI;
  const double tau = std::tan(V / 2.0);

  if (std::fabs(E - 1.0) < 1e-9) {
    T = Q * std::sqrt(2.0 * Q) * tau * (1.0 + tau * tau / 3.0) / k;
  } else {
    const double a = Q / std::fabs(1.0 - E);
    const double n = (k / a) / std::sqrt(a);
    if (E <= 1.0) {
      const double EA = 2.0 * std::atan(std::sqrt((1.0 - E) / (1.0 + E)) * tau);
      T = (EA - E * std::sin(EA)) / n;
    } else {
      const double H = std::sqrt((E - 1.0) / (E + 1.0)) * tau;
      if (std::fabs(H) >= 1.0) {
        T = NOT_APPLICABLE;
      } else {
        const double F = std::log((1.0 + H) / (1.0 - H));
        const double expF = std::exp(F);
        T = (E * (expF - 1.0 / expF) / 2.0 - F) / n;
      }
    }
  }

  if (V < 0.0) V = V + 2.0 * PI;
}

}  // namespace shower
