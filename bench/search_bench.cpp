// The cost of one object of the comet list in 2026, in units of one EARTHORB
// call measured in the same run: the whole prediction with its records
// written (as a scan on one thread computes and formats them), and the
// approach search alone on each of its inner loops (the unpruned reference,
// SSE2, AVX2 where the processor has it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "approach/approach.hpp"
#include "approach/searchkernels.hpp"
#include "orbit/earthyear.hpp"
#include "orbit/orbit.hpp"
#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "shower/shower.hpp"
#include "time/time.hpp"
#include "timing.hpp"

namespace shower {
namespace {

std::vector<ParentOrbit> cometList() {
  std::vector<ParentOrbit> out;
  for (const CatalogueEntry& e : read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET").entries) {
    out.push_back(e.orbit);
  }
  return out;
}

void setCounters(benchmark::State& state, double seconds, long objects, double earthorb) {
  state.counters["us_per_object"] = seconds / static_cast<double>(objects) * 1e6;
  state.counters["earthorb_ns"] = earthorb * 1e9;
  state.counters["earthorb_calls"] = seconds / static_cast<double>(objects) / earthorb;
}

// One thread through the comet list with one shared year, every prediction's
// records formatted as CSV lines (the bytes a scan writes, into a string).
void BM_scan_records_one_thread(benchmark::State& state) {
  const std::vector<ParentOrbit> orbits = cometList();
  const YearContext year(2026);
  Workspace ws;
  ScanOptions options;
  options.first_year = options.last_year = 2026;
  const double earthorb = bench::earthorbSeconds(bench::wallSeconds);
  double seconds = 0.0;
  long objects = 0;
  std::string out;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const ParentOrbit& o : orbits) {
      const Prediction p = predict(o, year, ws);
      for (const ScanRecord& r : scan_records("comet", p, options)) out += format_record(r, RecordFormat::Csv);
      benchmark::DoNotOptimize(out.data());
      out.clear();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    objects += static_cast<long>(orbits.size());
  }
  setCounters(state, seconds, objects, earthorb);
}
BENCHMARK(BM_scan_records_one_thread)->Unit(benchmark::kMillisecond)->Iterations(3);

// The approach search alone over the comet list, the Earth's grids of the
// year shared, on the inner loops of the kernel.
void BM_approach_comet_list(benchmark::State& state, SearchKernel kernel) {
  if (kernel == SearchKernel::Avx2 && !avx2Available()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  std::vector<Orbit> orbits;
  for (const ParentOrbit& o : cometList()) {
    orbits.push_back({o.perihelion_distance, o.eccentricity, o.argument_of_perihelion, o.ascending_node,
                      o.inclination, o.perihelion_time});
  }
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(2026, TBEG, TEND);
  const EarthYear year(TBEG, TEND);
  const double earthorb = bench::earthorbSeconds(bench::wallSeconds);
  double seconds = 0.0;
  long objects = 0;
  Approach pos{}, pre{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const Orbit& EB : orbits) {
      APPROACH(TBEG, TEND, EB, pos, pre, EarthGrids(year), kernel);
      benchmark::DoNotOptimize(pos);
      benchmark::DoNotOptimize(pre);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    objects += static_cast<long>(orbits.size());
  }
  setCounters(state, seconds, objects, earthorb);
}
BENCHMARK_CAPTURE(BM_approach_comet_list, reference, SearchKernel::Reference)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_approach_comet_list, sse2, SearchKernel::Sse2)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_approach_comet_list, avx2, SearchKernel::Avx2)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace shower
