// The Earth along the grids of a year. A complete year, shared read-only by
// the runs of many threads, has every grid evaluated by its constructor and
// offers nothing that writes; the run's own cache fills the same grids as the
// searches ask, bit for bit the values of single evaluations.
#include "orbit/earthyear.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include <type_traits>

#include "grid.hpp"
#include "run/prediction.hpp"
#include "shower/json.hpp"
#include "time/time.hpp"

namespace shower {
namespace {

// What a search reads of the grids, on a const object, getting only pointers
// to const samples.
template <class Y>
concept ReadableGrids = requires(const Y& y, int& n) {
  { y.covers(0.0, 0.0) } -> std::same_as<bool>;
  { y.coarse(n) } -> std::same_as<const EarthSample*>;
  { y.fine(0, n) } -> std::same_as<const EarthSample*>;
  { y.scanCount() } -> std::same_as<int>;
  { y.scanDistance(0) } -> std::same_as<double>;
};
// Members that write: a new year, and grids filled on first use (callable on
// a mutable object only).
template <class Y>
concept Resettable = requires(Y& y) { y.reset(0.0, 0.0); };
template <class Y>
concept FillsOnDemand = requires(Y& y, int& n) {
  y.fine(0, n);
  y.scanDistance(0);
} && !requires(const Y& y, int& n) { y.fine(0, n); } && !requires(const Y& y) { y.scanDistance(0); };

// The shared path: a complete year is read by many threads at once, so the
// compiler must refuse every write to it. The cache shows that the concepts
// do see a writing member where there is one.
static_assert(ReadableGrids<EarthYear>);
static_assert(!Resettable<EarthYear>);
static_assert(!FillsOnDemand<EarthYear>);
static_assert(!std::is_copy_assignable_v<EarthYear> && !std::is_move_assignable_v<EarthYear>,
              "a shared year cannot be overwritten as a whole");
static_assert(Resettable<EarthYearCache>);
static_assert(FillsOnDemand<EarthYearCache>);
static_assert(!ReadableGrids<EarthYearCache>);
// What the searches are given reads like a complete year; it takes a shared
// year only by const reference, never a temporary one, and a cache only
// mutable (the one that the run may fill).
static_assert(ReadableGrids<EarthGrids>);
static_assert(!Resettable<EarthGrids> && !FillsOnDemand<EarthGrids>);
static_assert(std::is_constructible_v<EarthGrids, const EarthYear&>);
static_assert(!std::is_constructible_v<EarthGrids, EarthYear&&>);
// A year evaluated on demand is shared like a complete one: read through
// const members alone (which fill it behind its own atomics), never reset,
// copied or given as a temporary.
static_assert(ReadableGrids<EarthYearOnDemand>);
static_assert(!Resettable<EarthYearOnDemand>);
static_assert(!std::is_copy_constructible_v<EarthYearOnDemand> && !std::is_copy_assignable_v<EarthYearOnDemand>);
static_assert(std::is_constructible_v<EarthGrids, const EarthYearOnDemand&>);
static_assert(!std::is_constructible_v<EarthGrids, EarthYearOnDemand&&>);
static_assert(!std::is_constructible_v<EarthGrids, const EarthYearCache&>);

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Sample j of a grid against the single evaluation at its time, and against
// the sample of another grid.
void expectSameSample(const EarthSample& s, const EarthSample& other, double T, const std::string& what) {
  EarthSample e{};
  EarthYearCache::sample(T, e);
  for (const auto& [x, y, z, name] :
       {std::tuple{s.T, other.T, e.T, "T"}, {s.lambda, other.lambda, e.lambda, "lambda"},
        {s.X, other.X, e.X, "X"}, {s.Y, other.Y, e.Y, "Y"}, {s.Z, other.Z, e.Z, "Z"}}) {
    ASSERT_TRUE(sameBits(x, z) && sameBits(y, z)) << what << " " << name << ": " << x << ", " << y
                                                   << " against " << z;
  }
}

// Every grid of a complete year is there from its constructor on, with the
// counts of the grid rule, and holds exactly what the run's cache fills on
// demand and what single evaluations at the grid's times give.
TEST(EarthYear, ConstructorEvaluatesEveryGridAsTheCacheFillsIt) {
  for (const int year : {2026, -9999, 9999, 1582}) {
    SCOPED_TRACE("year " + std::to_string(year));
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(year, TBEG, TEND);
    const double S0 = (TEND - TBEG) / 365.25;
    const EarthYear complete(TBEG, TEND);
    EarthYearCache lazy;
    lazy.reset(TBEG, TEND);
    ASSERT_TRUE(complete.covers(TBEG, TEND));

    int n = 0, m = 0;
    const EarthSample* coarse = complete.coarse(n);
    const EarthSample* lazyCoarse = lazy.coarse(m);
    ASSERT_NE(coarse, nullptr);
    ASSERT_EQ(n, gridCount(TBEG, TEND, S0));
    ASSERT_EQ(m, n);
    double T = TBEG;
    for (int k = 0; k < n; ++k) {
      expectSameSample(coarse[k], lazyCoarse[k], T, "coarse " + std::to_string(k));
      T = T + S0;
    }

    // The fine grids, visited in reverse so that the cache fills them out of
    // order, as the searches do.
    for (int k = n - 1; k >= 0; --k) {
      int nf = 0, mf = 0;
      const EarthSample* fine = complete.fine(k, nf);
      ASSERT_NE(fine, nullptr) << "fine grid " << k << " not evaluated";
      const EarthSample* lazyFine = lazy.fine(k, mf);
      ASSERT_NE(lazyFine, nullptr);
      const double start = coarse[k].T - S0;
      const double step = 0.01 * S0;
      ASSERT_EQ(nf, gridCount(start, coarse[k].T + S0, step));
      ASSERT_EQ(mf, nf);
      double t = start;
      for (int j = 0; j < nf; ++j) {
        expectSameSample(fine[j], lazyFine[j], t, "fine " + std::to_string(k) + "/" + std::to_string(j));
        t = t + step;
      }
    }

    ASSERT_EQ(complete.scanCount(), gridCount(TBEG, TEND, S0 / 2.0));
    ASSERT_EQ(lazy.scanCount(), complete.scanCount());
    for (int k = complete.scanCount() - 1; k >= 0; k -= 97) {
      ASSERT_TRUE(sameBits(complete.scanDistance(k), lazy.scanDistance(k))) << "scan " << k;
    }
  }
}

// Grids of one year are never read for another; no grids at all cover
// nothing, and neither does a cache before its first year.
TEST(EarthGrids, CoverTheYearTheyWereMadeForOnly) {
  double TBEG = 0.0, TEND = 0.0, OTHERBEG = 0.0, OTHEREND = 0.0;
  yearOfInvestigation(2026, TBEG, TEND);
  yearOfInvestigation(2027, OTHERBEG, OTHEREND);
  const EarthYear complete(TBEG, TEND);
  EarthYearCache lazy;
  EXPECT_FALSE(EarthGrids(lazy).covers(TBEG, TEND));
  lazy.reset(TBEG, TEND);
  const struct {
    const char* label;
    EarthGrids grids;
    bool covers;
  } cases[] = {
      {"none", EarthGrids(), false},
      {"complete year", EarthGrids(complete), true},
      {"cache", EarthGrids(lazy), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.grids.covers(TBEG, TEND), c.covers);
    EXPECT_FALSE(c.grids.covers(OTHERBEG, OTHEREND));
    EXPECT_FALSE(c.grids.covers(TBEG, OTHEREND));
  }
}

// A year built in parts, the parts in any order and on several threads at
// once, in storage of the caller's: every grid bit for bit the complete
// year's, and the same null where a grid does not fit.
TEST(EarthYearBuild, PartsOnThreadsGiveTheCompleteYear) {
  for (const int year : {2026, -9999, 9999}) {
    SCOPED_TRACE(year);
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(year, TBEG, TEND);
    const EarthYear whole(TBEG, TEND);
    std::unique_ptr<EarthSample[]> storage(new EarthSample[EarthYearCache::FINE_STORAGE]);
    EarthYearBuild build(TBEG, TEND, storage.get());
    ASSERT_GT(build.parts(), 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, t] {
        for (int p = build.parts() - 1 - t; p >= 0; p -= 3) build.evaluate(p);
      });
    }
    for (std::thread& t : threads) t.join();
    const std::unique_ptr<const EarthYear> parts = std::move(build).done();
    const auto same = [](const EarthSample& a, const EarthSample& b) {
      return std::bit_cast<std::uint64_t>(a.T) == std::bit_cast<std::uint64_t>(b.T) &&
             std::bit_cast<std::uint64_t>(a.lambda) == std::bit_cast<std::uint64_t>(b.lambda) &&
             std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
             std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y) &&
             std::bit_cast<std::uint64_t>(a.Z) == std::bit_cast<std::uint64_t>(b.Z);
    };
    int n = 0, m = 0;
    const EarthSample* a = whole.coarse(n);
    const EarthSample* b = parts->coarse(m);
    ASSERT_EQ(a == nullptr, b == nullptr);
    ASSERT_EQ(n, m);
    for (int k = 0; a != nullptr && k < n; ++k) {
      ASSERT_TRUE(same(a[k], b[k])) << "coarse " << k;
      int fa = 0, fb = 0;
      const EarthSample* ga = whole.fine(k, fa);
      const EarthSample* gb = parts->fine(k, fb);
      ASSERT_EQ(ga == nullptr, gb == nullptr) << "fine grid " << k;
      ASSERT_EQ(fa, fb);
      for (int j = 0; ga != nullptr && j < fa; ++j) ASSERT_TRUE(same(ga[j], gb[j])) << k << ", " << j;
    }
    ASSERT_EQ(whole.scanCount(), parts->scanCount());
    for (int k = 0; k < whole.scanCount(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(whole.scanDistance(k)), std::bit_cast<std::uint64_t>(parts->scanDistance(k)));
    }
  }
}

// Threads asking at once for the grids of a year evaluated on demand, each in
// its own order: every grid handed out holds the complete year's values to
// the bit (null only where the complete year has none, or while another
// thread is evaluating it), and every scan distance is the complete year's
// whoever evaluates it; once the threads are done every grid is there.
TEST(EarthYearOnDemand, ThreadsAskingAtOnceReadTheCompleteYear) {
  for (const int year : {2026, -9999, 9999}) {
    SCOPED_TRACE(year);
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(year, TBEG, TEND);
    const EarthYear whole(TBEG, TEND);
    const EarthYearOnDemand demand(TBEG, TEND);
    ASSERT_TRUE(demand.covers(TBEG, TEND));
    int n = 0, m = 0;
    const EarthSample* a = whole.coarse(n);
    const EarthSample* b = demand.coarse(m);
    ASSERT_EQ(a == nullptr, b == nullptr);
    ASSERT_EQ(n, m);
    ASSERT_EQ(whole.scanCount(), demand.scanCount());
    for (int k = 0; a != nullptr && k < n; ++k) ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof a[k]), 0) << k;

    // A grid against the complete year's: "" when the same to the bit.
    const auto differs = [&](int k, const EarthSample* g, int count) -> std::string {
      int fw = 0;
      const EarthSample* w = whole.fine(k, fw);
      if (w == nullptr) return g == nullptr ? "" : "a grid where the complete year has none";
      if (g == nullptr) return "";  // another thread was evaluating it
      if (count != fw) return "count " + std::to_string(count) + " against " + std::to_string(fw);
      return std::memcmp(w, g, sizeof *w * static_cast<size_t>(fw)) == 0 ? "" : "other values";
    };
    constexpr int THREADS = 8;
    std::vector<std::string> faults(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        // Thread t starts at its own point and goes forwards or backwards.
        for (int j = 0; j < n && faults[t].empty(); ++j) {
          const int k = t % 2 == 0 ? (j + t * 37) % n : (n - 1 - j + t * 11) % n;
          int count = 0;
          const EarthSample* g = demand.fine(k, count);
          faults[t] = differs(k, g, count);
          if (!faults[t].empty()) faults[t] = "fine grid " + std::to_string(k) + ": " + faults[t];
        }
        for (int j = 0; j < whole.scanCount() && faults[t].empty(); ++j) {
          const int k = t % 2 == 0 ? j : whole.scanCount() - 1 - j;
          if (std::bit_cast<std::uint64_t>(demand.scanDistance(k)) !=
              std::bit_cast<std::uint64_t>(whole.scanDistance(k))) {
            faults[t] = "scan " + std::to_string(k);
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& f : faults) EXPECT_EQ(f, "");
    for (int k = 0; k < n; ++k) {
      int count = 0;
      const EarthSample* g = demand.fine(k, count);
      int fw = 0;
      ASSERT_EQ(g == nullptr, whole.fine(k, fw) == nullptr) << "fine grid " << k << " missing after the threads";
      ASSERT_EQ(differs(k, g, count), "") << "fine grid " << k;
    }
  }
}

// A run that finds every grid of the shared year busy (another thread
// evaluating it) evaluates the Earth itself: every distance of the first scan
// the complete year's, no fine grid handed out, and every prediction, in
// years near the range's ends too, predict()'s with no shared year, to the
// bit (their JSON, which writes every number in its shortest exact form).
TEST(EarthYearOnDemand, RunsFindingEveryGridBusyEvaluateTheSameEarth) {
  const ParentOrbit orbits[] = {
      ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                        {1992, 12, 11.99978}),
      ParentOrbit::with_perihelion_julian_date(0.14, 0.89, 322.2, 265.2, 22.3, 2460900.5),
      ParentOrbit::with_perihelion_julian_date(0.98, 0.02, 10.0, 200.0, 3.0, 2461000.5),
  };
  for (const int year : {2026, -9999, 9999}) {
    SCOPED_TRACE(year);
    double TBEG = 0.0, TEND = 0.0;
    yearOfInvestigation(year, TBEG, TEND);
    const EarthYear whole(TBEG, TEND);
    const EarthYearOnDemand demand(TBEG, TEND);
    demand.markUnevaluatedBusy();
    int n = 0;
    if (demand.coarse(n) != nullptr) {
      for (int k = 0; k < n; ++k) {
        int count = 0;
        EXPECT_EQ(demand.fine(k, count), nullptr) << "fine grid " << k;
      }
    }
    ASSERT_EQ(demand.scanCount(), whole.scanCount());
    for (int k = 0; k < whole.scanCount(); ++k) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(demand.scanDistance(k)), std::bit_cast<std::uint64_t>(whole.scanDistance(k)))
          << "scan " << k;
    }
    Workspace ws;
    for (const ParentOrbit& o : orbits) {
      EXPECT_EQ(prediction_json({predictInYear(o, year, demand, ws)}), prediction_json({predict(o, year)}));
    }
  }
}

}  // namespace
}  // namespace shower
