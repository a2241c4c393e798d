// One orbit in three forms: tests/data/asteroids/ holds comets of the comet
// list with e < 1 written by scripts/make_asteroid_fixtures.py as MPC
// minor-planet lines, as a JPL export by mean anomaly and as one by
// perihelion time. Read from each, they give the same orbits and the same
// predictions, to the rounding of the columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/fields.hpp"
#include "shower/catalogue.hpp"
#include "shower/predict.hpp"

namespace shower {
namespace {

const std::string DIR = std::string(SHOWER_DATA_DIR) + "/asteroids/";

// Half a unit of the last decimal of each column of the MPC's line
// (f9.5 angles and M, f9.7 e, f11.8 n, f11.7 a): the most its rounding
// moves an element.
constexpr double HALF_ANGLE = 0.5e-5, HALF_E = 0.5e-7, HALF_N = 0.5e-8, HALF_A = 0.5e-7;

struct Bounds {
  double q, e, angle, tpDays;
};

// What the rounding of the MPC's columns can move q and tp: q = a(1 - e)
// moves by |1 - e| da + a de; tp = epoch - M/n by dM/n + |M| dn/n^2, M in
// (-180, 180].
Bounds mpcBounds(const ParentOrbit& o) {
  const double a = o.perihelion_distance / (1.0 - o.eccentricity);
  const double n = catalogue::meanMotionOfAxis(a);
  const double m = catalogue::reducedMeanAnomaly(n * (*o.epoch_jd - julian_date_from_centuries(o.perihelion_time)));
  // The decimals of the list are no binary numbers: a value rounded from
  // one at a half unit may lie a few units of 1e-16 beyond it.
  const double slack = 1.0 + 1e-9;
  return {(std::fabs(1.0 - o.eccentricity) * HALF_A + a * HALF_E) * slack, HALF_E * slack, HALF_ANGLE * slack,
          (HALF_ANGLE / n + std::fabs(m) * HALF_N / (n * n)) * slack};
}

double tpDays(const ParentOrbit& a, const ParentOrbit& b) {
  return (a.perihelion_time - b.perihelion_time) * 36525.0;
}

// The orbit with one element moved by its bound.
std::vector<ParentOrbit> moved(const ParentOrbit& o, const Bounds& b) {
  std::vector<ParentOrbit> r(6, o);
  r[0].perihelion_distance += b.q;
  r[1].eccentricity += b.e;
  r[2].argument_of_perihelion += b.angle;
  r[3].ascending_node += b.angle;
  r[4].inclination += b.angle;
  r[5].perihelion_time += b.tpDays / 36525.0;
  return r;
}

struct Numbers {
  bool applicable;
  double alpha, delta, maxDays;
};

std::vector<Numbers> numbers(const Prediction& p) {
  std::vector<Numbers> r;
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    for (const Method m : all_methods) {
      const MethodOutcome& outcome = p.arc(arc)[m];
      if (outcome.prediction) {
        const ShowerPrediction& s = *outcome.prediction;
        r.push_back({true, s.right_ascension, s.declination, s.time_of_maximum * 36525.0});
      } else {
        r.push_back({false, 0, 0, 0});
      }
    }
  }
  return r;
}

double angleApart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(CrossFormat, TheSameOrbitFromThreeForms) {
  const Catalogue mpc = read_catalogue_file(DIR + "comets_as_mpcorb.txt");
  const Catalogue byMean = read_catalogue_file(DIR + "comets_by_mean_anomaly.csv");
  const Catalogue byTime = read_catalogue_file(DIR + "comets_by_perihelion_time.csv");
  EXPECT_EQ(mpc.format, CatalogueFormat::MpcOrbits);
  EXPECT_TRUE(mpc.problems.empty() && byMean.problems.empty() && byTime.problems.empty());
  ASSERT_GE(byTime.entries.size(), 25u);
  ASSERT_EQ(mpc.entries.size(), byTime.entries.size());
  ASSERT_EQ(byMean.entries.size(), byTime.entries.size());
  const int year = 2026;
  int compared = 0;
  for (size_t k = 0; k < byTime.entries.size(); ++k) {
    const ParentOrbit& truth = byTime.entries[k].orbit;
    const ParentOrbit& a = mpc.entries[k].orbit;
    const ParentOrbit& b = byMean.entries[k].orbit;
    SCOPED_TRACE(byTime.entries[k].name);
    EXPECT_EQ(mpc.entries[k].name, byTime.entries[k].name);
    EXPECT_EQ(byMean.entries[k].name, byTime.entries[k].name);
    ASSERT_TRUE(a.epoch_jd && b.epoch_jd);
    EXPECT_EQ(*a.epoch_jd, 2461041.5);
    EXPECT_EQ(*b.epoch_jd, 2461041.5);
    const Bounds bound = mpcBounds(a);
    // The orbits: the MPC line's within the rounding of its columns; the
    // export by mean anomaly (15 digits, n from a by the same law) within
    // what the conversion there and back leaves, 1e-9 of its numbers.
    EXPECT_NEAR(a.perihelion_distance, truth.perihelion_distance, bound.q);
    EXPECT_NEAR(a.eccentricity, truth.eccentricity, bound.e);
    EXPECT_NEAR(a.argument_of_perihelion, truth.argument_of_perihelion, bound.angle);
    EXPECT_NEAR(a.ascending_node, truth.ascending_node, bound.angle);
    EXPECT_NEAR(a.inclination, truth.inclination, bound.angle);
    EXPECT_NEAR(tpDays(a, truth), 0.0, bound.tpDays);
    EXPECT_NEAR(b.perihelion_distance, truth.perihelion_distance, 1e-9 * truth.perihelion_distance);
    EXPECT_NEAR(tpDays(b, truth), 0.0, 1e-6);

    // The predictions: each method's radiant and time of maximum within
    // what the columns' rounding can move them. That is taken to first
    // order from the perihelion-time form: the sum of the changes that each
    // element moved by its bound makes, twice over, with 1e-7 degrees and
    // days for the methods' own iterations. Method P starts from the
    // approach search's nearest point, which stops once two passes agree
    // within 1e-5 AU, two passes of a hundredth after the coarse steps of 1
    // degree and one 365.25th of a year: the point, and so P's radiant and
    // time, lie on steps of 1e-4 degrees and about 1e-4 days that need not
    // move with the elements. For P five such steps are allowed besides (in
    // right ascension divided by cos(declination), the same arc on the sky).
    const std::vector<Numbers> ref = numbers(predict(truth, year));
    std::vector<Numbers> tol(ref.size(), {true, 1e-7, 1e-7, 1e-7});
    for (size_t j = 0; j < ref.size(); ++j) {
      if (j % method_count == static_cast<size_t>(Method::P) && ref[j].applicable) {
        tol[j] = {true, 5e-4 / std::cos(ref[j].delta * (std::acos(-1.0) / 180.0)), 5e-4, 5e-4};
      }
    }
    bool steady = true;  // no method's applicability changes within the bounds
    for (const ParentOrbit& m : moved(truth, bound)) {
      const std::vector<Numbers> p = numbers(predict(m, year));
      for (size_t j = 0; j < ref.size(); ++j) {
        if (p[j].applicable != ref[j].applicable) steady = false;
        if (!p[j].applicable || !ref[j].applicable) continue;
        tol[j].alpha += 2 * angleApart(p[j].alpha, ref[j].alpha);
        tol[j].delta += 2 * std::fabs(p[j].delta - ref[j].delta);
        tol[j].maxDays += 2 * std::fabs(p[j].maxDays - ref[j].maxDays);
      }
    }
    if (!steady) continue;
    for (const ParentOrbit* o : {&a, &b}) {
      const std::vector<Numbers> p = numbers(predict(*o, year));
      for (size_t j = 0; j < ref.size(); ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(p[j].applicable, ref[j].applicable);
        if (!ref[j].applicable) continue;
        EXPECT_LE(angleApart(p[j].alpha, ref[j].alpha), tol[j].alpha);
        EXPECT_LE(std::fabs(p[j].delta - ref[j].delta), tol[j].delta);
        EXPECT_LE(std::fabs(p[j].maxDays - ref[j].maxDays), tol[j].maxDays);
        ++compared;
      }
    }
    if (HasFailure()) break;
  }
  // Most orbits are far from a method's threshold: they are compared.
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace shower
