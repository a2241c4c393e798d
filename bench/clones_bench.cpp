// 1000 clones of 109P/Swift-Tuttle (illustrative sigmas) on all cores
// against 1000 predictions of the nominal orbit: each as one call of
// predict(orbit, year) makes it (one prediction's time: the clones' time
// times the cores over it is their cost against the ideal, target at most
// 1.2); sharing a complete year on one thread (the stricter reference: the
// clones' own sharing of the year taken out); and shared out among all
// cores at once (what the machine itself gives with every core busy).
#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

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

// 1000 predictions of the nominal orbit, one after the other, each as one
// call of predict(orbit, year) makes it: its own Earth evaluated where its
// searches need it.
void BM_thousand_single_predictions(benchmark::State& state) {
  const ParentOrbit o = swiftTuttle();
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(predict(o, 2026));
  }
  state.counters["cores"] = std::thread::hardware_concurrency();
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

// The same 1000 predictions shared out among all cores at once, a thread a
// core with its own workspace, all reading one year: what the machine can do
// with every core busy (on a virtual machine whose cores share their host's,
// a core runs slower when all are busy), the bound the clones' machinery can
// approach but not pass.
void BM_thousand_predictions_all_cores(benchmark::State& state) {
  const YearContext year(2026);
  const ParentOrbit o = swiftTuttle();
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // The threads started once; each round, every one takes its share of the
  // 1000 between two barriers.
  std::barrier<> start(cores + 1), end(cores + 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < cores; ++t) {
    threads.emplace_back([&, t] {
      Workspace ws;
      for (;;) {
        start.arrive_and_wait();
        if (stop) return;
        for (int k = t; k < 1000; k += cores) benchmark::DoNotOptimize(predict(o, year, ws));
        end.arrive_and_wait();
      }
    });
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    start.arrive_and_wait();
    end.arrive_and_wait();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  stop = true;
  start.arrive_and_wait();
  for (std::thread& t : threads) t.join();
  state.counters["cores"] = cores;
}

// Argument: threads (0: all cores).
void BM_thousand_clones(benchmark::State& state) {
  CloneOptions options;
  options.clones = 1000;
  options.jobs = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(predict_clones(swiftTuttle(), sigmas(), 2026, 2026, options));
  state.counters["cores"] = std::thread::hardware_concurrency();
}

BENCHMARK(BM_thousand_single_predictions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_thousand_predictions_one_thread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_thousand_predictions_all_cores)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_thousand_clones)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace shower
