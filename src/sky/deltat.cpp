// Delta T = TT - UT by the model of Espenak & Meeus.
#include "shower/sky.hpp"

namespace shower {

// delta_t_model - Delta T for a decimal year.
//
// Given:    year  decimal year, astronomical numbering (year 0 = 1 BC)
// Returned: Delta T = TT - UT [s]
// Notes:
//  1. The polynomials of F. Espenak and J. Meeus, Five Millennium Canon of
//     Solar Eclipses: -1999 to +3000 (NASA/TP-2006-214141), as published on
//     https://eclipse.gsfc.nasa.gov/LEcat5/deltatpoly.html ("Polynomial
//     Expressions for Delta T"), valid -1999..+3000; outside that span (and
//     before -500, after 2150 within it) their long-term parabola
//     -20 + 32 u^2, u = (year - 1820) / 100 (Morrison & Stephenson 2004).
//     The optional correction for another lunar secular acceleration is not
//     applied.
//  2. The published pieces meet within 0.3 s (at 1600, 1700 and 2005 the
//     largest steps, 0.25, 0.16 and 0.05 s): left as published.
//  3. Uncertainty: about 1 s around 1900, 20 s around 1700, minutes around
//     year 0, several hours at -9999 and +9999 (the parabola's spread).
double delta_t_model(double y) {
  double t, u;
  if (y < -500.0 || y >= 2150.0) {
    u = (y - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u;
  }
  if (y < 500.0) {
    u = y / 100.0;
    return 10583.6 - 1014.41 * u + 33.78311 * u * u - 5.952053 * u * u * u - 0.1798452 * u * u * u * u +
           0.022174192 * u * u * u * u * u + 0.0090316521 * u * u * u * u * u * u;
  }
  if (y < 1600.0) {
    u = (y - 1000.0) / 100.0;
    return 1574.2 - 556.01 * u + 71.23472 * u * u + 0.319781 * u * u * u - 0.8503463 * u * u * u * u -
           0.005050998 * u * u * u * u * u + 0.0083572073 * u * u * u * u * u * u;
  }
  if (y < 1700.0) {
    t = y - 1600.0;
    return 120.0 - 0.9808 * t - 0.01532 * t * t + t * t * t / 7129.0;
  }
  if (y < 1800.0) {
    t = y - 1700.0;
    return 8.83 + 0.1603 * t - 0.0059285 * t * t + 0.00013336 * t * t * t - t * t * t * t / 1174000.0;
  }
  if (y < 1860.0) {
    t = y - 1800.0;
    return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * t * t * t - 0.00037436 * t * t * t * t +
           0.0000121272 * t * t * t * t * t - 0.0000001699 * t * t * t * t * t * t +
           0.000000000875 * t * t * t * t * t * t * t;
  }
  if (y < 1900.0) {
    t = y - 1860.0;
    return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * t * t * t * t +
           t * t * t * t * t / 233174.0;
  }
  if (y < 1920.0) {
    t = y - 1900.0;
    return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
  }
  if (y < 1941.0) {
    t = y - 1920.0;
    return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
  }
  if (y < 1961.0) {
    t = y - 1950.0;
    return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
  }
  if (y < 1986.0) {
    t = y - 1975.0;
    return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
  }
  if (y < 2005.0) {
    t = y - 2000.0;
    return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
           0.00002373599 * t * t * t * t * t;
  }
  if (y < 2050.0) {
    t = y - 2000.0;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  u = (y - 1820.0) / 100.0;
  return -20.0 + 32.0 * u * u - 0.5628 * (2150.0 - y);
}

}  // namespace shower
