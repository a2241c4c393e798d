// The public prediction against the computation run it wraps, and the cost of
// one object of a catalogue scan in units of EARTHORB calls, in the year 2026.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "orbit/orbit.hpp"
#include "run/run.hpp"
#include "shower/catalogue.hpp"
#include "shower/shower.hpp"
#include "time/time.hpp"
#include "timing.hpp"

namespace shower {
namespace {

struct Case {
  const char* name;
  double q, e, peri, node, incl;
  CalendarDate perihelion;
};

// The benchmark orbits of the routines (shower_bench).
const Case CASES[] = {
    {"perseid_parent", 0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382, {1992, 12, 11.99978}},
    {"short_period_asteroid", 0.14, 0.89, 322.0, 265.0, 22.0, {2022, 5, 15.13}},
    {"hyperbolic", 0.8, 1.2, 45.0, 100.0, 30.0, {2025, 6, 1.0}},
    {"near_parabolic_retrograde", 0.5, 0.999999, 200.0, 50.0, 150.0, {2026, 3, 1.0}},
};

ParentOrbit orbitOf(const Case& c) {
  return ParentOrbit::with_perihelion_date(c.q, c.e, c.peri, c.node, c.incl, c.perihelion);
}

// Today's path of the dialogue before the typed results: the run alone.
void BM_COMPUTE(benchmark::State& state, const Case& c) {
  const ParentOrbit o = orbitOf(c);
  const Orbit EB{{o.perihelion_distance, o.eccentricity, o.argument_of_perihelion, o.ascending_node,
                  o.inclination, o.perihelion_time}};
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(2026, TBEG, TEND);
  Tables t;
  for (auto _ : state) {
    COMPUTE(TBEG, TEND, EB, t);
    benchmark::DoNotOptimize(t);
  }
}

void BM_predict(benchmark::State& state, const Case& c) {
  const ParentOrbit o = orbitOf(c);
  Workspace ws;
  for (auto _ : state) {
    Prediction p = predict(o, 2026, ws);
    benchmark::DoNotOptimize(p);
  }
}

void BM_predict_shared_year(benchmark::State& state, const Case& c) {
  const ParentOrbit o = orbitOf(c);
  const YearContext year(2026);
  Workspace ws;
  for (auto _ : state) {
    Prediction p = predict(o, year, ws);
    benchmark::DoNotOptimize(p);
  }
}

// The comet list, as a scan reads it (the lines outside the ranges, q of
// 10 AU and more, are left out).
std::vector<ParentOrbit> cometList() {
  std::vector<ParentOrbit> out;
  for (const CatalogueEntry& e : read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET").entries) {
    out.push_back(e.orbit);
  }
  return out;
}

// One thread through the whole comet list with one shared year, as a scan
// computes it. The counter earthorb_calls is the time of one object in units
// of the time of one EARTHORB call, measured in the same run.
void BM_scan_comet_list_one_thread(benchmark::State& state) {
  const std::vector<ParentOrbit> orbits = cometList();
  const YearContext year(2026);
  Workspace ws;
  const double earthorb = bench::earthorbSeconds(bench::wallSeconds);
  double seconds = 0.0;
  long objects = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const ParentOrbit& o : orbits) {
      Prediction p = predict(o, year, ws);
      benchmark::DoNotOptimize(p);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    objects += static_cast<long>(orbits.size());
  }
  state.counters["objects"] = static_cast<double>(orbits.size());
  state.counters["us_per_object"] = seconds / static_cast<double>(objects) * 1e6;
  state.counters["earthorb_ns"] = earthorb * 1e9;
  state.counters["earthorb_calls"] = seconds / static_cast<double>(objects) / earthorb;
}
BENCHMARK(BM_scan_comet_list_one_thread)->Unit(benchmark::kMillisecond)->Iterations(3);

int registerAll() {
  for (const Case& c : CASES) {
    const std::string n = c.name;
    benchmark::RegisterBenchmark(("COMPUTE/" + n).c_str(), BM_COMPUTE, c);
    benchmark::RegisterBenchmark(("predict/" + n).c_str(), BM_predict, c);
    benchmark::RegisterBenchmark(("predict_shared_year/" + n).c_str(), BM_predict_shared_year, c);
  }
  return 0;
}
const int registered = registerAll();

}  // namespace
}  // namespace shower
