// The matching of predictions against the list of shower solutions: by D_SH
// against a mean orbit, by the radiant (moved by its drift), the solar
// longitude and the speed otherwise; the thresholds, the order, and the
// indexes that must never lose a match the whole list would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "constants.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"
#include "shower/catalogue.hpp"
#include "shower/showers.hpp"

namespace shower {
namespace {

ShowerList readText(const std::string& text) {
  std::istringstream in(text);
  return read_shower_list(in, "list.csv");
}

// A line of the list with a radiant and no orbit.
std::string radiantLine(int iau, const std::string& code, double L, double alpha, double delta,
                        const std::string& dra, const std::string& dde, double vg) {
  std::ostringstream s;
  s.precision(17);
  s << iau << '|' << iau << "|0|" << code << "|" << code << " shower| annual |0|" << L << '|' << alpha << '|'
    << delta << '|' << dra << '|' << dde << '|' << vg << "||||||||0|0||||ref\n";
  return s.str();
}

// A line with a mean orbit (and the radiant of the Perseids' solution 7/6).
std::string orbitLine(int iau, const std::string& code, double q, double e, double peri, double node, double incl,
                      int status = 1, int adNo = 0) {
  std::ostringstream s;
  s.precision(17);
  s << iau << '|' << iau << '|' << adNo << '|' << code << "|" << code << " shower| annual |" << status << "|140|48.2|58.1|1.4|0.26|59.1||" << q
    << '|' << e << '|' << peri << '|' << node << '|' << incl << "||0|0||||ref\n";
  return s.str();
}

ShowerPrediction prediction(double L, double alpha, double delta, double vg, FittedOrbit orbit = {}) {
  ShowerPrediction p{};
  p.solar_longitude = L;
  p.right_ascension = alpha;
  p.declination = delta;
  p.geocentric_speed = vg;
  p.orbit = orbit;
  return p;
}

// The Sun's mean daily motion [degrees a day], as the matching moves a
// radiant: the Gaussian constant in degrees.
double sunPerDay() { return GAUSS_K * 180.0 / pi(); }

TEST(MatchShowers, ThePerseidsParentMatchesThePerseids) {
  const Prediction p = predict(ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119,
                                                                 113.45382, {1992, 12, 11.99978}),
                               2026);
  ASSERT_TRUE(p.post_perihelion.best);
  const ShowerPrediction& s = *p.post_perihelion[p.post_perihelion.best->method].prediction;
  const std::vector<ShowerMatch> m = match_showers(s, builtin_shower_list());
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].iau_no, 7);
  EXPECT_EQ(m[0].code, "PER");
  EXPECT_EQ(m[0].name, "Perseids");
  EXPECT_EQ(m[0].status, 1);
  ASSERT_TRUE(m[0].dsh);
  EXPECT_LT(*m[0].dsh, 0.1);
  ASSERT_TRUE(m[0].separation);
  EXPECT_LT(*m[0].separation, 2.0);
  const ShowerSolution& sol = builtin_shower_list().solutions[static_cast<size_t>(m[0].solution)];
  EXPECT_EQ(sol.code, "PER");
  EXPECT_EQ(sol.ad_no, m[0].ad_no);
  EXPECT_EQ(describe_match(m[0]).rfind("7/PER, the Perseids (established): D_SH 0.0", 0), 0u) << describe_match(m[0]);
}

// The radiant of a solution without an orbit is moved along its drift to the
// predicted solar longitude before the distance is taken: a prediction 5
// degrees of solar longitude after the solution, where the drift has carried
// the radiant, matches at a distance of 0; without the drift it would lie
// 5.07 degrees away, beyond the limit.
TEST(MatchShowers, RadiantMovedByItsDrift) {
  const double days = 5.0 / sunPerDay();
  const ShowerList l = readText(radiantLine(100, "DRF", 100.0, 200.0, 0.0, "1", "0", 30.0) +
                                radiantLine(101, "NOD", 100.0, 200.0, 0.0, "", "", 30.0));
  const std::vector<ShowerMatch> m = match_showers(prediction(105.0, 200.0 + days, 0.0, 30.0), l, {.count = 0});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].code, "DRF");
  EXPECT_FALSE(m[0].dsh);
  ASSERT_TRUE(m[0].separation);
  EXPECT_NEAR(*m[0].separation, 0.0, 1e-9);
  EXPECT_NEAR(*m[0].solar_longitude_difference, 5.0, 1e-12);
  EXPECT_NEAR(*m[0].speed_difference, 0.0, 1e-12);
}

// Each limit of a match by the radiant, just inside and just outside, and
// solar longitudes across 0/360 degrees.
TEST(MatchShowers, RadiantLimits) {
  const ShowerList l = readText(radiantLine(200, "LIM", 358.0, 10.0, 0.0, "", "", 40.0));
  struct Case {
    const char* what;
    ShowerPrediction p;
    bool matches;
  };
  const Case cases[] = {
      {"the same", prediction(358.0, 10.0, 0.0, 40.0), true},
      {"radiant 4.9 deg away", prediction(358.0, 14.9, 0.0, 40.0), true},
      {"radiant 5.1 deg away", prediction(358.0, 15.1, 0.0, 40.0), false},
      {"radiant 5.1 deg away in declination", prediction(358.0, 10.0, -5.1, 40.0), false},
      {"solar longitude 9.9 deg later, across 360", prediction(7.9, 10.0, 0.0, 40.0), true},
      {"solar longitude 10.1 deg later, across 360", prediction(8.1, 10.0, 0.0, 40.0), false},
      {"solar longitude 9.9 deg earlier", prediction(348.1, 10.0, 0.0, 40.0), true},
      {"solar longitude 10.1 deg earlier", prediction(347.9, 10.0, 0.0, 40.0), false},
      {"Vg 9.9 % faster", prediction(358.0, 10.0, 0.0, 43.96), true},
      {"Vg 10.1 % slower", prediction(358.0, 10.0, 0.0, 35.96), false},
      {"radiant not a number", prediction(358.0, NAN, 0.0, 40.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(match_showers(c.p, l).size(), c.matches ? 1u : 0u);
  }
  // A solution just after 0 degrees of solar longitude, a prediction just
  // before 360.
  const ShowerList early = readText(radiantLine(201, "EAR", 1.0, 10.0, 0.0, "", "", 40.0));
  EXPECT_EQ(match_showers(prediction(355.0, 10.0, 0.0, 40.0), early).size(), 1u);
  EXPECT_EQ(match_showers(prediction(350.5, 10.0, 0.0, 40.0), early).size(), 0u);
  // Right ascensions across 0/360 degrees, and a drift followed across 360
  // degrees of solar longitude: a solution at alpha 359 and L 359, drifting
  // 1 degree a day in alpha.
  const ShowerList across = readText(radiantLine(202, "ACR", 359.0, 359.0, 0.0, "1", "0", 40.0) +
                                     radiantLine(203, "STI", 359.0, 359.0, 0.0, "", "", 40.0));
  const double twoDegrees = 2.0 / sunPerDay();  // the days the Sun takes over 2 degrees
  struct Across {
    const char* what;
    ShowerPrediction p;
    std::string codes;     // the solutions matched, the best first
    double separation;     // of the best [degrees]
  };
  const Across acrossCases[] = {
      {"alpha 1.5: 2.5 deg away across 0", prediction(359.0, 1.5, 0.0, 40.0), "ACR STI ", 2.5},
      {"alpha 358.0 and 0.5 deg north: near the same side", prediction(359.0, 358.0, 0.5, 40.0), "ACR STI ",
       std::hypot(1.0, 0.5)},
      {"alpha 4.5: 5.5 deg away across 0", prediction(359.0, 4.5, 0.0, 40.0), "", 0.0},
      // 2 degrees of L later, across 360: the drift carried the radiant to
      // alpha 359 + 2/0.9856 = 1.03; the solution without a drift lies 2.03 away.
      {"L 1.0, alpha moved by the drift across 0", prediction(1.0, std::fmod(359.0 + twoDegrees, 360.0), 0.0, 40.0),
       "ACR STI ", 0.0},
      // The drifting solution is then 2 x 2.03 away, behind the one without.
      {"L 1.0, alpha where the drift would be 2 deg earlier", prediction(1.0, 359.0 - twoDegrees, 0.0, 40.0),
       "STI ACR ", twoDegrees},
  };
  for (const Across& c : acrossCases) {
    SCOPED_TRACE(c.what);
    const std::vector<ShowerMatch> m = match_showers(c.p, across, {.count = 0});
    std::string codes;
    for (const ShowerMatch& x : m) codes += x.code + " ";
    EXPECT_EQ(codes, c.codes);
    if (!m.empty()) {
      EXPECT_NEAR(*m[0].separation, c.separation, 2e-3);
    }
  }

  // The limits are options.
  MatchOptions wide;
  wide.max_separation = 6.0;
  wide.max_solar_longitude = 11.0;
  wide.max_speed_fraction = 0.2;
  EXPECT_EQ(match_showers(prediction(358.0, 15.5, 0.0, 40.0), l, wide).size(), 1u);
  EXPECT_EQ(match_showers(prediction(8.5, 10.0, 0.0, 40.0), l, wide).size(), 1u);
  EXPECT_EQ(match_showers(prediction(358.0, 10.0, 0.0, 47.0), l, wide).size(), 1u);
}

// A match by the orbit needs the season too: D_SH cannot tell the two nodes
// of an orbit apart, so the same orbit half a year away from the solution's
// solar longitude (140 degrees) is another stream, not the shower.
TEST(MatchShowers, OrbitMatchNeedsTheSolarLongitude) {
  const FittedOrbit perseid{0.95, 0.96, 151.0, 139.5, 113.0};
  const ShowerList l = readText(orbitLine(1, "ORB", 0.95, 0.96, 151.0, 139.5, 113.0));
  const std::pair<double, bool> cases[] = {{0.0, true},    {9.9, true},  {-9.9, true},  {10.1, false},
                                           {-10.1, false}, {90.0, false}, {180.0, false}};
  for (const auto& [dl, matches] : cases) {
    SCOPED_TRACE(dl);
    const std::vector<ShowerMatch> m = match_showers(prediction(140.0 + dl, 48.2, 58.1, 59.1, perseid), l);
    ASSERT_EQ(m.size(), matches ? 1u : 0u);
    if (matches) {
      EXPECT_EQ(*m[0].dsh, 0.0);
      EXPECT_NEAR(*m[0].solar_longitude_difference, std::fabs(dl), 1e-12);
    }
  }
  // The window is the option of the solar longitude.
  MatchOptions wide;
  wide.max_solar_longitude = 95.0;
  EXPECT_EQ(match_showers(prediction(230.0, 48.2, 58.1, 59.1, perseid), l, wide).size(), 1u);
  EXPECT_EQ(match_showers(prediction(320.0, 48.2, 58.1, 59.1, perseid), l, wide).size(), 0u);
  // A prediction without a solar longitude cannot be placed in the season.
  EXPECT_EQ(match_showers(prediction(NAN, 48.2, 58.1, 59.1, perseid), l).size(), 0u);
}

// The solutions the MDC removed or marks as faulty (status -2 and below) are
// left out unless asked for, and a match reports its shower's status (the
// best of its solutions') beside the solution's own. The MDC's legend of
// the status flags (streamMDC-Template2022.txt,
// http://www.ta3.sk/IAUC22DB/MDC2022/Etc/streamMDC-Template2022.txt): -9
// removed, data not published; -8 no look-up table; -7 various faults; -6
// criterion R3, unreliable; -5 not used yet; -4 criterion R2; ... -2
// criterion R1, references; -1 to be removed from the established list;
// 0 working list; 1 established; 2 to be established.
TEST(MatchShowers, RemovedSolutionsLeftOutAndTheShowersStatusReported) {
  const FittedOrbit perseid{0.95, 0.96, 151.0, 139.5, 113.0};
  // One shower: an established solution 1 degree of inclination away, and a
  // removed one that is the very orbit.
  const ShowerList l = readText(orbitLine(7, "PER", 0.95, 0.96, 151.0, 139.5, 114.0, 1, 0) +
                                orbitLine(7, "PER", 0.95, 0.96, 151.0, 139.5, 113.0, -2, 1));
  const ShowerPrediction p = prediction(140.0, 48.2, 58.1, 59.1, perseid);
  const std::vector<ShowerMatch> m = match_showers(p, l, {.count = 0});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].ad_no, 0);
  EXPECT_EQ(m[0].status, 1);
  EXPECT_EQ(m[0].shower_status, 1);
  EXPECT_EQ(describe_match(m[0]).rfind("7/PER, the PER shower (established): D_SH 0.02", 0), 0u) << describe_match(m[0]);
  MatchOptions all{.count = 0};
  all.all_solutions = true;
  const std::vector<ShowerMatch> a = match_showers(p, l, all);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].ad_no, 1);
  EXPECT_EQ(a[0].status, -2);
  EXPECT_EQ(a[0].shower_status, 1);
  EXPECT_EQ(describe_match(a[0]).rfind("7/PER, the PER shower (established; this solution removed): D_SH 0.00", 0), 0u)
      << describe_match(a[0]);

  // The shower's status is the best of its solutions', whatever their order.
  struct Case {
    std::vector<int> statuses;
    int shower;
  };
  const Case cases[] = {
      {{-2, 1}, 1}, {{1, -2}, 1}, {{0, 2}, 2},  {{2, 1, 0}, 1}, {{-1, 0}, 0},
      {{-5, -1}, -1}, {{-9}, -9}, {{4}, 4}, {{-3, 0, -6}, 0},
  };
  for (const Case& c : cases) {
    std::string text;
    for (size_t k = 0; k < c.statuses.size(); ++k) {
      text += orbitLine(9, "SOL", 0.95, 0.96, 151.0, 139.5, 113.0, c.statuses[k], static_cast<int>(k));
    }
    const ShowerList s = readText(text);
    ASSERT_EQ(s.shower_status.size(), c.statuses.size());
    for (const int x : s.shower_status) EXPECT_EQ(x, c.shower) << ::testing::PrintToString(c.statuses);
    const std::vector<ShowerMatch> found = match_showers(p, s, all);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].shower_status, c.shower);
  }
}

// Matches by the orbit come first, in the order of D_SH, then those by the
// radiant in the order of its distance; count limits them (0: all).
TEST(MatchShowers, OrderAndCount) {
  const FittedOrbit perseid{0.95, 0.96, 151.0, 139.5, 113.0};
  const ShowerList l = readText(orbitLine(1, "FAR", 0.95, 0.96, 151.0, 139.5, 123.0) +   // D about 0.17
                                radiantLine(2, "RAD", 139.5, 48.0, 58.0, "", "", 59.0) +  // radiant 0.1 deg
                                orbitLine(3, "NEAR", 0.95, 0.96, 151.0, 139.5, 114.0) +   // D about 0.017
                                orbitLine(4, "NOT", 0.95, 0.96, 151.0, 139.5, 143.0) +    // D about 0.5
                                radiantLine(5, "RAD2", 139.5, 49.0, 58.0, "", "", 59.0));
  const ShowerPrediction p = prediction(139.5, 48.0, 58.1, 59.0, perseid);
  const std::vector<ShowerMatch> all = match_showers(p, l, {.count = 0});
  std::string order;
  for (const ShowerMatch& m : all) order += m.code + " ";
  EXPECT_EQ(order, "NEAR FAR RAD RAD2 ");
  ASSERT_EQ(all.size(), 4u);
  // D_SH is the program's DCRIT between the fitted and the mean orbit.
  Orbit a{}, b{};
  a[orb::Q] = 0.95, a[orb::E] = 0.96, a[orb::PERI] = 151.0, a[orb::NODE] = 139.5, a[orb::INCL] = 113.0;
  b = a;
  b[orb::INCL] = 114.0;
  double D = 0.0;
  DCRIT(a, b, D);
  EXPECT_EQ(*all[0].dsh, D);
  const std::vector<ShowerMatch> two = match_showers(p, l, {.count = 2});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].code, "FAR");
  EXPECT_EQ(match_showers(p, l, {.max_dsh = 0.1, .count = 0}).size(), 3u);  // FAR left out
}

// The indexes (by q with the bound of D_SH, by solar longitude with its
// window) find exactly what a comparison with every solution of the list
// finds, for the predictions of a few hundred comets of the JPL list.
TEST(MatchShowers, IndexesLoseNoMatchOfTheWholeList) {
  const ShowerList& list = builtin_shower_list();
  const Catalogue comets = read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  const MatchOptions o{.count = 0};
  const double r = degree();
  long compared = 0, matched = 0;
  Workspace ws;
  for (size_t k = 0; k < comets.entries.size(); k += 10) {
    const Prediction pr = predict(comets.entries[k].orbit, 2026, ws);
    for (const ArcPrediction* a : {&pr.pre_perihelion, &pr.post_perihelion}) {
      for (const MethodOutcome& out : a->methods) {
        if (!out.prediction) continue;
        const ShowerPrediction& p = *out.prediction;
        std::vector<int> expected;
        for (int s = 0; s < static_cast<int>(list.solutions.size()); ++s) {
          const ShowerSolution& x = list.solutions[static_cast<size_t>(s)];
          if (x.status <= -2) continue;  // removed solutions are left out by default
          if (x.has_orbit()) {
            Orbit f{}, m{};
            f[orb::Q] = p.orbit.perihelion_distance, f[orb::E] = p.orbit.eccentricity;
            f[orb::PERI] = p.orbit.argument_of_perihelion, f[orb::NODE] = p.orbit.ascending_node;
            f[orb::INCL] = p.orbit.inclination;
            m[orb::Q] = *x.q, m[orb::E] = *x.eccentricity(), m[orb::PERI] = *x.peri;
            m[orb::NODE] = *x.node, m[orb::INCL] = *x.incl;
            double D = 0.0;
            try {
              DCRIT(f, m, D);
            } catch (const ConsistencyFailure&) {
              continue;
            }
            double dl = x.solar_longitude ? std::fmod(p.solar_longitude - *x.solar_longitude, 360.0) : 0.0;
            dl = std::fabs(dl > 180.0 ? dl - 360.0 : dl < -180.0 ? dl + 360.0 : dl);
            if (D <= o.max_dsh && dl <= o.max_solar_longitude) expected.push_back(s);
          } else if (x.has_radiant() && std::isfinite(p.right_ascension) && std::isfinite(p.geocentric_speed)) {
            double dl = std::fmod(p.solar_longitude - *x.solar_longitude, 360.0);
            if (dl > 180.0) dl -= 360.0;
            if (dl < -180.0) dl += 360.0;
            const double days = dl / sunPerDay();
            const double al = *x.alpha + x.drift_alpha.value_or(0.0) * days;
            const double de = std::max(-90.0, std::min(90.0, *x.delta + x.drift_delta.value_or(0.0) * days));
            // The law of cosines: an independent formula for the angle.
            const double c = std::sin(p.declination * r) * std::sin(de * r) +
                             std::cos(p.declination * r) * std::cos(de * r) * std::cos((p.right_ascension - al) * r);
            const double sep = std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / pi();
            // Away from the limit, where the two formulae could disagree in the last digits.
            if (std::fabs(sep - o.max_separation) < 1e-6) continue;
            if (sep <= o.max_separation && std::fabs(dl) <= o.max_solar_longitude &&
                std::fabs(p.geocentric_speed - *x.vg) <= o.max_speed_fraction * *x.vg) {
              expected.push_back(s);
            }
          }
        }
        std::vector<int> got;
        for (const ShowerMatch& m : match_showers(p, list, o)) got.push_back(m.solution);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << comets.entries[k].name;
        ++compared;
        matched += got.empty() ? 0 : 1;
      }
    }
  }
  // The comparison must have met many predictions and matches to mean anything.
  EXPECT_GT(compared, 500);
  EXPECT_GT(matched, 50);
}

}  // namespace
}  // namespace shower
