// The cost of an observer's site: a prediction with a site (what the site
// sees of each arc's best maximum) against the prediction alone, and a scan
// of the comet list on one thread with a site against the same scan without
// one (the night's table apart: only on request). Each run measures both in
// turn and reports their ratio. Targets: a prediction with a site at most
// 2 times the one without, a scan at most 1.5 times.
//
// The times are the CPU time of the computing thread (with one job the scan
// computes on the calling thread alone; each scan here runs on a new one).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "shower/catalogue.hpp"
#include "shower/orbit.hpp"
#include "shower/predict.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"
#include "timing.hpp"

namespace shower {
namespace {

const Site VIENNA = make_site(48.2, 16.4, 200.0);

// 109P/Swift-Tuttle in 2026, without and with a site (range 0: without the
// night's table, 1: with it).
void BM_predict_with_a_site(benchmark::State& state) {
  const ParentOrbit orbit = ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119,
                                                              113.45382, {1992, 12, 11.99978});
  VisibilityOptions options;
  options.night_table = state.range(0) == 1;
  double without = 0.0, with = 0.0;
  for (auto _ : state) {
    double t0 = bench::threadSeconds();
    const Prediction plain = predict(orbit, 2026);
    benchmark::DoNotOptimize(plain);
    without += bench::threadSeconds() - t0;
    t0 = bench::threadSeconds();
    const Prediction p = predict(orbit, 2026);
    for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
      const ArcPrediction& a = p.arc(arc);
      if (!a.best) continue;
      const Visibility v = visibility(VIENNA, *a[a.best->method].prediction, options);
      benchmark::DoNotOptimize(v);
    }
    with += bench::threadSeconds() - t0;
  }
  state.counters["without_us"] = benchmark::Counter(without * 1e6 / state.iterations());
  state.counters["with_us"] = benchmark::Counter(with * 1e6 / state.iterations());
  state.counters["ratio"] = with / without;
}
BENCHMARK(BM_predict_with_a_site)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The comet list through scan_lines on one thread for 2026, the CSV written,
// without and with a site (range 0: without the night's table, 1: with it).
void BM_scan_with_a_site(benchmark::State& state) {
  const std::vector<CatalogueEntry> entries = read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET").entries;
  ScanOptions plain;
  plain.first_year = plain.last_year = 2026;
  plain.jobs = 1;
  ScanOptions site = plain;
  site.site = VIENNA;
  site.visibility.night_table = state.range(0) == 1;
  size_t bytes = 0;
  // Each scan on a thread of its own: the sky's days and the Moon's nodes
  // kept for a thread start empty, as in a run of the program.
  const auto run = [&](const ScanOptions& options) {
    double seconds = 0.0;
    std::thread([&] {
      size_t k = 0;
      const double t0 = bench::threadSeconds();
      scan_lines(
          [&](CatalogueEntry& e) {
            if (k == entries.size()) return false;
            e = entries[k++];
            return true;
          },
          options, RecordFormat::Csv, [&](const std::string& text) { bytes += text.size(); });
      seconds = bench::threadSeconds() - t0;
    }).join();
    return seconds;
  };
  double without = 0.0, with = 0.0;
  for (auto _ : state) {
    without += run(plain);
    with += run(site);
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["without_s"] = without / state.iterations();
  state.counters["with_s"] = with / state.iterations();
  state.counters["ratio"] = with / without;
}
BENCHMARK(BM_scan_with_a_site)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace shower
