// The public prediction: typed results that hold exactly what the run
// computed, validation with the dialogue's ranges, consistency stops confined
// to their method, and reentrancy with a shared year context.
#include "shower/shower.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "../support/comets.hpp"
#include "constants.hpp"
#include "run/prediction.hpp"
#include "run/run.hpp"
#include "time/time.hpp"

namespace shower {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The public classes keep their storage to themselves: no nested storage type
// or accessor to it is reachable from outside the library, and the outcome of
// a method holds no value of the run's own bookkeeping.
template <class T>
concept ShowsItsStorage = requires { typename T::Impl; } || requires(T& t) { t.impl(); };
template <class T>
concept ShowsARejectedD = requires(const T& o) { o.rejected_d; };
struct WithPublicStorage {
  struct Impl {};
  Impl& impl();
  double rejected_d;
};
static_assert(ShowsItsStorage<WithPublicStorage> && ShowsARejectedD<WithPublicStorage>);
static_assert(!ShowsItsStorage<YearContext>);
static_assert(!ShowsItsStorage<const YearContext>);
static_assert(!ShowsItsStorage<Workspace>);
static_assert(!ShowsARejectedD<MethodOutcome>);

ParentOrbit perseidParent() {
  return ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                           {1992, 12, 11.99978});
}

TEST(ParentOrbit, RangesAreThoseOfTheDialogue) {
  const struct {
    double q, e, peri, node, incl;
    CalendarDate date;
    bool ok;
    Field field;
  } cases[] = {
      {0.0000001, 0.0, 0.0, 0.0, 0.0, {2000, 1, 1.0}, true, Field::PerihelionDistance},
      {1e-08, 0.5, 10, 10, 10, {2000, 1, 1.0}, false, Field::PerihelionDistance},
      {10.0, 0.5, 10, 10, 10, {2000, 1, 1.0}, false, Field::PerihelionDistance},
      {9.9999999, 9.9999999, 359.99999, 359.99999, 179.99999, {9999, 12, 31.99999}, true,
       Field::PerihelionDistance},
      {1.0, 10.0, 10, 10, 10, {2000, 1, 1.0}, false, Field::Eccentricity},
      {1.0, -0.1, 10, 10, 10, {2000, 1, 1.0}, false, Field::Eccentricity},
      {1.0, 0.5, 360.0, 10, 10, {2000, 1, 1.0}, false, Field::ArgumentOfPerihelion},
      {1.0, 0.5, 10, 360.0, 10, {2000, 1, 1.0}, false, Field::AscendingNode},
      {1.0, 0.5, 10, 10, 180.0, {2000, 1, 1.0}, false, Field::Inclination},
      {1.0, 0.5, 10, 10, 10, {10000, 1, 1.0}, false, Field::PerihelionYear},
      {1.0, 0.5, 10, 10, 10, {-9999, 1, 0.0}, true, Field::PerihelionYear},
      {1.0, 0.5, 10, 10, 10, {2000, 13, 1.0}, false, Field::PerihelionMonth},
      {1.0, 0.5, 10, 10, 10, {2000, 0, 1.0}, false, Field::PerihelionMonth},
      {1.0, 0.5, 10, 10, 10, {2000, 1, 32.0}, false, Field::PerihelionDay},
      {NAN, 0.5, 10, 10, 10, {2000, 1, 1.0}, false, Field::PerihelionDistance},
      {1.0, 0.5, 10, 10, NAN, {2000, 1, 1.0}, false, Field::Inclination},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.q) + " " + std::to_string(c.e) + " " + std::to_string(c.date.year));
    if (c.ok) {
      EXPECT_NO_THROW(ParentOrbit::with_perihelion_date(c.q, c.e, c.peri, c.node, c.incl, c.date));
      continue;
    }
    try {
      ParentOrbit::with_perihelion_date(c.q, c.e, c.peri, c.node, c.incl, c.date);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
      EXPECT_EQ(error.field(), c.field);
      EXPECT_NE(std::string(error.what()).find(field_name(c.field)), std::string::npos);
    }
  }
}

TEST(ParentOrbit, ErrorNamesFieldValueAndRange) {
  const struct {
    Field field;
    double value;
    const char* text;
  } cases[] = {
      {Field::PerihelionDistance, 12.0,
       "perihelion distance 12 is out of range: accepted is greater than 1e-08 and less than 10 AU"},
      {Field::Eccentricity, 10.0, "eccentricity 10 is out of range: accepted is from 0 to less than 10"},
      {Field::Inclination, 180.0,
       "inclination 180 is out of range: accepted is from 0 to less than 180 degrees"},
      {Field::Year, 10000.0,
       "year of investigation 10000 is out of range: accepted is a whole number from -9999 to 9999"},
  };
  for (const auto& c : cases) EXPECT_STREQ(InputError(c.field, c.value).what(), c.text);
  EXPECT_THROW(predict(perseidParent(), 10000), InputError);
  EXPECT_THROW(YearContext(-10000), InputError);
}

// Julian date of a calendar date by Meeus's formula 7.1 (Astronomical
// Algorithms, ch. 7): January and February count as months 13 and 14 of the
// year before; JD = INT(365.25 (Y + 4716)) + INT(30.6001 (M + 1)) + D + B -
// 1524.5 with B = 0 in the Julian calendar and B = 2 - A + INT(A/4), A =
// INT(Y/100), in the Gregorian; INT the greatest integer, years astronomical
// (1 BC is year 0, the program's year -1).
double meeusJulianDate(int year, int M, double D, bool gregorian) {
  int Y = year < 0 ? year + 1 : year;
  if (M <= 2) {
    Y -= 1;
    M += 12;
  }
  const double A = std::floor(Y / 100.0);
  const double B = gregorian ? 2.0 - A + std::floor(A / 4.0) : 0.0;
  return std::floor(365.25 * (Y + 4716)) + std::floor(30.6001 * (M + 1)) + D + B - 1524.5;
}

// The bounds of the perihelion passage as a Julian date are the Julian dates
// of the first and the last calendar dates accepted, computed independently.
TEST(ParentOrbit, JulianDateBoundsAreThoseOfTheCalendarDates) {
  // The formula itself: J2000.0 is JD 2451545.0, 2000 January 1.5.
  ASSERT_EQ(meeusJulianDate(2000, 1, 1.5, true), 2451545.0);
  const FieldRange r = field_range(Field::PerihelionJulianDate);
  EXPECT_EQ(r.lower, meeusJulianDate(-9999, 1, 0.0, false));
  EXPECT_TRUE(r.lower_included);
  EXPECT_EQ(r.upper, meeusJulianDate(9999, 12, 32.0, true));
  EXPECT_FALSE(r.upper_included);
  EXPECT_EQ(r.upper, meeusJulianDate(10000, 1, 1.0, true));
}

TEST(ParentOrbit, JulianDateAndCalendarDateGiveTheSameTime) {
  const ParentOrbit a = perseidParent();
  // 1992 December 11.99978 (day 1.0 being the first at 0h) is JD 2448968.49978.
  const ParentOrbit b = ParentOrbit::with_perihelion_julian_date(
      0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
      julian_date_from_centuries(a.perihelion_time));
  EXPECT_EQ(bits(a.perihelion_time), bits(b.perihelion_time));
  EXPECT_NEAR(julian_date_from_centuries(a.perihelion_time), 2448968.49978, 1e-8);
  EXPECT_THROW(ParentOrbit::with_perihelion_julian_date(1, 0.5, 1, 1, 1, 9e6), InputError);
  EXPECT_THROW(ParentOrbit::with_perihelion_julian_date(1, 0.5, 1, 1, 1, NAN), InputError);
  EXPECT_NO_THROW(ParentOrbit::with_perihelion_julian_date(1, 0.5, 1, 1, 1, 2451545.0));
}

// The typed result holds the tables' values, and nothing where the tables
// hold a not-applicable D.
void expectMirrorsTables(const Prediction& p, const Tables& t) {
  for (int m = 0; m < NMETHODS; ++m) {
    for (const bool pre : {true, false}) {
      SCOPED_TRACE(std::string(1, method_letter(all_methods[m])) + (pre ? "-" : "+"));
      const MethodOutcome& o = (pre ? p.pre_perihelion : p.post_perihelion).methods[m];
      const Geo& G = pre ? t.TGEOPRE[m] : t.TGEOPOS[m];
      const Orbit& O = pre ? t.TORBPRE[m] : t.TORBPOS[m];
      const double D = pre ? t.TDPRE[m] : t.TDPOS[m];
      ASSERT_EQ(o.applicable(), !(D >= 99.999));
      if (!o.applicable()) continue;
      const ShowerPrediction& s = *o.prediction;
      EXPECT_EQ(bits(s.solar_longitude), bits(G[geo::L]));
      EXPECT_EQ(bits(s.right_ascension), bits(G[geo::ALPHA]));
      EXPECT_EQ(bits(s.declination), bits(G[geo::DELTA]));
      EXPECT_EQ(bits(s.geocentric_speed), bits(G[geo::VG]));
      EXPECT_EQ(bits(s.heliocentric_speed), bits(G[geo::VH]));
      EXPECT_EQ(bits(s.time_of_maximum), bits(G[geo::TMAX]));
      EXPECT_EQ(bits(s.orbit.perihelion_distance), bits(O[orb::Q]));
      EXPECT_EQ(bits(s.orbit.eccentricity), bits(O[orb::E]));
      EXPECT_EQ(bits(s.orbit.argument_of_perihelion), bits(O[orb::PERI]));
      EXPECT_EQ(bits(s.orbit.ascending_node), bits(O[orb::NODE]));
      EXPECT_EQ(bits(s.orbit.inclination), bits(O[orb::INCL]));
      EXPECT_EQ(bits(s.d), bits(D));
      int IY = 0, IM = 0;
      double DAY = 0.0;
      JDDATE(G[geo::TMAX], IY, IM, DAY);
      EXPECT_EQ(s.date_of_maximum.year, IY);
      EXPECT_EQ(s.date_of_maximum.month, IM);
      EXPECT_EQ(bits(s.date_of_maximum.day), bits(DAY));
    }
  }
  ASSERT_EQ(p.post_perihelion.best.has_value(), !(t.DBPOS >= 99.999));
  if (p.post_perihelion.best) {
    EXPECT_EQ(static_cast<int>(p.post_perihelion.best->method), t.IBPOS - 1);
    EXPECT_EQ(bits(p.post_perihelion.best->d), bits(t.DBPOS));
  }
  ASSERT_EQ(p.pre_perihelion.best.has_value(), !(t.DBPRE >= 99.999));
  EXPECT_EQ(p.no_method_applies(), NOMETHOD(t));
}

// The tables of the run itself, for the orbit and the year.
void runTables(const ParentOrbit& o, int year, Tables& t) {
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  COMPUTE(TBEG, TEND, Orbit{{o.perihelion_distance, o.eccentricity, o.argument_of_perihelion,
                             o.ascending_node, o.inclination, o.perihelion_time}},
          t);
}

// A workspace moved from is still a workspace (regression: it held no
// storage, and predict dereferenced it).
TEST(Predict, WorkspaceMovedFromGetsNewStorage) {
  Workspace a;
  Workspace b(std::move(a));
  const Prediction p = predict(perseidParent(), 2026, a);  // NOLINT: use after move on purpose
  const Prediction q = predict(perseidParent(), 2026, b);
  ASSERT_TRUE(p.post_perihelion.best && q.post_perihelion.best);
  EXPECT_EQ(bits(p.post_perihelion.best->d), bits(q.post_perihelion.best->d));
}

TEST(Predict, MirrorsTheTablesOfTheRun) {
  const ParentOrbit o = perseidParent();
  const Prediction p = predict(o, 2026);
  Tables t;
  runTables(o, 2026, t);
  expectMirrorsTables(p, t);
  // The Perseids: the post-perihelion arc passes within 0.0004 AU; method A
  // does not apply to either arc.
  ASSERT_TRUE(p.post_perihelion.approach);
  EXPECT_LT(p.post_perihelion.approach->min_distance, 0.0005);
  EXPECT_EQ(bits(p.post_perihelion.approach->min_distance), bits(t.APPPOS[app::MINDIST]));
  EXPECT_EQ(bits(*p.post_perihelion.approach->days_since_nearest_point), bits(t.APPPOS[app::DT]));
  EXPECT_FALSE(p.pre_perihelion.approach);  // the nearest point moved into the other arc
  EXPECT_FALSE(p.pre_perihelion[Method::A].applicable());
  EXPECT_EQ(p.post_perihelion.best->method, Method::P);
  EXPECT_EQ(p.first_stop(), nullptr);
}

// The run's own view of a prediction keeps the D of every fit that counts as
// not applicable (99.999 or more, not 9.99e+98), which the public result
// leaves out; the screens' best-method line of an arc without any applicable
// method names the method of the smallest value stored.
TEST(Predict, RunKeepsTheRejectedDThatThePublicResultLeavesOut) {
  const struct {
    const char* label;
    ParentOrbit orbit;
    int year;
    bool rejects;
  } cases[] = {
      {"Perseid parent", perseidParent(), 2026, false},
      // A tiny orbit well inside the Earth's: method P fits an orbit through
      // the Earth's position, far from the parent's.
      {"tiny orbit", ParentOrbit{0.000306403, 0.483678, 16.7156, 111.334, 53.0828, 0.0, std::nullopt}, 6179, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Workspace ws;
    const RunPrediction r = predictRun(c.orbit, c.year, ws);
    Tables t;
    runTables(c.orbit, c.year, t);
    expectMirrorsTables(r.result, t);
    bool rejected = false;
    for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
      const bool pre = arc == Arc::PrePerihelion;
      for (int m = 0; m < NMETHODS; ++m) {
        SCOPED_TRACE(std::string(1, method_letter(all_methods[m])) + (pre ? "-" : "+"));
        const double D = pre ? t.TDPRE[m] : t.TDPOS[m];
        const std::optional<double>& kept = r.rejected(arc)[m];
        ASSERT_EQ(kept.has_value(), D >= 99.999 && D != NOT_APPLICABLE);
        if (!kept) continue;
        rejected = true;
        EXPECT_EQ(bits(*kept), bits(D));
        EXPECT_FALSE(r.result.arc(arc).methods[m].applicable());
      }
    }
    EXPECT_EQ(rejected, c.rejects);
    const Prediction p = predict(c.orbit, c.year, ws);
    expectMirrorsTables(p, t);
  }
}

// A near-parabolic orbit with its node near aphelion: RADIANT's first check
// fails inside one method. Only that method is lost; the others are computed
// as in a run on the same inputs, and the dialogue's failure is the first one.
TEST(Predict, ConsistencyStopIsConfinedToItsMethod) {
  const ParentOrbit o =
      ParentOrbit::with_perihelion_date(0.275, 0.9988, 180.0, 213.0, 14.0, {2000, 1, 1.0});
  const Prediction p = predict(o, 2026);
  const ConsistencyStop* stop = p.first_stop();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->message.rfind("ERROR IN SUBROUTINE `RADIANT` (", 0), 0u) << stop->message;
  int stopped = 0;
  int predicted = 0;
  for (const Method m : all_methods) {
    const MethodOutcome& pre = p.pre_perihelion[m];
    const MethodOutcome& post = p.post_perihelion[m];
    EXPECT_EQ(pre.stop.has_value(), post.stop.has_value());
    if (pre.stop) {
      ++stopped;
      EXPECT_FALSE(pre.applicable());
      EXPECT_FALSE(post.applicable());
      EXPECT_EQ(pre.stop->message, post.stop->message);
      // A stopped method is never the best.
      if (p.pre_perihelion.best) {
        EXPECT_NE(p.pre_perihelion.best->method, m);
      }
      if (p.post_perihelion.best) {
        EXPECT_NE(p.post_perihelion.best->method, m);
      }
    }
    predicted += pre.applicable() + post.applicable();
  }
  EXPECT_GE(stopped, 1);
  EXPECT_GE(predicted, 1) << "the methods after the failure are computed";

  // The run meets the same failure first, in the same method.
  Tables t;
  runTables(o, 2026, t);
  const int first = firstStoppedMethod(t);
  ASSERT_GE(first, 0);
  EXPECT_EQ("  " + stop->message, t.STOP[first]->record);
  expectMirrorsTables(p, t);
}

void expectSamePrediction(const Prediction& a, const Prediction& b, const std::string& label) {
  SCOPED_TRACE(label);
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcPrediction& x = a.arc(arc);
    const ArcPrediction& y = b.arc(arc);
    for (int m = 0; m < method_count; ++m) {
      const MethodOutcome& u = x.methods[m];
      const MethodOutcome& v = y.methods[m];
      ASSERT_EQ(u.applicable(), v.applicable());
      ASSERT_EQ(u.stop.has_value(), v.stop.has_value());
      if (u.stop) {
        EXPECT_EQ(u.stop->message, v.stop->message);
      }
      if (!u.applicable()) continue;
      const ShowerPrediction& s = *u.prediction;
      const ShowerPrediction& t = *v.prediction;
      for (const auto& [f, g] : {std::pair{s.solar_longitude, t.solar_longitude},
                                 {s.right_ascension, t.right_ascension},
                                 {s.declination, t.declination},
                                 {s.geocentric_speed, t.geocentric_speed},
                                 {s.heliocentric_speed, t.heliocentric_speed},
                                 {s.time_of_maximum, t.time_of_maximum},
                                 {s.orbit.perihelion_distance, t.orbit.perihelion_distance},
                                 {s.orbit.eccentricity, t.orbit.eccentricity},
                                 {s.orbit.argument_of_perihelion, t.orbit.argument_of_perihelion},
                                 {s.orbit.ascending_node, t.orbit.ascending_node},
                                 {s.orbit.inclination, t.orbit.inclination},
                                 {s.d, t.d}}) {
        EXPECT_EQ(bits(f), bits(g));
      }
    }
    ASSERT_EQ(x.best.has_value(), y.best.has_value());
    if (x.best) {
      EXPECT_EQ(x.best->method, y.best->method);
      EXPECT_EQ(bits(x.best->d), bits(y.best->d));
    }
    ASSERT_EQ(x.approach.has_value(), y.approach.has_value());
    if (x.approach) {
      EXPECT_EQ(bits(x.approach->time), bits(y.approach->time));
      EXPECT_EQ(bits(x.approach->min_distance), bits(y.approach->min_distance));
      EXPECT_EQ(bits(x.approach->body_distance), bits(y.approach->body_distance));
      EXPECT_EQ(x.approach->days_since_nearest_point.has_value(),
                y.approach->days_since_nearest_point.has_value());
      if (x.approach->days_since_nearest_point) {
        EXPECT_EQ(bits(*x.approach->days_since_nearest_point),
                  bits(*y.approach->days_since_nearest_point));
      }
      EXPECT_EQ(bits(x.approach->true_anomaly), bits(y.approach->true_anomaly));
    }
  }
}

// The whole comet list on 8 threads sharing one year context gives, bit for
// bit, what one thread gives without it.
TEST(Predict, EightThreadsWithASharedYearEqualOneThreadWithout) {
  std::vector<ParentOrbit> orbits;
  std::vector<std::string> names;
  for (const comets::Comet& c : comets::read(SHOWER_DATA_DIR "/ELEMENTS.COMET")) {
    if (!comets::acceptable(c.EB)) continue;
    orbits.push_back(ParentOrbit{c.EB[orb::Q], c.EB[orb::E], c.EB[orb::PERI], c.EB[orb::NODE],
                                 c.EB[orb::INCL], c.EB[orb::TPERI], std::nullopt});
    names.push_back(c.name);
  }
  ASSERT_GT(orbits.size(), 3700u);
  const int year = 2026;

  std::vector<Prediction> single;
  single.reserve(orbits.size());
  Workspace ws;
  for (const ParentOrbit& o : orbits) single.push_back(predict(o, year, ws));

  const YearContext shared(year);
  std::vector<Prediction> parallel(orbits.size());
  std::vector<std::thread> threads;
  const size_t nThreads = 8;
  for (size_t k = 0; k < nThreads; ++k) {
    threads.emplace_back([&, k] {
      Workspace own;
      for (size_t j = k; j < orbits.size(); j += nThreads) {
        parallel[j] = predict(orbits[j], shared, own);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t j = 0; j < orbits.size(); ++j) expectSamePrediction(single[j], parallel[j], names[j]);
}

}  // namespace
}  // namespace shower
