// Timing of the computing routines and of the whole computation run, for a
// few parent orbits of different kinds, in the year 2026.
#include <benchmark/benchmark.h>

#include "approach/approach.hpp"
#include "run/run.hpp"
#include "methods/contract.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"
#include "time/time.hpp"

namespace shower {
namespace {

struct Case {
  const char* name;
  double q, e, peri, node, incl;
  int year, month;
  double day;
};

// The Perseids' parent; a short-period asteroid orbit like that of the
// Geminids' parent; a hyperbolic orbit; a near-parabolic retrograde one.
const Case CASES[] = {
    {"perseid_parent", 0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382, 1992, 12, 11.99978},
    {"short_period_asteroid", 0.14, 0.89, 322.0, 265.0, 22.0, 2022, 5, 15.13},
    {"hyperbolic", 0.8, 1.2, 45.0, 100.0, 30.0, 2025, 6, 1.0},
    {"near_parabolic_retrograde", 0.5, 0.999999, 200.0, 50.0, 150.0, 2026, 3, 1.0},
};

struct Setup {
  Orbit EB{};
  double TBEG = 0.0, TEND = 0.0;
};

Setup setup(const Case& c) {
  Setup s;
  double T1 = 0.0;
  s.EB = {c.q, c.e, c.peri, c.node, c.incl, 0.0};
  DATEJD(c.year, c.month, c.day, T1, s.EB[orb::TPERI]);
  yearOfInvestigation(2026, s.TBEG, s.TEND);
  return s;
}

void BM_EARTHORB(benchmark::State& state) {
  double X, Y, Z;
  Elem ELEM;
  double T = 0.26;
  for (auto _ : state) {
    EARTHORB(T, X, Y, Z, ELEM);
    benchmark::DoNotOptimize(X);
    T = T + 1e-7;
  }
}
BENCHMARK(BM_EARTHORB);

void BM_NODEPASS(benchmark::State& state) {
  const Setup s = setup(CASES[0]);
  Geo GEO{};
  EarthAtMax EM;
  for (auto _ : state) {
    nodePassage(s.TBEG, s.TEND, 2.43, false, GEO, EM);
    benchmark::DoNotOptimize(GEO);
  }
}
BENCHMARK(BM_NODEPASS);

void BM_APPROACH(benchmark::State& state, const Case& c) {
  const Setup s = setup(c);
  Approach APPPOS{}, APPPRE{};
  for (auto _ : state) {
    APPROACH(s.TBEG, s.TEND, s.EB, APPPOS, APPPRE);
    benchmark::DoNotOptimize(APPPOS);
  }
}

// A method on its own, evaluating the Earth itself (in the run the methods
// share the year's Earth grids, see COMPUTE).
using Method = void (*)(double, double, const Orbit&, Geo&, Orbit&, double&, Geo&, Orbit&, double&);

void BM_METHOD(benchmark::State& state, const Case& c, Method method) {
  const Setup s = setup(c);
  Tables t;
  for (auto _ : state) {
    method(s.TBEG, s.TEND, s.EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE);
    benchmark::DoNotOptimize(t);
  }
}

void BM_PMETH(benchmark::State& state, const Case& c) {
  const Setup s = setup(c);
  Tables t;
  APPROACH(s.TBEG, s.TEND, s.EB, t.APPPOS, t.APPPRE);
  for (auto _ : state) {
    PMETH(t.APPPOS, t.APPPRE, s.EB, t.GEOPOS, t.ORBPOS, t.DPOS, t.GEOPRE, t.ORBPRE, t.DPRE);
    benchmark::DoNotOptimize(t);
  }
}

void BM_COMPUTE(benchmark::State& state, const Case& c) {
  const Setup s = setup(c);
  Tables t;
  for (auto _ : state) {
    COMPUTE(s.TBEG, s.TEND, s.EB, t);
    benchmark::DoNotOptimize(t);
  }
}

int registerAll() {
  for (const Case& c : CASES) {
    const std::string n = c.name;
    benchmark::RegisterBenchmark(("APPROACH/" + n).c_str(), BM_APPROACH, c);
    benchmark::RegisterBenchmark(("QMETH/" + n).c_str(), BM_METHOD, c, static_cast<Method>(QMETH));
    benchmark::RegisterBenchmark(("BMETH/" + n).c_str(), BM_METHOD, c, static_cast<Method>(BMETH));
    benchmark::RegisterBenchmark(("WMETH/" + n).c_str(), BM_METHOD, c, static_cast<Method>(WMETH));
    benchmark::RegisterBenchmark(("AMETH/" + n).c_str(), BM_METHOD, c, static_cast<Method>(AMETH));
    benchmark::RegisterBenchmark(("HMETH/" + n).c_str(), BM_METHOD, c, static_cast<Method>(HMETH));
    benchmark::RegisterBenchmark(("PMETH/" + n).c_str(), BM_PMETH, c);
    benchmark::RegisterBenchmark(("COMPUTE/" + n).c_str(), BM_COMPUTE, c);
  }
  return 0;
}
const int registered = registerAll();

}  // namespace
}  // namespace shower
