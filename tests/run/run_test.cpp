// The computation run: best method per arc, and the shared Earth grids giving
// the same tables, bit for bit, as the methods evaluating the Earth themselves.
#include "run/run.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "../support/comets.hpp"
#include "approach/approach.hpp"
#include "constants.hpp"
#include "failure.hpp"
#include "methods/methods.hpp"
#include "time/time.hpp"

namespace shower {
namespace {

constexpr double NA = NOT_APPLICABLE;

TEST(BestMethod, SmallestDEarlierMethodWinsATie) {
  const struct {
    std::array<double, NMETHODS> TD;
    int IB;
    double DB;
  } cases[] = {
      {{0.5, 0.2, 0.3, 0.2, 0.9, 0.1}, 6, 0.1},
      {{0.2, 0.2, 0.3, 0.4, 0.9, 0.5}, 1, 0.2},     // tie: the earlier method
      {{NA, 0.3, 0.3, NA, NA, NA}, 2, 0.3},
      {{NA, NA, NA, NA, NA, NA}, 1, NA},           // none applies: Q stays named
      {{NA, NA, 150.0, NA, NA, NA}, 3, 150.0},     // a smaller value that still is not applicable
      {{NA, NA, NA, NA, NA, 0.0}, 6, 0.0},
  };
  for (const auto& c : cases) {
    int IB = 0;
    double DB = 0.0;
    BESTMETHOD(c.TD, IB, DB);
    EXPECT_EQ(IB, c.IB);
    EXPECT_EQ(DB, c.DB);
  }
}

// The straightforward run: the same calls, every method evaluating the Earth
// on its own.
void plainCompute(double TBEG, double TEND, const Orbit& EB, Tables& t) {
  APPROACH(TBEG, TEND, EB, t.APPPOS, t.APPPRE);
  using Method = void (*)(double, double, const Orbit&, Geo&, Orbit&, double&, Geo&, Orbit&,
                          double&);
  const Method methods[5] = {QMETH, BMETH, WMETH, AMETH, HMETH};
  for (int m = 0; m < NMETHODS; ++m) {
    if (m < 5) {
      methods[m](TBEG, TEND, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE);
    } else {
      PMETH(t.APPPOS, t.APPPRE, EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE);
    }
    t.TGEOPOS[m] = t.GEOPOS;
    t.TGEOPRE[m] = t.GEOPRE;
    t.TORBPOS[m] = t.ORBPOS;
    t.TORBPRE[m] = t.ORBPRE;
    t.TDPOS[m] = t.DPOS;
    t.TDPRE[m] = t.DPRE;
  }
  BESTMETHOD(t.TDPOS, t.IBPOS, t.DBPOS);
  BESTMETHOD(t.TDPRE, t.IBPRE, t.DBPRE);
}

// Runs one of the two and returns the message of a consistency stop, if any.
template <typename F>
std::optional<std::string> attempt(F f) {
  try {
    f();
  } catch (const ConsistencyFailure& failure) {
    return failure.record;
  }
  return std::nullopt;
}

template <size_t N>
void expectSameBits(const std::array<double, N>& a, const std::array<double, N>& b,
                    const std::string& what) {
  for (size_t j = 0; j < N; ++j) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a[j]), std::bit_cast<std::uint64_t>(b[j]))
        << what << " element " << j + 1 << ": " << a[j] << " against " << b[j];
  }
}

void expectSameTables(const Tables& a, const Tables& b) {
  expectSameBits(a.APPPOS, b.APPPOS, "APPPOS");
  expectSameBits(a.APPPRE, b.APPPRE, "APPPRE");
  for (int m = 0; m < NMETHODS; ++m) {
    const std::string n = std::to_string(m + 1);
    expectSameBits(a.TGEOPOS[m], b.TGEOPOS[m], "TGEOPOS method " + n);
    expectSameBits(a.TGEOPRE[m], b.TGEOPRE[m], "TGEOPRE method " + n);
    expectSameBits(a.TORBPOS[m], b.TORBPOS[m], "TORBPOS method " + n);
    expectSameBits(a.TORBPRE[m], b.TORBPRE[m], "TORBPRE method " + n);
  }
  expectSameBits(a.TDPOS, b.TDPOS, "TDPOS");
  expectSameBits(a.TDPRE, b.TDPRE, "TDPRE");
  EXPECT_EQ(a.IBPOS, b.IBPOS);
  EXPECT_EQ(a.IBPRE, b.IBPRE);
}

void expectSameRun(const Orbit& EB, int year, const std::string& label) {
  SCOPED_TRACE(label + " in " + std::to_string(year));
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  // The same tables object twice, as the program keeps it from run to run.
  static Tables shared;
  static Tables plain;
  COMPUTE(TBEG, TEND, EB, shared);
  const int stopped = firstStoppedMethod(shared);
  const auto a = stopped < 0 ? std::nullopt : std::optional<std::string>(shared.STOP[stopped]->record);
  const auto b = attempt([&] { plainCompute(TBEG, TEND, EB, plain); });
  ASSERT_EQ(a, b);
  if (!a) expectSameTables(shared, plain);
}

TEST(Compute, SharedEarthGridsChangeNoBit) {
  const struct {
    const char* name;
    Orbit EB;
    int year, month;
    double day;
  } cases[] = {
      {"Perseid parent", {0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382}, 1992, 12, 11.99978},
      {"short-period asteroid", {0.14, 0.89, 322.0, 265.0, 22.0}, 2022, 5, 15.13},
      {"hyperbolic", {0.8, 1.2, 45.0, 100.0, 30.0}, 2025, 6, 1.0},
      {"near-parabolic retrograde", {0.5, 0.999999, 200.0, 50.0, 150.0}, 2026, 3, 1.0},
      {"circular at 1 AU", {1.0, 0.0, 0.0, 0.0, 0.0}, 2000, 1, 1.0},
      {"near-circular, cycling searches", {0.97, 0.02, 10.0, 20.0, 5.0}, 2026, 1, 1.0},
  };
  for (const auto& c : cases) {
    Orbit EB = c.EB;
    double T1 = 0.0;
    DATEJD(c.year, c.month, c.day, T1, EB[orb::TPERI]);
    for (const int year : {2026, -9999, 9999, c.year}) expectSameRun(EB, year, c.name);
  }
}

TEST(Compute, SharedEarthGridsChangeNoBitOverTheCometList) {
  const auto list = comets::read(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  ASSERT_GT(list.size(), 3000u);
  for (size_t k = 0; k < list.size(); k += 20) {
    if (!comets::acceptable(list[k].EB)) continue;
    expectSameRun(list[k].EB, list[k].year, list[k].name);
    expectSameRun(list[k].EB, 2026, list[k].name);
  }
}

}  // namespace
}  // namespace shower
