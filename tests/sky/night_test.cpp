#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shower/sky.hpp"

namespace shower {
namespace {

double tt(int y, int m, int d, int h) { return tt_from_utc({y, m, d, h, 0, 0.0}); }

// The kinds of night, the radiant at the Perseids' place (J2000 48, +58).
TEST(Visibility, KindsOfNight) {
  struct Case {
    const char* label;
    double lat, lon;
    double jd;
    NightKind kind;
  };
  const Case cases[] = {
      {"mid-latitude August night", 48.0, 11.0, tt(2026, 8, 12, 22), NightKind::Dark},
      {"equator", 0.0, -78.0, tt(2026, 8, 12, 12), NightKind::Dark},
      {"north pole in June: midnight sun", 90.0, 0.0, tt(2026, 6, 21, 0), NightKind::MidnightSun},
      {"70 N in June: midnight sun", 70.0, 20.0, tt(2026, 6, 21, 0), NightKind::MidnightSun},
      {"north pole in December: polar night", 90.0, 0.0, tt(2026, 12, 21, 0), NightKind::PolarNight},
      {"south pole in June: polar night", -90.0, 0.0, tt(2026, 6, 21, 0), NightKind::PolarNight},
      {"date line, far south in August", -45.0, 180.0, tt(2026, 8, 12, 12), NightKind::Dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Visibility v = visibility(make_site(c.lat, c.lon), 48.0, 58.0, c.jd);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.dark_start_jd.has_value(), c.kind == NightKind::Dark);
    EXPECT_EQ(v.best_jd.has_value(), c.kind != NightKind::MidnightSun);
    if (c.kind == NightKind::Dark) {
      // The Sun at the limit at both ends, the period within a day and a
      // half of the maximum, the best moment inside it.
      EXPECT_LT(*v.dark_start_jd, *v.dark_end_jd);
      EXPECT_LT(std::fabs(*v.dark_start_jd - c.jd), 1.5);
      EXPECT_GE(*v.best_jd, *v.dark_start_jd);
      EXPECT_LE(*v.best_jd, *v.dark_end_jd);
      for (const double edge : {*v.dark_start_jd, *v.dark_end_jd}) {
        const double sun = sky_at(v.site, 48.0, 58.0, edge).sun_altitude;
        EXPECT_NEAR(sun, -12.0, 0.25);  // observed: the limit is on the true altitude
      }
      EXPECT_GE(*v.best_altitude, *v.radiant_lowest);
    }
  }
}

// The dark period holding the maximum, or the nearest one; and the
// astronomical night within the nautical one.
TEST(Visibility, NearestDarkPeriod) {
  const Site site = make_site(48.0, 11.0, 500.0);
  const double night = tt(2026, 8, 12, 22), noon = tt(2026, 8, 12, 11);
  const Visibility in = visibility(site, 48.0, 58.0, night);
  EXPECT_LE(*in.dark_start_jd, night);
  EXPECT_GE(*in.dark_end_jd, night);
  const Visibility before = visibility(site, 48.0, 58.0, noon);  // 11h UTC: the last night ended ~8 h before
  EXPECT_LT(*before.dark_end_jd, noon);
  EXPECT_GT(noon - *before.dark_end_jd, 0.2);
  VisibilityOptions astro;
  astro.darkness = Darkness::Astronomical;
  const Visibility deep = visibility(site, 48.0, 58.0, night, astro);
  EXPECT_GT(*deep.dark_start_jd, *in.dark_start_jd);
  EXPECT_LT(*deep.dark_end_jd, *in.dark_end_jd);
}

// A radiant that never rises gives the factor 0; one that never sets stays
// above the horizon the whole night.
TEST(Visibility, RadiantNeverRisingOrSetting) {
  const Site north = make_site(60.0, 25.0, 0.0);
  const double jd = tt(2026, 12, 14, 0);
  const Visibility never = visibility(north, 100.0, -50.0, jd);
  EXPECT_LT(*never.best_altitude, 0.0);
  EXPECT_EQ(never.best_factor, 0.0);
  EXPECT_EQ(never.factor_at_maximum, 0.0);
  const Visibility always = visibility(north, 100.0, 80.0, jd);
  EXPECT_GT(*always.radiant_lowest, 0.0);
  EXPECT_NEAR(always.best_factor, std::sin(*always.best_altitude * M_PI / 180.0), 1e-12);
  // Near the lower culmination the radiant is highest at the period's end or start.
  EXPECT_GT(*always.best_altitude, *always.radiant_lowest);
}

// A radiant that is not a number (a fitted hyperbola's) has no best
// moment and no altitude; the night and the Sun and Moon are still there
// (regression: the start of the dark period was given as its best moment,
// with an altitude that was not a number).
TEST(Visibility, RadiantNotANumber) {
  const double jd = tt(2026, 8, 12, 22);
  for (const Site& site : {make_site(48.0, 11.0), make_site(90.0, 0.0)}) {
    for (const double when : {jd, tt(2026, 12, 21, 0)}) {
      SCOPED_TRACE(site.latitude);
      const Visibility v = visibility(site, std::nan(""), std::nan(""), when);
      EXPECT_FALSE(v.best_jd.has_value());
      EXPECT_FALSE(v.best_altitude.has_value());
      EXPECT_FALSE(v.radiant_lowest.has_value());
      EXPECT_EQ(v.best_factor, 0.0);
      EXPECT_TRUE(std::isnan(v.at_maximum.radiant_altitude));
      EXPECT_FALSE(std::isnan(v.at_maximum.sun_altitude));
      EXPECT_FALSE(std::isnan(v.at_maximum.moon_illumination));
      if (v.kind != NightKind::MidnightSun) {
        EXPECT_TRUE(v.moon_lowest.has_value());
      }
    }
  }
}

// The same meridian at +180 and -180, heights from -400 to 9000 m; at the
// pole every altitude is the declination's (no hour angle).
TEST(Visibility, DateLineHeightsAndPole) {
  const double jd = tt(2026, 8, 12, 12);
  const SkyAt east = sky_at(make_site(30.0, 180.0), 48.0, 58.0, jd);
  const SkyAt west = sky_at(make_site(30.0, -180.0), 48.0, 58.0, jd);
  EXPECT_EQ(east.radiant_altitude, west.radiant_altitude);
  EXPECT_EQ(east.moon_altitude, west.moon_altitude);
  for (const double h : {-400.0, 9000.0}) {
    const SkyAt s = sky_at(make_site(30.0, 180.0, h), 48.0, 58.0, jd);
    EXPECT_NEAR(s.radiant_altitude, east.radiant_altitude, 0.05);  // refraction differs a little
  }
  const SkyAt pole1 = sky_at(make_site(90.0, 0.0), 48.0, 58.0, jd);
  const SkyAt pole2 = sky_at(make_site(90.0, 0.0), 48.0, 58.0, jd + 0.3);
  EXPECT_NEAR(pole1.radiant_altitude, pole2.radiant_altitude, 0.01);
  EXPECT_NEAR(pole1.radiant_altitude, 58.0, 0.5);  // the date's declination, refraction added
}

// The night's table: whole 10 minutes of UTC, covering the dark period and
// the maximum; the Moon's illumination at new moon (2026 August 12, a total
// eclipse of the Sun) near 0.
TEST(Visibility, NightTable) {
  VisibilityOptions options;
  options.night_table = true;
  const double jd = tt(2026, 8, 12, 22) + 0.0123;
  const Visibility v = visibility(make_site(48.0, 11.0), 48.0, 58.0, jd, options);
  ASSERT_FALSE(v.table.empty());
  EXPECT_LE(v.table.front().jd_tt, std::min(*v.dark_start_jd, jd));
  EXPECT_GE(v.table.back().jd_tt, std::max(*v.dark_end_jd, jd));
  for (const NightStep& s : v.table) {
    const std::string text = format_utc_of_tt(s.jd_tt, 3);
    EXPECT_EQ(text.substr(15), "0:00.000Z") << text;
    const SkyAt exact = sky_at(v.site, 48.0, 58.0, s.jd_tt);
    EXPECT_NEAR(s.radiant_altitude, exact.radiant_altitude, 1e-3);
    EXPECT_NEAR(s.sun_altitude, exact.sun_altitude, 1e-3);
    EXPECT_NEAR(s.moon_altitude, exact.moon_altitude, 0.01);  // the Moon interpolated
    EXPECT_LT(s.moon_illumination, 0.02);
  }
  EXPECT_TRUE(visibility(make_site(48.0, 11.0), 48.0, 58.0, jd).table.empty());
}

}  // namespace
}  // namespace shower
