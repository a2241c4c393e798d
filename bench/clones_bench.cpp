// 1000 clones of 109P/Swift-Tuttle (illustrative sigmas) on all cores
// against 1000 single predictions with the year's Earth shared, one thread:
// the ratio of the first to the second divided by the cores is the clones'
// overhead (target at most 1.2).
#include <benchmark/benchmark.h>

#include <thread>

#include "shower/clones.hpp"

namespace shower {
namespace {

ParentOrbit swiftTuttle() {
  return ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                           {1992, 12, 11.99978});
}

const OrbitUncertainty& sigmas() {
  static const OrbitUncertainty u = OrbitUncertainty::from_sigmas({1e-3, 1e-4, 0.05, 0.05, 0.05, 1.0});
  return u;
}

// 1000 predictions, one after the other, of the nominal orbit sharing one
// year (the same work as the clones but for the drawing and the summary).
void BM_thousand_predictions_one_thread(benchmark::State& state) {
  const ParentOrbit o = swiftTuttle();
  const YearContext year(2026);
  Workspace ws;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(predict(o, year, ws));
  }
  state.counters["cores"] = std::thread::hardware_concurrency();
}

// Argument: threads (0: all cores).
void BM_thousand_clones(benchmark::State& state) {
  CloneOptions options;
  options.clones = 1000;
  options.jobs = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(predict_clones(swiftTuttle(), sigmas(), 2026, 2026, options));
  state.counters["cores"] = std::thread::hardware_concurrency();
}

BENCHMARK(BM_thousand_predictions_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_thousand_clones)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace shower
