// The observer's frame at a moment, and the places of the radiant, the Sun
// and the Moon in it.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <erfam.h>

#include "sky/sky.hpp"

namespace shower::sky {

namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;
// The Gaussian gravitational constant squared: GM of the Sun [AU^3/day^2].
constexpr double GM_SUN = 0.01720209895 * 0.01720209895;

// Pressure [hPa] and temperature [deg C] of the International Standard
// Atmosphere at a height [m] of the troposphere: 288.15 K and 1013.25 hPa at
// sea level, 6.5 K per km less above, p = p0 (T / T0)^(g0 M / (R L)) with
// g0 = 9.80665 m/s^2, M = 0.0289644 kg/mol, R = 8.3144598 J/(mol K),
// L = 0.0065 K/m (http://al-nasir.com/www/JA/calculator/exec_calc.php?ID=ISA_1976;
// https://www.apt-huerth.de/apt_eng/barometric-height-formula.html).
void standardAtmosphere(double height, double& phpa, double& tc) {
  const double T = 288.15 - 0.0065 * height;
  phpa = 1013.25 * std::pow(T / 288.15, 9.80665 * 0.0289644 / (8.3144598 * 0.0065));
  tc = T - 273.15;
}

double ut1OfTt(double jd_tt) { return jd_tt - tt_minus_utc(jd_tt).seconds / 86400.0; }

// The Earth's heliocentric and barycentric position and velocity by
// eraEpv00 at whole Julian dates (TT), kept for the thread: the nights of a
// scan's records of one year share their days, so that most frames need no
// eraEpv00 of their own. The slot of a day is fixed (its number modulo the
// slots), so that a value never depends on what the cache held before.
// The caches are allocated at a thread's first use, not held in the thread's
// own storage: storage of a fixed size for every thread is cleared whenever a
// thread starts (the program's main thread too, for the dialogue, which
// never uses them), some 230 kB of memory touched for nothing.
struct EarthNode {
  std::int64_t day = std::numeric_limits<std::int64_t>::min();
  double pvh[2][3];
  double pvb[2][3];
};
constexpr std::size_t EARTH_SLOTS = 1024;  // some 2.8 years of days

const EarthNode& earthNode(std::int64_t day) {
  thread_local std::unique_ptr<std::array<EarthNode, EARTH_SLOTS>> cache;
  if (!cache) cache = std::make_unique<std::array<EarthNode, EARTH_SLOTS>>();
  EarthNode& n = (*cache)[static_cast<std::uint64_t>(day) % EARTH_SLOTS];
  if (n.day != day) {
    eraEpv00(static_cast<double>(day), 0.0, n.pvh, n.pvb);
    n.day = day;
  }
  return n;
}

// Cubic Hermite interpolation of a position and velocity [AU, AU/day]
// between two days a and b, at the fraction x (0..1) of the day: the
// position to some 1e-9 AU and the velocity to some 1e-9 AU/day (the
// Earth's fourth derivative, the Moon's pull on it included, is below 2e-7
// AU/day^4), far below what the observed places can show.
void hermite(const double a[2][3], const double b[2][3], double x, double out[2][3]) {
  const double x2 = x * x, x3 = x2 * x;
  const double h00 = 2.0 * x3 - 3.0 * x2 + 1.0, h10 = x3 - 2.0 * x2 + x, h01 = -2.0 * x3 + 3.0 * x2,
               h11 = x3 - x2;
  const double d00 = 6.0 * x2 - 6.0 * x, d10 = 3.0 * x2 - 4.0 * x + 1.0, d01 = -6.0 * x2 + 6.0 * x,
               d11 = 3.0 * x2 - 2.0 * x;
  for (int i = 0; i < 3; ++i) {
    out[0][i] = h00 * a[0][i] + h10 * a[1][i] + h01 * b[0][i] + h11 * b[1][i];
    out[1][i] = d00 * a[0][i] + d10 * a[1][i] + d01 * b[0][i] + d11 * b[1][i];
  }
}

// The Earth at a moment [AU, AU/day]: heliocentric pvh, barycentric pvb.
void earthAt(double jd_tt, double pvh[2][3], double pvb[2][3]) {
  const double day = std::floor(jd_tt);
  const EarthNode a = earthNode(static_cast<std::int64_t>(day));
  const EarthNode& b = earthNode(static_cast<std::int64_t>(day) + 1);
  const double x = jd_tt - day;
  hermite(a.pvh, b.pvh, x, pvh);
  hermite(a.pvb, b.pvb, x, pvb);
}

}  // namespace

// The astrometry of eraApco13 with TT given rather than UTC (so that the
// Delta T model serves beyond the leap-second table), the nutation IAU
// 2000B (1 mas, eraXys00b) rather than 2000A, UT1 - UTC = 0 and no polar
// motion. Refraction for the site's standard atmosphere, dry air, 0.55 um.
Frame make_frame(const Site& site, double jd_tt) {
  Frame f{};
  f.jd_tt = jd_tt;
  f.jd_ut1 = ut1OfTt(jd_tt);
  f.site_height = site.height;
  double pvh[2][3], pvb[2][3];
  earthAt(jd_tt, pvh, pvb);
  for (int i = 0; i < 3; ++i) {
    f.earth_p[i] = pvh[0][i];
    f.earth_v[i] = pvh[1][i];
  }
  double x, y, s;
  eraXys00b(jd_tt, 0.0, &x, &y, &s);
  const double theta = eraEra00(f.jd_ut1, 0.0);
  const double sp = eraSp00(jd_tt, 0.0);
  double phpa, tc, refa, refb;
  standardAtmosphere(site.height, phpa, tc);
  eraRefco(phpa, tc, 0.0, 0.55, &refa, &refb);
  eraApco(jd_tt, 0.0, pvb, pvh[0], x, y, s, theta, site.longitude * DEG, site.latitude * DEG, site.height,
          0.0, 0.0, sp, refa, refb, &f.astrom);
  return f;
}

eraASTROM turned(const Frame& frame, double jd_tt) {
  eraASTROM a = frame.astrom;
  eraAper(eraEra00(frame.jd_ut1 + (jd_tt - frame.jd_tt), 0.0), &a);
  return a;
}

void observed(const eraASTROM& astrom, double ri, double di, double& azimuth, double& altitude) {
  double aob, zob, hob, dob, rob;
  eraAtioq(ri, di, const_cast<eraASTROM*>(&astrom), &aob, &zob, &hob, &dob, &rob);
  azimuth = aob;
  altitude = 0.5 * 3.14159265358979323846 - zob;
}

void radiant_cirs(const Frame& frame, double ra, double dec, double& ri, double& di) {
  eraAtciq(ra, dec, 0.0, 0.0, 0.0, 0.0, const_cast<eraASTROM*>(&frame.astrom), &ri, &di);
}

void sun_geocentric(const Frame& frame, double jd_tt, double p[3]) {
  const double dt = jd_tt - frame.jd_tt;
  const double* r = frame.earth_p;
  const double rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double k = -GM_SUN / (rr * rr * rr);
  for (int i = 0; i < 3; ++i) p[i] = -(r[i] + frame.earth_v[i] * dt + 0.5 * k * r[i] * dt * dt);
}

void moon_geocentric(double jd_tt, double p[3]) {
  double pv[2][3];
  eraMoon98(jd_tt, 0.0, pv);
  for (int i = 0; i < 3; ++i) p[i] = pv[0][i];
}

namespace {
struct MoonNode {
  std::int64_t k = std::numeric_limits<std::int64_t>::min();
  double p[3];
};
constexpr std::size_t MOON_SLOTS = 4096;  // some 2.8 years of 6-hour nodes
}  // namespace

void moon_node(std::int64_t k, double node_days, double p[3]) {
  // Kept for the thread, as the Earth's days above: a slot fixed by k.
  thread_local std::unique_ptr<std::array<MoonNode, MOON_SLOTS>> cache;
  if (!cache) cache = std::make_unique<std::array<MoonNode, MOON_SLOTS>>();
  MoonNode& n = (*cache)[static_cast<std::uint64_t>(k) % MOON_SLOTS];
  if (n.k != k) {
    moon_geocentric(static_cast<double>(k) * node_days, n.p);
    n.k = k;
  }
  for (int i = 0; i < 3; ++i) p[i] = n.p[i];
}

void site_geocentric(const Frame& frame, const eraASTROM& astrom, const Site& site, double p[3]) {
  // The Earth rotation angle of the turned frame: eral = ERA + longitude + s'.
  const double theta = astrom.eral - astrom.along;
  double pv[2][3];
  eraPvtob(astrom.along, site.latitude * DEG, frame.site_height, 0.0, 0.0, 0.0, theta, pv);
  double g[3];
  eraTrxp(const_cast<double(*)[3]>(astrom.bpn), pv[0], g);
  for (int i = 0; i < 3; ++i) p[i] = g[i] / ERFA_DAU;
}

void body_cirs(const eraASTROM& astrom, const double p[3], const double obs[3], double& ri, double& di) {
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = p[i] - obs[i];
  double ra, dec;
  eraC2s(v, &ra, &dec);
  eraAtciq(ra, dec, 0.0, 0.0, 0.0, 0.0, const_cast<eraASTROM*>(&astrom), &ri, &di);
}

}  // namespace shower::sky
