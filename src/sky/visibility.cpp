// The sky of a site at a moment and the night around a maximum.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sky/sky.hpp"

namespace shower {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
constexpr double MINUTE = 1.0 / 1440.0;  // [days]
// The Earth rotation angle's rate [radians per day of UT1].
constexpr double ERA_RATE = 2.0 * PI * 1.00273781191135448;
// The Sun is sampled every 30 minutes around the maximum, and its crossings
// of the darkness limit refined by bisection to about a second: a dark
// period (or a break in one) shorter than the step, possible only while
// the Sun grazes the limit near the polar circles, can be missed.
constexpr double SUN_STEP = 30.0 * MINUTE;
constexpr double SEARCH = 1.5;      // days either side of the maximum
constexpr double FAR_SEARCH = 2.5;  // the far end of a dark period found near the search's edge
constexpr double MOON_STEP = 30.0 * MINUTE;
// The Moon's geocentric position is interpolated (three points, quadratic)
// between positions of eraMoon98 every 6 hours: a few arcseconds.
constexpr double MOON_NODE = 0.25;

double wrap2pi(double a) {
  a = std::fmod(a, 2.0 * PI);
  return a < 0.0 ? a + 2.0 * PI : a;
}

// The Moon along a span of time, from nodes at whole multiples of
// MOON_NODE (JD, TT), shared by the nights of a thread.
class MoonTrack {
 public:
  MoonTrack(double from, double to) {
    const double first = std::floor(from / MOON_NODE);
    start_ = first * MOON_NODE;
    const int n = std::max(3, static_cast<int>(std::ceil((to - start_) / MOON_NODE)) + 1);
    nodes_.resize(n);
    for (int k = 0; k < n; ++k) sky::moon_node(static_cast<std::int64_t>(first) + k, MOON_NODE, nodes_[k].p);
  }
  void at(double t, double p[3]) const {
    const int n = static_cast<int>(nodes_.size());
    const int k = std::clamp(static_cast<int>(std::lround((t - start_) / MOON_NODE)), 1, n - 2);
    const double x = (t - start_) / MOON_NODE - k;  // -1, 0, 1 at the three nodes
    for (int i = 0; i < 3; ++i) {
      const double a = nodes_[k - 1].p[i], b = nodes_[k].p[i], c = nodes_[k + 1].p[i];
      p[i] = b + 0.5 * x * (c - a) + 0.5 * x * x * (a - 2.0 * b + c);
    }
  }

 private:
  struct Node {
    double p[3];
  };
  double start_;
  std::vector<Node> nodes_;
};

// Everything the night's computation asks of one site and radiant.
class Sky {
 public:
  Sky(const Site& site, double ra, double dec, double jd_tt)
      : site_(site), frame_(sky::make_frame(site, jd_tt)) {
    sky::radiant_cirs(frame_, ra * DEG, dec * DEG, ri_, di_);
    unrefracted_ = frame_.astrom;
    unrefracted_.refa = unrefracted_.refb = 0.0;
    // The Sun's CIRS place a day either side of the maximum and at it, for
    // its quadratic course over the days searched for darkness (its right
    // ascension and declination turn smoothly by about a degree a day: the
    // quadratic holds them to well under an arcsecond within 2.5 days).
    double r[3], d[3];
    for (int k = 0; k < 3; ++k) sunCirs(frame_.astrom, jd_tt + (k - 1), r[k], d[k]);
    for (const int k : {0, 2}) r[k] = r[1] + std::remainder(r[k] - r[1], 2.0 * PI);
    sun_ri_ = {r[1], 0.5 * (r[2] - r[0]), 0.5 * (r[2] - 2.0 * r[1] + r[0])};
    sun_di_ = {d[1], 0.5 * (d[2] - d[0]), 0.5 * (d[2] - 2.0 * d[1] + d[0])};
  }

  const sky::Frame& frame() const { return frame_; }
  double ri() const { return ri_; }

  // The radiant's observed azimuth and altitude [radians].
  void radiant(const eraASTROM& a, double& az, double& alt) const { sky::observed(a, ri_, di_, az, alt); }
  double radiantAltitude(double t) const {
    double az, alt;
    radiant(sky::turned(frame_, t), az, alt);
    return alt;
  }
  // The Sun's CIRS place at t.
  void sunCirs(const eraASTROM& a, double t, double& ri, double& di) const {
    double p[3];
    const double zero[3] = {0.0, 0.0, 0.0};
    sky::sun_geocentric(frame_, t, p);
    sky::body_cirs(a, p, zero, ri, di);
  }
  // The Sun's true (unrefracted) altitude [degrees], which the darkness
  // limits refer to.
  // The geometric altitude of the Sun's centre from its hour angle (the
  // local Earth rotation angle less its CIRS right ascension) and its
  // declination, sin h = sin phi sin d + cos phi cos d cos H: what
  // eraAtioq gives without refraction, but for the diurnal aberration
  // (0.3 arcseconds at most) and with a few functions rather than its
  // whole chain, since the search for darkness asks for it some hundred
  // times a night.
  double sunTrueAltitude(double t) const {
    const double x = t - frame_.jd_tt;
    const double ri = sun_ri_[0] + x * (sun_ri_[1] + x * sun_ri_[2]);
    const double di = sun_di_[0] + x * (sun_di_[1] + x * sun_di_[2]);
    const double ha = eraEra00(frame_.jd_ut1 + x, 0.0) + frame_.astrom.along - ri;
    const double s = frame_.astrom.sphi * std::sin(di) + frame_.astrom.cphi * std::cos(di) * std::cos(ha);
    return std::asin(std::clamp(s, -1.0, 1.0)) / DEG;
  }
  // The Moon's topocentric CIRS place from its geocentric position.
  void moonCirs(const eraASTROM& a, const double moon[3], double& ri, double& di) const {
    double obs[3];
    sky::site_geocentric(frame_, a, site_, obs);
    sky::body_cirs(a, moon, obs, ri, di);
  }

  // The full sky at t, the Moon at its geocentric position moon.
  SkyAt at(double t, const double moon[3]) const {
    const eraASTROM a = sky::turned(frame_, t);
    SkyAt s{};
    s.jd_tt = t;
    double az, alt;
    radiant(a, az, alt);
    s.radiant_azimuth = az / DEG;
    s.radiant_altitude = alt / DEG;
    double sri, sdi, mri, mdi;
    sunCirs(a, t, sri, sdi);
    sky::observed(a, sri, sdi, az, alt);
    s.sun_altitude = alt / DEG;
    moonCirs(a, moon, mri, mdi);
    sky::observed(a, mri, mdi, az, alt);
    s.moon_altitude = alt / DEG;
    s.moon_azimuth = az / DEG;
    s.moon_separation = eraSeps(ri_, di_, mri, mdi) / DEG;
    s.moon_illumination = illumination(t, moon);
    return s;
  }

  // The illuminated fraction (1 + cos i) / 2, i the phase angle at the
  // Moon between the Sun and the Earth.
  double illumination(double t, const double moon[3]) const {
    double sun[3];
    sky::sun_geocentric(frame_, t, sun);
    double ms[3], me[3];
    for (int i = 0; i < 3; ++i) {
      ms[i] = sun[i] - moon[i];
      me[i] = -moon[i];
    }
    const double c = eraPdp(ms, me) / (eraPm(ms) * eraPm(me));
    return 0.5 * (1.0 + c);
  }

 private:
  Site site_;
  sky::Frame frame_;
  eraASTROM unrefracted_;
  double ri_ = 0.0, di_ = 0.0;
  // The Sun's CIRS right ascension and declination as quadratics in the
  // days from the maximum: value, rate, half the second derivative [rad].
  std::array<double, 3> sun_ri_{}, sun_di_{};
};

double factor(double altitude_degrees) { return altitude_degrees > 0.0 ? std::sin(altitude_degrees * DEG) : 0.0; }

// The moment between a (dark: below the limit) and b (light), or the other
// way round, where the Sun crosses the limit, to about a second.
double crossing(const Sky& sky, double limit, double dark, double light) {
  for (int i = 0; i < 12; ++i) {
    const double mid = 0.5 * (dark + light);
    (sky.sunTrueAltitude(mid) < limit ? dark : light) = mid;
  }
  return 0.5 * (dark + light);
}

// The moments of the hour angle h (0: upper transit, pi: lower) in [from, to].
std::vector<double> transits(const Sky& sky, double from, double to, double h) {
  std::vector<double> out;
  const eraASTROM a = sky::turned(sky.frame(), from);
  const double local = wrap2pi(a.eral - sky.ri() - h);  // the hour angle past h at `from`
  for (double t = from + (local == 0.0 ? 0.0 : (2.0 * PI - local) / ERA_RATE); t <= to;
       t += 2.0 * PI / ERA_RATE) {
    out.push_back(t);
  }
  return out;
}

}  // namespace

double max_julian_date(const ShowerPrediction& prediction) {
  return julian_date_from_centuries(prediction.time_of_maximum);
}

SkyAt sky_at(const Site& site, double right_ascension, double declination, double jd_tt) {
  const Sky sky(site, right_ascension, declination, jd_tt);
  double moon[3];
  sky::moon_geocentric(jd_tt, moon);
  return sky.at(jd_tt, moon);
}

Visibility visibility(const Site& site, const ShowerPrediction& prediction, const VisibilityOptions& options) {
  return visibility(site, prediction.right_ascension, prediction.declination, max_julian_date(prediction),
                    options);
}

Visibility visibility(const Site& site, double right_ascension, double declination, double t0,
                      const VisibilityOptions& options) {
  const Sky sky(site, right_ascension, declination, t0);
  Visibility v;
  v.site = site;
  v.darkness = options.darkness;
  {
    double moon[3];
    sky::moon_geocentric(t0, moon);
    v.at_maximum = sky.at(t0, moon);
  }
  v.factor_at_maximum = factor(v.at_maximum.radiant_altitude);
  const double limit = darkness_sun_altitude(options.darkness);
  const auto dark = [&](double t) { return sky.sunTrueAltitude(t) < limit; };

  // The dark period nearest the maximum: [start, end], or none.
  std::optional<double> start, end;
  bool polar = false;
  if (dark(t0)) {
    double t = t0;
    while (t0 - t < SEARCH && dark(t - SUN_STEP)) t -= SUN_STEP;
    if (t0 - t < SEARCH) start = crossing(sky, limit, t, t - SUN_STEP);
    t = t0;
    while (t - t0 < SEARCH && dark(t + SUN_STEP)) t += SUN_STEP;
    if (t - t0 < SEARCH) end = crossing(sky, limit, t, t + SUN_STEP);
    polar = !start || !end;
  } else {
    // Outward from the maximum, both ways at once: the first dark moment
    // found either side is in the nearest dark period.
    for (double d = SUN_STEP; d <= SEARCH + 1e-9 && !start; d += SUN_STEP) {
      const bool before = dark(t0 - d), after = dark(t0 + d);
      if (!before && !after) continue;
      double e_before = 0.0, e_after = 0.0;
      if (before) e_before = crossing(sky, limit, t0 - d, t0 - d + SUN_STEP);
      if (after) e_after = crossing(sky, limit, t0 + d, t0 + d - SUN_STEP);
      const bool take_after = after && (!before || e_after - t0 <= t0 - e_before);
      if (take_after) {
        start = e_after;
        double t = t0 + d;
        while (t - t0 < FAR_SEARCH && dark(t + SUN_STEP)) t += SUN_STEP;
        end = t - t0 < FAR_SEARCH ? crossing(sky, limit, t, t + SUN_STEP) : t;
      } else {
        end = e_before;
        double t = t0 - d;
        while (t0 - t < FAR_SEARCH && dark(t - SUN_STEP)) t -= SUN_STEP;
        start = t0 - t < FAR_SEARCH ? crossing(sky, limit, t, t - SUN_STEP) : t;
      }
    }
  }

  std::optional<double> from, to;  // the span the best moment is sought in
  if (polar) {
    v.kind = NightKind::PolarNight;
    from = t0 - 0.5;
    to = t0 + 0.5;
  } else if (start && end) {
    v.kind = NightKind::Dark;
    v.dark_start_jd = start;
    v.dark_end_jd = end;
    from = start;
    to = end;
  } else {
    v.kind = NightKind::MidnightSun;
  }

  // The table's span, whole 10 minutes of UTC.
  double table_from = t0 - 0.5, table_to = t0 + 0.5;
  const double offset = tt_minus_utc(t0).seconds / 86400.0;
  if (v.kind == NightKind::Dark) {
    table_from = std::min(*start, t0) - 60.0 * MINUTE;
    table_to = std::max(*end, t0) + 60.0 * MINUTE;
  }
  const double step = night_step_minutes * MINUTE;
  table_from = std::floor((table_from - offset - 0.5) / step) * step + 0.5 + offset;

  if (from) {
    // The radiant's altitude rises to its upper transit and falls to its
    // lower one: the extremes of a span lie at its ends or at transits.
    double best_t = *from, best = sky.radiantAltitude(*from), lowest = best;
    std::vector<double> candidates = transits(sky, *from, *to, 0.0);
    const std::vector<double> lower = transits(sky, *from, *to, PI);
    candidates.insert(candidates.end(), lower.begin(), lower.end());
    candidates.push_back(*to);
    for (const double t : candidates) {
      const double h = sky.radiantAltitude(t);
      if (h > best) {
        best = h;
        best_t = t;
      }
      lowest = std::min(lowest, h);
    }
    // A radiant that is not a number (a fitted hyperbola's, say) stands
    // nowhere: no moment is its highest.
    if (!std::isnan(best)) {
      v.best_jd = best_t;
      v.best_altitude = best / DEG;
      v.best_factor = factor(best / DEG);
      v.radiant_lowest = lowest / DEG;
    }
  }

  if (from || options.night_table) {
    const double a = std::min(from.value_or(table_from), table_from) - MOON_NODE;
    const double b = std::max(to.value_or(table_to), table_to) + MOON_NODE;
    const MoonTrack moon(options.night_table ? a : from.value_or(t0) - MOON_NODE,
                         options.night_table ? b : to.value_or(t0) + MOON_NODE);
    if (from) {
      double low = 90.0, high = -90.0;
      const int n = std::max(1, static_cast<int>(std::ceil((*to - *from) / MOON_STEP)));
      for (int k = 0; k <= n; ++k) {
        const double t = *from + (*to - *from) * k / n;
        double p[3], ri, di, az, alt;
        moon.at(t, p);
        const eraASTROM turned = sky::turned(sky.frame(), t);
        sky.moonCirs(turned, p, ri, di);
        sky::observed(turned, ri, di, az, alt);
        low = std::min(low, alt / DEG);
        high = std::max(high, alt / DEG);
      }
      v.moon_lowest = low;
      v.moon_highest = high;
      double p[3];
      const double mid = 0.5 * (*from + *to);
      moon.at(mid, p);
      v.moon_illumination = sky.illumination(mid, p);
    }
    if (options.night_table) {
      for (double t = table_from; t <= table_to + 1e-9; t += step) {
        double p[3];
        moon.at(t, p);
        const SkyAt s = sky.at(t, p);
        v.table.push_back({t, s.radiant_altitude, s.radiant_azimuth, s.sun_altitude, s.moon_altitude,
                           s.moon_illumination});
      }
    }
  }
  return v;
}

}  // namespace shower
