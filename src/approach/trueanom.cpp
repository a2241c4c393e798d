#include <algorithm>
#include <cmath>

#include "approach/approach.hpp"
#include "constants.hpp"

namespace shower {

namespace {

// Largest number of iterations of each solver below. The safeguarded Newton
// iterations need at most about 8 from their starting values; the parabolic
// cubic needs at most about 70 for the largest times of the accepted years
// (note 7 of TRUEANOM).
constexpr int MAXIT = 200;

// Stop rule of the safeguarded iterations: the correction is at most
// 1e-15 max(1, |x|), i.e. the iterate is exact to a few units of its last bit.
bool settled(double correction, double x) {
  return correction <= 1e-15 * std::max(1.0, std::fabs(x));
}

// Newton's iteration on an increasing function f, kept inside the bracket
// lo..hi of its root: eq(x, f, d) gives f(x) and its derivative d. Each
// iterate narrows the bracket by the sign of f; a Newton step that would leave
// the bracket, or reach its ends (or is not a number), is replaced by the
// bracket's midpoint. The iteration stops at f = 0, at a correction within the
// stop rule (a Newton step that small is taken even at the bracket's ends: the
// iterate is then the root to its last bits) or after MAXIT steps with the
// last iterate.
template <class Equation>
double safeguardedNewton(Equation eq, double lo, double hi, double x) {
  for (int it = 0; it < MAXIT; ++it) {
    double f, d;
    eq(x, f, d);
    if (f == 0.0) break;
    if (f < 0.0) {
      lo = x;
    } else {
      hi = x;
    }
    if (std::fabs(d) < 1e-15) d = d + 1e-15;
    const double xn = x - f / d;
    if (settled(std::fabs(xn - x), xn)) return xn;
    const bool inside = xn > lo && xn < hi;
    const double next = inside ? xn : lo + (hi - lo) / 2.0;
    const double correction = std::fabs(next - x);
    x = next;
    if (settled(correction, x)) break;
  }
  return x;
}

// x - sin x for 0 <= x <= pi without the cancellation of the two terms near
// 0: by its series x^3/3! - x^5/5! + ... below 1 (ten terms reach the last
// bit), directly above (x - sin x >= 0.15 x there).
double xMinusSin(double x) {
  if (x >= 1.0) return x - std::sin(x);
  const double x2 = x * x;
  double term = x * x2 / 6.0;
  double sum = term;
  for (int j = 2; j <= 10; ++j) {
    term = -term * x2 / ((2.0 * j) * (2.0 * j + 1.0));
    sum = sum + term;
  }
  return sum;
}

// sinh x - x for x >= 0, likewise: x^3/3! + x^5/5! + ... below 1.
double sinhMinusX(double x) {
  if (x >= 1.0) return std::sinh(x) - x;
  const double x2 = x * x;
  double term = x * x2 / 6.0;
  double sum = term;
  for (int j = 2; j <= 10; ++j) {
    term = term * x2 / ((2.0 * j) * (2.0 * j + 1.0));
    sum = sum + term;
  }
  return sum;
}

// Eccentric anomaly E [radians, 0..pi] solving Kepler's equation
// E - e sin E = m for 0 <= m <= pi, 0 <= e < 1.
// E - e sin E - m is increasing and convex on 0..pi, so Newton's iterate from
// any point to the right of the root decreases monotonically onto it. The
// start is the least of three upper bounds of the root, which lies within a
// small factor of it: m + e (as sin E <= 1), m/(1 - e) (as sin E <= E) and
// cbrt(12 m/e) (as sin E <= E - E^3/12 for E <= pi). The last keeps the
// iteration short for e near 1 and small m, where the function is nearly
// cubic and a start at pi would need hundreds of steps.
double eccentricAnomaly(double e, double m) {
  const double PI = pi();
  if (m == 0.0) return 0.0;
  const double lo = m;
  const double hi = std::min(m + e, PI);
  double x = std::min(hi, m / (1.0 - e));
  if (e > 0.0) x = std::min(x, std::cbrt(12.0 * m / e));
  x = std::max(x, lo);
  return safeguardedNewton(
      [e, m](double E, double& f, double& d) {
        f = (1.0 - e) * E + e * xMinusSin(E) - m;
        d = 1.0 - e * std::cos(E);
      },
      lo, hi, x);
}

// Hyperbolic anomaly F [0 or more] solving e sinh F - F = m for m >= 0, e > 1.
// e sinh F - F - m is increasing and convex for F >= 0; the root lies at or
// above asinh(m/e) (where e sinh F = m) and at or below each of m/(e - 1)
// (as sinh F >= F), cbrt(6 m/e) (as sinh F >= F + F^3/6) and asinh(m/(e - 1))
// (as e sinh F = m + F <= m e/(e - 1)). With U the least of those three, the
// root lies at or below asinh((m + U)/e), which is close to it for every m;
// Newton's iteration starts there and decreases monotonically onto the root
// (a start at +-500, far to the right, would gain only about one unit of F
// per step).
double hyperbolicAnomaly(double e, double m) {
  if (m == 0.0) return 0.0;
  const double lo = std::asinh(m / e);
  double U = std::min(m / (e - 1.0), std::cbrt(6.0 * m / e));
  U = std::min(U, std::asinh(m / (e - 1.0)));
  const double hi = std::max(std::asinh((m + U) / e), lo);
  return safeguardedNewton(
      [e, m](double F, double& f, double& d) {
        f = (e - 1.0) * std::sinh(F) + sinhMinusX(F) - m;
        d = e * std::cosh(F) - 1.0;
      },
      lo, hi, hi);
}

}  // namespace

// TRUEANOM - true anomaly reached by a body on a conic at a given time.
//
// Given:    Q  perihelion distance q [AU], q > 0
//           E  eccentricity e, 0 <= e
//           T  time from the perihelion passage [days], negative before it
// Returned: V  true anomaly [radians], 0 <= V <= 2pi (note 8)
// Notes:
//  1. The orbit is parabolic when |e - 1| < 1e-9, elliptic for e <= 1
//     otherwise and hyperbolic for e > 1; the mean motion is k/(a sqrt a)
//     with a = q/|1 - e| and M = n T is the mean anomaly.
//  2. Ellipse: M is first reduced into -pi..pi by the remainder of a
//     division by 2pi, which is exact (the true anomaly does not change; the
//     double 2pi differs from 2pi by 2.4e-16, which shifts the angle of a
//     time N periods from perihelion by N 2.4e-16 radians, less than one unit
//     of the last bit of M itself). Kepler's equation
//     E - e sin E = M is odd in E and M: it is solved for |M| and the sign
//     is given back. When the eccentric anomaly comes within 1e-9 of +-pi
//     the body is at aphelion and V = pi exactly.
//  3. Hyperbola: e sinh F - F = M, odd as well, is solved for |M| without any
//     reduction.
//  4. Near e = 1 and near perihelion the two terms of E - e sin E (or
//     e sinh F - F) cancel: for e = 1 - 1e-9 the plain form leaves only about
//     seven digits of the anomaly. Both equations are therefore evaluated as
//     (1 - e) E + e (E - sin E) and (e - 1) sinh F + (sinh F - F), with the
//     brackets by their series for small arguments (1 - e and e - 1 are exact
//     for e near 1); the anomaly then keeps nearly full precision on every
//     orbit.
//  5. Both solvers are Newton iterations kept inside a bracket of the root
//     (a step that leaves it is replaced by the bracket's midpoint), started
//     to the right of the root where the iteration decreases monotonically,
//     and stopped when the correction is at most 1e-15 max(1, |x|), or after
//     200 iterations with the last iterate. The anomaly then satisfies
//     Kepler's equation far inside 1e-9 for every orbit and time of the
//     accepted inputs.
//  6. Parabola: Barker's cubic s^3 + 3s = B, s = tan(V/2), by Newton's
//     iteration from s = 0 until two iterates differ by less than 1e-9, at
//     most 200 times. After the first step the iterate lies above the single
//     real root and decreases onto it (the cubic is convex for s > 0, and odd).
//  7. Times of the accepted years stay below about 1e7 days, so |B| stays
//     below about 1e18 and the cubic's iteration below about 70 steps.
//  8. T = 0 gives V = 0 on every conic. A negative anomaly is brought into
//     range by adding 2pi; one closer to 0 than half a unit of the last bit
//     of 2pi (4.4e-16 radians, a moment just before perihelion) comes back as
//     2pi itself.
// Reference:
//     Danby, J. M. A. 1988, Fundamentals of Celestial Mechanics, 2nd ed.,
//     Willmann-Bell: Kepler's equation and its hyperbolic form, and
//     Barker's equation of parabolic motion, as in PERITIME.
void TRUEANOM(double Q, double E, double T, double& V) {
  const double PI = pi();
  const double TWOPI = 2.0 * PI;
  const double k = GAUSS_K;

  if (std::fabs(E - 1.0) < 1e-9) {
    const double np = k / (Q * std::sqrt(8.0 * Q));
    const double B = 6.0 * np * T;
    double s = 0.0;
    double s1 = 0.0;
    for (int it = 0; it < MAXIT; ++it) {
      s1 = s + (B - s * s * s - 3.0 * s) / (3.0 * (s * s) + 3.0);
      if (std::fabs(s1 - s) >= 1e-9) {
        s = s1;
      } else {
        break;
      }
    }
    V = 2.0 * std::atan(s1);
  } else {
    const double a = Q / std::fabs(1.0 - E);
    const double n = (k / a) / std::sqrt(a);
    const double M = n * T;
    if (E <= 1.0) {
      const double Mr = std::remainder(M, TWOPI);
      const double EA = std::copysign(eccentricAnomaly(E, std::fabs(Mr)), Mr);
      if (std::fabs(EA - PI) < 1e-9 || std::fabs(EA + PI) < 1e-9) {
        V = PI;
        return;
      }
      V = 2.0 * std::atan(std::sqrt((1.0 + E) / (1.0 - E)) * std::tan(EA / 2.0));
    } else {
      const double F = std::copysign(hyperbolicAnomaly(E, std::fabs(M)), M);
      const double w = std::exp(F / 2.0);
      V = 2.0 * std::atan(std::sqrt((E + 1.0) / (E - 1.0)) * (w - 1.0 / w) / (w + 1.0 / w));
    }
  }

  if (V < 0.0) V = V + TWOPI;
}

}  // namespace shower
