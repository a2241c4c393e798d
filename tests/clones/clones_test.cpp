// Clones of an uncertain orbit: the uncertainty refused or taken, the clones
// drawn, their spread and the radiants' ellipse, the same clones for any
// number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "shower/clones.hpp"

namespace shower {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RAD = PI / 180.0;

// 109P/Swift-Tuttle, the parent of the Perseids (the orbit of the README's
// example).
ParentOrbit swiftTuttle() {
  return ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                           {1992, 12, 11.99978});
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every number of two predictions the same to the bit.
void expectSamePrediction(const Prediction& a, const Prediction& b) {
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    for (const Method m : all_methods) {
      const auto& x = a.arc(arc)[m].prediction;
      const auto& y = b.arc(arc)[m].prediction;
      ASSERT_EQ(x.has_value(), y.has_value());
      if (!x) continue;
      for (const auto f : {&ShowerPrediction::right_ascension, &ShowerPrediction::declination,
                           &ShowerPrediction::geocentric_speed, &ShowerPrediction::heliocentric_speed,
                           &ShowerPrediction::solar_longitude, &ShowerPrediction::time_of_maximum,
                           &ShowerPrediction::d}) {
        EXPECT_TRUE(sameBits((*x).*f, (*y).*f));
      }
      for (const auto f : {&FittedOrbit::perihelion_distance, &FittedOrbit::eccentricity,
                           &FittedOrbit::argument_of_perihelion, &FittedOrbit::ascending_node,
                           &FittedOrbit::inclination}) {
        EXPECT_TRUE(sameBits(x->orbit.*f, y->orbit.*f));
      }
    }
    ASSERT_EQ(a.arc(arc).best.has_value(), b.arc(arc).best.has_value());
    if (a.arc(arc).best) {
      EXPECT_EQ(a.arc(arc).best->method, b.arc(arc).best->method);
      EXPECT_TRUE(sameBits(a.arc(arc).best->d, b.arc(arc).best->d));
    }
    ASSERT_EQ(a.arc(arc).approach.has_value(), b.arc(arc).approach.has_value());
    if (const auto& p = a.arc(arc).approach) {
      const ArcApproach& q = *b.arc(arc).approach;
      for (const auto f : {&ArcApproach::time, &ArcApproach::min_distance, &ArcApproach::body_distance,
                           &ArcApproach::true_anomaly}) {
        EXPECT_TRUE(sameBits((*p).*f, q.*f));
      }
      ASSERT_EQ(p->days_since_nearest_point.has_value(), q.days_since_nearest_point.has_value());
      if (p->days_since_nearest_point) {
        EXPECT_TRUE(sameBits(*p->days_since_nearest_point, *q.days_since_nearest_point));
      }
    }
  }
}

TEST(Clones, ZeroSigmaGivesTheNominalPredictionToTheBit) {
  const ParentOrbit o = swiftTuttle();
  CloneOptions options;
  options.clones = 40;
  long seen = 0;
  const std::vector<CloneResult> r = predict_clones(o, OrbitUncertainty::from_sigmas({}), 2026, 2026, options,
                                                    [&](std::int64_t, const Prediction& p) {
                                                      ++seen;
                                                      expectSamePrediction(p, predict(o, 2026));
                                                    });
  EXPECT_EQ(seen, 40);
  EXPECT_EQ(r[0].summary.dropped, 0);
  const Spread s = *r[0].summary.post_perihelion[Method::Q].alpha.spread;
  EXPECT_TRUE(sameBits(s.low2, *r[0].summary.post_perihelion[Method::Q].alpha.nominal));
  EXPECT_TRUE(sameBits(s.high2, s.low2));
}

// Clones spread wide enough to fall on different points of the year's grids
// (q by 0.05 AU, the angles by degrees, the perihelion by a month), in years
// near the range's ends too, on several counts of threads: every clone and
// the nominal orbit as predict() gives each alone, to the bit, and the
// summary computed in parts on the threads as the one computed in turn.
TEST(Clones, EveryCloneIsItsOwnPredictionToTheBit) {
  const ParentOrbit o = swiftTuttle();
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({0.05, 0.01, 2.0, 2.0, 2.0, 30.0});
  for (const int year : {2026, -9999, 9999}) {
    for (const int jobs : {1, 3, 16}) {
      SCOPED_TRACE("year " + std::to_string(year) + ", " + std::to_string(jobs) + " threads");
      CloneOptions options;
      options.clones = 24;
      options.jobs = jobs;
      CloneAccumulator inTurn;
      long next = 0;
      const CloneResult r =
          predict_clones(o, u, year, year, options, [&](std::int64_t k, const Prediction& p) {
            for (; next < k; ++next) inTurn.add_dropped();
            ++next;
            inTurn.add(p);
            expectSamePrediction(p, predict(*draw_clone(o, u, options.seed, k), year));
          })[0];
      for (; next < options.clones; ++next) inTurn.add_dropped();
      expectSamePrediction(r.nominal, predict(o, year));
      EXPECT_EQ(clone_summary_json(r.summary), clone_summary_json(inTurn.summary(r.nominal, options.seed)));
    }
  }
}

TEST(Clones, AnElementOfZeroSigmaKeepsItsBits) {
  // Only q and tp uncertain: e and the angles stay the nominal ones, even
  // where the nominal angle is near 360.
  ParentOrbit o = swiftTuttle();
  o.argument_of_perihelion = 359.99999999999994;
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({1e-3, 0, 0, 0, 0, 2.0});
  for (std::int64_t k = 0; k < 200; ++k) {
    const std::optional<ParentOrbit> c = draw_clone(o, u, 7, k);
    ASSERT_TRUE(c);
    EXPECT_TRUE(sameBits(c->eccentricity, o.eccentricity));
    EXPECT_TRUE(sameBits(c->argument_of_perihelion, o.argument_of_perihelion));
    EXPECT_TRUE(sameBits(c->ascending_node, o.ascending_node));
    EXPECT_TRUE(sameBits(c->inclination, o.inclination));
    EXPECT_NE(c->perihelion_distance, o.perihelion_distance);
  }
}

TEST(Clones, InclinationBelowZeroIsTheSameOrbitTurned) {
  // i near 0 with a large sigma: a drawn -i is the orbit of inclination i
  // with the node and the perihelion turned by 180 degrees.
  const ParentOrbit o = ParentOrbit::with_perihelion_julian_date(0.9, 0.5, 10.0, 20.0, 0.5, 2461000.5);
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({0, 0, 0, 0, 2.0, 0});
  int turned = 0;
  for (std::int64_t k = 0; k < 300; ++k) {
    const double raw = 0.5 + 2.0 * clone_deviates(3, k)[4];
    const ParentOrbit c = *draw_clone(o, u, 3, k);
    EXPECT_GE(c.inclination, 0.0);
    EXPECT_LT(c.inclination, 180.0);
    if (raw < 0.0) {
      ++turned;
      EXPECT_DOUBLE_EQ(c.inclination, -raw);
      EXPECT_DOUBLE_EQ(c.ascending_node, 200.0);
      EXPECT_DOUBLE_EQ(c.argument_of_perihelion, 190.0);
    } else {
      EXPECT_DOUBLE_EQ(c.inclination, raw);
      EXPECT_DOUBLE_EQ(c.ascending_node, 20.0);
    }
  }
  EXPECT_GT(turned, 50);  // about 40 % of the clones
}

TEST(Clones, ClonesOutsideTheRangesAreDroppedAndCounted) {
  // e = 0.01 with a sigma of 0.01: about 16 % of the clones have e < 0.
  const ParentOrbit o = ParentOrbit::with_perihelion_julian_date(0.9, 0.01, 10.0, 20.0, 5.0, 2461000.5);
  CloneOptions options;
  options.clones = 400;
  const CloneResult r =
      predict_clones(o, OrbitUncertainty::from_sigmas({0, 0.01, 0, 0, 0, 0}), 2026, 2026, options)[0];
  long negative = 0;
  for (std::int64_t k = 0; k < 400; ++k) negative += 0.01 + 0.01 * clone_deviates(options.seed, k)[1] < 0.0;
  EXPECT_GT(negative, 30);
  EXPECT_EQ(r.summary.dropped, negative);
  EXPECT_EQ(r.summary.kept(), 400 - negative);
}

TEST(Clones, SameSeedSameBytesForAnyNumberOfThreads) {
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({1e-3, 1e-3, 0.05, 0.05, 0.05, 1.0});
  std::string text[2];
  const int jobs[2] = {1, 8};
  for (int k = 0; k < 2; ++k) {
    CloneOptions options;
    options.clones = 700;  // more than one block of the threads
    options.jobs = jobs[k];
    options.seed = 12345;
    const auto r = predict_clones(swiftTuttle(), u, 2026, 2027, options, [&](std::int64_t i, const Prediction& p) {
      text[k] += std::to_string(i) + ' ' + std::to_string(p.year) + ' ';
      if (const auto& x = p.post_perihelion[Method::P].prediction) text[k] += std::to_string(x->right_ascension);
      text[k] += '\n';
    });
    for (const CloneResult& y : r) text[k] += clone_summary_json(y.summary);
  }
  EXPECT_EQ(text[0], text[1]);
  // Another seed, other clones.
  EXPECT_NE(clone_deviates(12345, 0), clone_deviates(12346, 0));
}

// A receiver of the clones that fails (a full disk under --clones-out, say):
// its exception ends the run, whose threads are all stopped, on every count
// of threads.
TEST(Clones, AFailingReceiverEndsTheRun) {
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({1e-3, 1e-3, 0.05, 0.05, 0.05, 1.0});
  for (const int jobs : {1, 3, 8}) {
    CloneOptions options;
    options.clones = 200;
    options.jobs = jobs;
    long seen = 0;
    EXPECT_THROW(predict_clones(swiftTuttle(), u, 2026, 2027, options,
                                [&](std::int64_t k, const Prediction&) {
                                  ++seen;
                                  if (k == 150) throw std::runtime_error("no space left");
                                }),
                 std::runtime_error);
    EXPECT_EQ(seen, 151) << jobs << " threads";
  }
}

// A run asked to stop ends with ClonesStopped after the predictions in
// flight, the question asked on the calling thread alone, on every count of
// threads.
TEST(Clones, AStopEndsTheRunOnTheCallingThread) {
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({1e-3, 1e-3, 0.05, 0.05, 0.05, 1.0});
  for (const int jobs : {1, 4}) {
    CloneOptions options;
    options.clones = 100000;
    options.jobs = jobs;
    const std::thread::id caller = std::this_thread::get_id();
    int asked = 0;
    bool elsewhere = false;
    options.should_stop = [&] {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      return ++asked > 5;
    };
    long seen = 0;
    const auto receive = [&](std::int64_t, const Prediction&) { ++seen; };
    EXPECT_THROW(predict_clones(swiftTuttle(), u, 2026, 2026, options, receive), ClonesStopped);
    EXPECT_EQ(asked, 6) << jobs << " threads";
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(seen, 0);  // the first block was never gathered
  }
}

// The 1-sigma half-width of N normal values lies within 0.96 sigma /
// sqrt(N) (one standard error: from the asymptotic covariance of the
// sample quantiles at 15.9 % and 84.1 %, p(1 - p')/(N f f'), with f the
// normal density at -1 and +1 sigma) of sigma; the median within
// sqrt(pi/2) sigma / sqrt(N). Bounds of 4 standard errors.
TEST(Clones, OneSigmaIntervalOfAGaussianElementIsItsSigma) {
  const ParentOrbit o = swiftTuttle();
  const double sigma = 0.004;
  const OrbitUncertainty u = OrbitUncertainty::from_sigmas({sigma, 0, 0, 0, 0, 0});
  const int n = 4000;
  std::vector<double> q;
  for (std::int64_t k = 0; k < n; ++k) q.push_back(draw_clone(o, u, default_clone_seed, k)->perihelion_distance);
  const Spread s = spread_of(q);
  EXPECT_NEAR(s.sd(), sigma, 4 * 0.96 * sigma / std::sqrt(n));
  EXPECT_NEAR(s.median, o.perihelion_distance, 4 * 1.2533 * sigma / std::sqrt(n));
  EXPECT_NEAR(0.5 * (s.high2 - s.low2), 2 * sigma, 4 * 2.0 * sigma / std::sqrt(n));
  EXPECT_LT(s.low1, s.median);
  EXPECT_LT(s.median, s.high1);
}

// Quantile p of the values sorted, linear between the order statistics at
// (n - 1) p: the reference that the summary's selection must equal.
double sortedQuantile(std::vector<double> x, double p) {
  std::sort(x.begin(), x.end());
  const double h = static_cast<double>(x.size() - 1) * p;
  const size_t k = static_cast<size_t>(std::floor(h));
  return k + 1 >= x.size() ? x.back() : x[k] + (h - static_cast<double>(k)) * (x[k + 1] - x[k]);
}

// The quantiles read the order statistics that a sort of the values puts at
// their ranks: with few values, many ties and the values in any order, each
// bound is, to the bit, the linear interpolation at (n - 1) p between the
// sorted values (the summary finds them by selection, not by sorting).
TEST(Clones, QuantilesAreThoseOfTheSortedValues) {
  const double P1 = 0.5 * std::erfc(1.0 / std::sqrt(2.0)), P2 = 0.5 * std::erfc(2.0 / std::sqrt(2.0));
  for (const size_t n : {1, 2, 3, 4, 7, 44, 45, 1000, 1001}) {
    for (const int distinct : {1, 3, 1000000}) {
      SCOPED_TRACE(std::to_string(n) + " values, " + std::to_string(distinct) + " distinct at most");
      std::vector<double> x;
      for (size_t k = 0; k < n; ++k) {
        // Values from the clones' own deviates, rounded into few classes.
        const double v = clone_deviates(99, static_cast<std::int64_t>(k))[0];
        x.push_back(std::round(v * distinct / 3.0) / distinct);
      }
      const Spread s = spread_of(x);
      EXPECT_TRUE(sameBits(s.median, sortedQuantile(x, 0.5)));
      EXPECT_TRUE(sameBits(s.low1, sortedQuantile(x, P1)));
      EXPECT_TRUE(sameBits(s.high1, sortedQuantile(x, 1.0 - P1)));
      EXPECT_TRUE(sameBits(s.low2, sortedQuantile(x, P2)));
      EXPECT_TRUE(sameBits(s.high2, sortedQuantile(x, 1.0 - P2)));
    }
  }
}

// Angles the same way: about their circular mean, then about their median,
// each step read from the sorted values (here angles of few classes across
// 0/360, in any order).
TEST(Clones, AngleQuantilesAreThoseOfTheSortedValues) {
  const auto about = [](std::vector<double> x, double centre) {
    for (double& v : x) v = centre + std::remainder(v - centre, 360.0);
    return x;
  };
  const double P1 = 0.5 * std::erfc(1.0 / std::sqrt(2.0)), P2 = 0.5 * std::erfc(2.0 / std::sqrt(2.0));
  for (const size_t n : {1, 2, 5, 44, 1001}) {
    for (const double spread : {0.5, 40.0}) {
      SCOPED_TRACE(std::to_string(n) + " angles, spread " + std::to_string(spread));
      std::vector<double> x;
      for (size_t k = 0; k < n; ++k) {
        const double v = std::round(clone_deviates(5, static_cast<std::int64_t>(k))[2] * 4.0) / 4.0 * spread;
        x.push_back(std::fmod(v + 720.0, 360.0));
      }
      double sn = 0.0, cs = 0.0;
      for (const double v : x) {
        sn += std::sin(v * RAD);
        cs += std::cos(v * RAD);
      }
      const std::vector<double> first = about(x, std::atan2(sn, cs) / RAD);
      const double median = sortedQuantile(first, 0.5);
      const std::vector<double> second = about(first, median);
      double shift = std::fmod(median, 360.0);
      if (shift < 0.0) shift += 360.0;
      if (shift >= 360.0) shift = 0.0;
      shift -= median;
      const Spread s = spread_of(x, true);
      double m = sortedQuantile(second, 0.5) + shift;
      m = std::fmod(m, 360.0);
      if (m < 0.0) m += 360.0;
      if (m >= 360.0) m = 0.0;
      EXPECT_TRUE(sameBits(s.median, m));
      EXPECT_TRUE(sameBits(s.low1, sortedQuantile(second, P1) + shift));
      EXPECT_TRUE(sameBits(s.high1, sortedQuantile(second, 1.0 - P1) + shift));
      EXPECT_TRUE(sameBits(s.low2, sortedQuantile(second, P2) + shift));
      EXPECT_TRUE(sameBits(s.high2, sortedQuantile(second, 1.0 - P2) + shift));
    }
  }
}

TEST(Clones, AngleSpreadLiesAroundTheMedianAcrossZero) {
  const std::vector<double> a = {359.0, 359.5, 0.0, 0.5, 1.0, 358.8, 1.2};
  const Spread s = spread_of(a, true);
  EXPECT_NEAR(s.median, 0.0, 1e-12);
  // Sorted about 0: -1.2, -1, -0.5, 0, 0.5, 1, 1.2; the 2.275 % quantile
  // at 6 p between the first two.
  const double h = 6 * 0.5 * std::erfc(std::sqrt(2.0));
  EXPECT_NEAR(s.low2, -1.2 + 0.2 * h, 1e-9);
  EXPECT_NEAR(s.high2, 1.2 - 0.2 * h, 1e-9);
}

// A clone whose fitted orbit has no radiant (NaN, as a hyperbola's may):
// it counts among the clones to which the method applies, but only the
// numbers enter the quantiles and the ellipse (a NaN in a sort breaks its
// ordering, and would have given any interval at all).
TEST(Clones, RadiantsThatAreNoNumbersStayOutOfTheSpread) {
  const Prediction nominal = predict(swiftTuttle(), 2026);
  const Method m = nominal.post_perihelion.best->method;
  CloneAccumulator with, without;
  for (int k = 0; k < 40; ++k) {
    Prediction p = nominal;
    ShowerPrediction& s = *p.post_perihelion.methods[static_cast<int>(m)].prediction;
    s.right_ascension += 0.01 * k;
    s.declination -= 0.005 * k;
    s.geocentric_speed += 0.001 * k;
    with.add(p);
    without.add(p);
    if (k % 4 == 0) {
      s.right_ascension = std::nan("");
      s.declination = std::nan("");
      s.geocentric_speed = std::nan("");
      with.add(p);
    }
  }
  const MethodCloneSummary a = with.summary(nominal, 1).post_perihelion[m];
  const MethodCloneSummary b = without.summary(nominal, 1).post_perihelion[m];
  EXPECT_EQ(a.applies, 50);
  EXPECT_EQ(b.applies, 40);
  for (const auto q : {&MethodCloneSummary::alpha, &MethodCloneSummary::delta, &MethodCloneSummary::vg}) {
    ASSERT_TRUE((a.*q).spread && (b.*q).spread);
    for (const auto f : {&Spread::median, &Spread::low1, &Spread::high1, &Spread::low2, &Spread::high2}) {
      EXPECT_TRUE(sameBits((*(a.*q).spread).*f, (*(b.*q).spread).*f));
    }
  }
  ASSERT_TRUE(a.ellipse && b.ellipse);
  EXPECT_TRUE(sameBits(a.ellipse->major, b.ellipse->major));
  EXPECT_TRUE(sameBits(a.ellipse->r1, b.ellipse->r1));
}

// Radiants drawn around a centre with semi-axes a and b (degrees) at
// position angle pa: each at the true angle rho from the centre in its
// direction, from two normal deviates of the clones' generator.
std::pair<std::vector<double>, std::vector<double>> cloud(double alpha, double delta, double a, double b, double pa,
                                                          int n) {
  const double ac = alpha * RAD, dc = delta * RAD;
  const double c[3] = {std::cos(dc) * std::cos(ac), std::cos(dc) * std::sin(ac), std::sin(dc)};
  const double e[3] = {-std::sin(ac), std::cos(ac), 0.0};
  const double nn[3] = {-std::sin(dc) * std::cos(ac), -std::sin(dc) * std::sin(ac), std::cos(dc)};
  std::vector<double> al, de;
  for (int k = 0; k < n; ++k) {
    const auto z = clone_deviates(99, k);
    // Along the major axis (pa from north through east) and across it.
    const double u = a * z[0], v = b * z[1];
    const double east = u * std::sin(pa * RAD) + v * std::cos(pa * RAD);
    const double north = u * std::cos(pa * RAD) - v * std::sin(pa * RAD);
    const double rho = std::hypot(east, north) * RAD;
    double p[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = std::cos(rho) * c[i] +
             (rho > 0 ? std::sin(rho) * (east * e[i] + north * nn[i]) * RAD / rho : 0.0);
    }
    al.push_back(std::fmod(std::atan2(p[1], p[0]) / RAD + 360.0, 360.0));
    de.push_back(std::asin(p[2]) / RAD);
  }
  return {al, de};
}

// The sample standard deviation of N normal values is within sigma /
// sqrt(2N) of sigma (one standard error); bounds of 5.
TEST(Clones, RadiantEllipseHasTheSizeOfTheCloudAnywhereOnTheSky) {
  struct Case {
    const char* where;
    double alpha, delta, a, b, pa;
  };
  const Case cases[] = {
      {"isotropic, mid-sky", 120.0, 30.0, 0.5, 0.5, 0.0},
      {"isotropic, across alpha = 0", 0.0, 10.0, 1.0, 1.0, 0.0},
      {"elongated, across alpha = 0", 359.8, -20.0, 2.0, 0.5, 60.0},
      {"near the north pole", 45.0, 88.0, 1.5, 0.5, 30.0},
      {"near the south pole", 200.0, -88.0, 1.0, 1.0, 0.0},
      {"at the pole, elongated", 0.0, 89.5, 1.0, 0.3, 120.0},
  };
  const int n = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const auto [al, de] = cloud(c.alpha, c.delta, c.a, c.b, c.pa, n);
    const RadiantEllipse e = radiant_ellipse(al, de);
    EXPECT_NEAR(e.major, c.a, 5 * c.a / std::sqrt(2.0 * n));
    EXPECT_NEAR(e.minor, c.b, 5 * c.a / std::sqrt(2.0 * n));
    // The centre within a few standard errors of the mean.
    const double dAlpha = std::remainder(e.alpha - c.alpha, 360.0) * std::cos(c.delta * RAD);
    EXPECT_LT(std::hypot(dAlpha, e.delta - c.delta), 5 * c.a / std::sqrt(n));
    if (c.a > 1.5 * c.b) {
      EXPECT_NEAR(std::remainder(e.position_angle - c.pa, 180.0), 0.0, 3.0);
    }
    if (c.a == c.b) {
      EXPECT_NEAR(e.r1, 1.5096 * c.a, 0.05 * c.a);  // sqrt(-2 ln(1 - 0.6827)) sigma
    }
  }
}

// The clones' covariance of (alpha, delta, L) against the linear
// propagation J C J^T, J by central differences of predict over one sigma
// (the solar longitude of the maximum comes from a search of finite steps,
// about 0.01 degrees: a difference over a smaller step would see a stair,
// and the stair's own variance, step^2/12, is far below the bound). The sample
// covariance of N normal pairs has the standard error
// sqrt((C_ii C_jj + C_ij^2) / N); the bound is 5 of them.
TEST(Clones, CovarianceOfTheRadiantFollowsTheLinearPropagation) {
  const ParentOrbit o = swiftTuttle();
  const std::array<double, 6> sigma = {2e-3, 1e-3, 0.3, 0.3, 0.3, 0.0};
  Matrix6 c{};
  for (int i = 0; i < 6; ++i) c[i][i] = sigma[i] * sigma[i];
  c[0][1] = c[1][0] = 0.6 * sigma[0] * sigma[1];  // q and e correlated
  c[2][3] = c[3][2] = -0.4 * sigma[2] * sigma[3];
  const OrbitUncertainty u = OrbitUncertainty::from_covariance(c, all_elements);
  const Method m = Method::H;
  const Arc arc = Arc::PostPerihelion;
  const auto values = [&](const ParentOrbit& x) {
    const ShowerPrediction p = *predict(x, 2026).arc(arc)[m].prediction;
    return std::array<double, 3>{p.right_ascension, p.declination, p.solar_longitude};
  };
  // J: three quantities by five elements (tp has no sigma).
  double jac[3][6] = {};
  for (int k = 0; k < 5; ++k) {
    const double h = sigma[k];
    ParentOrbit plus = o, minus = o;
    double* fp[] = {&plus.perihelion_distance, &plus.eccentricity, &plus.argument_of_perihelion,
                    &plus.ascending_node, &plus.inclination};
    double* fm[] = {&minus.perihelion_distance, &minus.eccentricity, &minus.argument_of_perihelion,
                    &minus.ascending_node, &minus.inclination};
    *fp[k] += h;
    *fm[k] -= h;
    const auto vp = values(plus), vm = values(minus);
    for (int i = 0; i < 3; ++i) jac[i][k] = (vp[i] - vm[i]) / (2 * h);
  }
  double linear[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) linear[i][j] += jac[i][a] * c[a][b] * jac[j][b];
      }
    }
  }
  const int n = 2000;
  std::vector<std::array<double, 3>> v;
  CloneOptions options;
  options.clones = n;
  predict_clones(o, u, 2026, 2026, options, [&](std::int64_t, const Prediction& p) {
    const ShowerPrediction& s = *p.arc(arc)[m].prediction;
    v.push_back({s.right_ascension, s.declination, s.solar_longitude});
  });
  ASSERT_EQ(v.size(), static_cast<size_t>(n));
  double mean[3] = {};
  for (const auto& x : v) {
    for (int i = 0; i < 3; ++i) mean[i] += x[i] / n;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (const auto& x : v) s += (x[i] - mean[i]) * (x[j] - mean[j]);
      s /= n - 1;
      const double se = std::sqrt((linear[i][i] * linear[j][j] + linear[i][j] * linear[i][j]) / n);
      EXPECT_NEAR(s, linear[i][j], 5 * se) << i << "," << j;
    }
  }
  EXPECT_GT(linear[0][0], 0.0);
}

TEST(Uncertainty, RefusedWithTheReason) {
  struct Case {
    const char* what;
    Matrix6 m;
    const char* reason;
  };
  Matrix6 identity{};
  for (int k = 0; k < 6; ++k) identity[k][k] = 1.0;
  Matrix6 asymmetric = identity;
  asymmetric[0][1] = 0.5;
  Matrix6 beyond = identity;
  beyond[1][2] = beyond[2][1] = 1.5;
  // Pairwise correlations each within -1..1, together impossible.
  Matrix6 indefinite = identity;
  indefinite[0][1] = indefinite[1][0] = 0.9;
  indefinite[0][2] = indefinite[2][0] = 0.9;
  indefinite[1][2] = indefinite[2][1] = -0.9;
  Matrix6 negative = identity;
  negative[3][3] = -1.0;
  const Case cases[] = {
      {"asymmetric", asymmetric, "not symmetric"},
      {"a correlation beyond 1", beyond, "not positive semi-definite"},
      {"indefinite", indefinite, "negative variance"},
      {"a negative variance", negative, "variance of node is negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      OrbitUncertainty::from_covariance(c.m, all_elements);
      ADD_FAILURE() << "accepted";
    } catch (const UncertaintyError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  for (const double s : {-1e-9, -1.0, std::nan("")}) {
    EXPECT_THROW(OrbitUncertainty::from_sigmas({0, 0, s, 0, 0, 0}), UncertaintyError) << s;
  }
  std::array<Element, 6> twice = all_elements;
  twice[5] = Element::Q;
  EXPECT_THROW(OrbitUncertainty::from_covariance(identity, twice), UncertaintyError);
}

TEST(Uncertainty, SemiDefiniteCovarianceMovesItsElementsTogether) {
  // q and e perfectly correlated: a singular covariance, accepted, and every
  // clone moves e by the same multiple of the shift of q.
  Matrix6 c{};
  c[0][0] = 1e-6;
  c[1][1] = 4e-6;
  c[0][1] = c[1][0] = 2e-6;
  const OrbitUncertainty u = OrbitUncertainty::from_covariance(c, all_elements);
  const ParentOrbit o = swiftTuttle();
  for (std::int64_t k = 0; k < 50; ++k) {
    const ParentOrbit x = *draw_clone(o, u, 1, k);
    EXPECT_NEAR(x.eccentricity - o.eccentricity, 2.0 * (x.perihelion_distance - o.perihelion_distance), 1e-12);
    EXPECT_TRUE(sameBits(x.inclination, o.inclination));
  }
}

TEST(Uncertainty, ReadInTheOrderTheFileNames) {
  // JPL's order e, q, tp, node, peri, i; sigma(e) = 1e-3, sigma(q) = 2e-3,
  // sigma(tp) = 0.5 d, their correlation 0.5.
  const std::string rows =
      "[[1e-6, 1e-6, 0, 0, 0, 0], [1e-6, 4e-6, 0, 0, 0, 0], [0, 0, 0.25, 0, 0, 0],"
      " [0, 0, 0, 1e-4, 0, 0], [0, 0, 0, 0, 4e-4, 0], [0, 0, 0, 0, 0, 9e-4]]";
  const std::string texts[] = {
      R"({"order": ["e", "q", "tp", "node", "peri", "i"], "matrix": )" + rows + "}",
      R"({"covariance": {"labels": ["e", "q", "tp", "om", "w", "i"], "data": )" + rows + "}}",
      "e,q,tp,node,peri,i\n1e-6,1e-6,0,0,0,0\n1e-6,4e-6,0,0,0,0\n0,0,0.25,0,0,0\n0,0,0,1e-4,0,0\n"
      "0,0,0,0,4e-4,0\n0,0,0,0,0,9e-4\n",
      ",e,q,tp,node,peri,i\ne,1e-6,1e-6,0,0,0,0\nq,1e-6,4e-6,0,0,0,0\ntp,0,0,0.25,0,0,0\nnode,0,0,0,1e-4,0,0\n"
      "peri,0,0,0,0,4e-4,0\ni,0,0,0,0,0,9e-4\n",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 30));
    std::istringstream in(t);
    const OrbitUncertainty u = read_covariance(in, "cov");
    EXPECT_DOUBLE_EQ(u.sigma(Element::E), 1e-3);
    EXPECT_DOUBLE_EQ(u.sigma(Element::Q), 2e-3);
    EXPECT_DOUBLE_EQ(u.sigma(Element::Tp), 0.5);
    EXPECT_DOUBLE_EQ(u.sigma(Element::Peri), 0.02);
    EXPECT_DOUBLE_EQ(u.sigma(Element::Node), 0.01);
    EXPECT_DOUBLE_EQ(u.sigma(Element::Incl), 0.03);
    EXPECT_DOUBLE_EQ(u.covariance()[0][1], 1e-6);
  }
  std::istringstream bad("q,e,peri,node,incl,x\n");
  EXPECT_THROW(read_covariance(bad, "cov"), UncertaintyError);
}

}  // namespace
}  // namespace shower
