#include <cmath>

#include "constants.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// The value that "while (cond(x)) x = x + c;" leaves, for c > 0 and an x far
// below zero, without making every one of the additions.
//
// While x and every sum x + c stay within one binade [2^(k-1), 2^k) of
// magnitudes, each sum is rounded to the same unit u = 2^(k-53), and x is a
// multiple of u: every addition then adds the same d = c rounded to a multiple
// of u (unless c falls exactly halfway between two multiples, when the
// rounding to even depends on x and the additions are made one by one). m
// additions give exactly x + m*d, a multiple of u inside the binade, so both
// the product and the sum are exact. Near zero and at the edges of each
// binade the additions are made one by one, as written.
template <typename Cond>
double repeatedAdd(double x, double c, Cond cond) {
  while (cond(x)) {
    if (x > -64.0 * c) {
      x = x + c;
      continue;
    }
    int k = 0;
    std::frexp(-x, &k);  // 2^(k-1) <= -x < 2^k
    const double u = std::ldexp(1.0, k - 53);
    const double t = c / u;
    if (t - std::floor(t) == 0.5) {
      x = x + c;
      continue;
    }
    const double lower = -std::ldexp(1.0, k - 1);
    const double x1 = x + c;
    const double d = x1 - x;
    // m additions keep every sum within the binade while x + (m - 1) d <= lower - c.
    const double room = (lower - c) - x;
    const double m = std::floor(room / d) - 1.0;
    if (m < 2.0) {
      x = x1;
      continue;
    }
    x = x + m * d;
  }
  return x;
}

}  // namespace

// EARTHORB - mean orbit and position of the Earth (Earth-Moon barycentre).
//
// Given:    T     epoch [Julian centuries of 36525 days from J2000.0]
// Returned: X,Y,Z heliocentric ecliptic coordinates [AU], X towards the
//                 equinox, Z towards the pole of the ecliptic of J2000.0
//           ELEM  1 semi-major axis a [AU]; 2 eccentricity e; 3 mean
//                 longitude L; 4 longitude of perihelion; 5 longitude of the
//                 ascending node; 6 inclination; 7 true anomaly [radians]
// Notes:
//  1. The elements are low-order polynomials in T referred to the fixed
//     ecliptic and equinox of J2000.0, the mean longitude advancing at the
//     sidereal rate; the inclination vanishes at J2000.0 itself.
//  2. L is brought into [0, 2pi) by repeated additions or subtractions of 2pi
//     (about 12,000 of them at T = -120); the last bits of every result
//     depend on that rounding, so its result is kept exactly: runs of
//     additions that provably round alike are made in one step.
//  3. The true anomaly comes from the equation of the centre to the third
//     power of e, which is ample for e = 0.0167.
//  4. For every epoch of the years -9999 to 9999 the auxiliary elements stay
//     far below 1: no root of a negative number, no division by zero.
// Reference:
//     Bretagnon, P. 1982, Theorie du mouvement de l'ensemble des planetes.
//     Solution VSOP82, Astron. Astrophys. 114, 278: the mean elements of the
//     Earth-Moon barycentre referred to the ecliptic and equinox of J2000.0,
//     in the variables a, L, k, h, q, p below (there in Julian millennia,
//     here in centuries).
void EARTHORB(double T, double& X, double& Y, double& Z, Elem& ELEM) {
  const double PI = pi();
  const double TWOPI = 2.0 * PI;
  const double T2 = T * T;
  const double T3 = T2 * T;

  const double a = 1.00000101778;

  double L = 1.75347031435 + 628.307584918 * T - 9.9189e-08 * T2 + 7.3e-13 * T3;
  // while (L < 0) L = L + 2pi; then while (L >= 2pi) L = L - 2pi, the second
  // written on -L (rounding is symmetric in sign).
  L = repeatedAdd(L, TWOPI, [](double x) { return x < 0.0; });
  L = -repeatedAdd(-L, TWOPI, [TWOPI](double x) { return -x >= TWOPI; });

  // Auxiliary elements: k = e cos(peri), h = e sin(peri), q = sin(i/2) cos(node),
  // p = sin(i/2) sin(node).
  const double k = -0.0037408165 - 8.2266699e-05 * T + 2.748939e-07 * T2 + 1.04217e-09 * T3;
  const double h = 0.01628447663 - 6.2030259e-05 * T - 3.353888e-07 * T2 + 7.1185e-10 * T3;
  const double q = -0.000113469002 * T + 1.237314e-07 * T2 + 1.2705e-09 * T3;
  const double p = 1.0180391e-05 * T + 4.701998e-07 * T2 - 5.3829e-10 * T3;

  const double e = std::sqrt(k * k + h * h);
  const double peri = fullCircleAngle(h, k);
  const double node = fullCircleAngle(p, q);

  const double s = std::sqrt(p * p + q * q);
  const double c2 = 1.0 - s * s;
  double incl;
  if (std::fabs(c2) < 1e-12) {
    incl = PI;
  } else {
    incl = 2.0 * std::atan(s / std::sqrt(c2));
  }

  const double M = L - peri;
  const double e2 = e * e;
  const double e3 = e2 * e;
  double v = M + (2.0 - e2 / 4.0) * e * std::sin(M) + (5.0 / 4.0) * e2 * std::sin(2.0 * M) +
             (13.0 / 12.0) * e3 * std::sin(3.0 * M);
  while (v < 0.0) v = v + TWOPI;
  while (v >= TWOPI) v = v - TWOPI;

  const double r = ellipseRadius(a, e, v);
  const double u = v + peri - node;
  const double cu = std::cos(u);
  const double su = std::sin(u);
  const double cn = std::cos(node);
  const double sn = std::sin(node);
  const double ci = std::cos(incl);
  X = r * (cu * cn - su * ci * sn);
  Y = r * (cu * sn + su * ci * cn);
  Z = r * su * std::sin(incl);

  ELEM[elem::A] = a;
  ELEM[elem::E] = e;
  ELEM[elem::L] = L;
  ELEM[elem::PERI] = peri;
  ELEM[elem::NODE] = node;
  ELEM[elem::INCL] = incl;
  ELEM[elem::V] = v;
}

}  // namespace shower
