// The cost of one object-year of a catalogue scan over ranges of 1, 16, 17
// and 101 years, on one thread, in units of one EARTHORB call measured in the
// same run: a range of any length shares each year's Earth, so the cost per
// object-year stays that of a single year.
//
// The times are the CPU time of the calling thread (with one job the scan
// computes on it alone), which the other work of a loaded machine disturbs
// less than wall-clock time does.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "orbit/orbit.hpp"
#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "timing.hpp"

namespace shower {
namespace {

// The comet list through scan_lines on one thread, the lines written, for
// the years first..last.
void BM_scan_one_thread(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0));
  const int last = static_cast<int>(state.range(1));
  const std::vector<CatalogueEntry> entries = read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET").entries;
  ScanOptions options;
  options.first_year = first;
  options.last_year = last;
  options.jobs = 1;
  const double earthorb = bench::earthorbSeconds(bench::threadSeconds);
  double seconds = 0.0;
  long objectYears = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    size_t k = 0;
    const double t0 = bench::threadSeconds();
    const ScanSummary s = scan_lines(
        [&](CatalogueEntry& e) {
          if (k == entries.size()) return false;
          e = entries[k++];
          return true;
        },
        options, RecordFormat::Csv, [&](const std::string& text) { bytes += text.size(); });
    seconds += bench::threadSeconds() - t0;
    objectYears += s.computed;
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["years"] = last - first + 1;
  state.counters["object_years"] = static_cast<double>(objectYears);
  state.counters["earthorb_ns"] = earthorb * 1e9;
  state.counters["earthorb_calls_per_object_year"] = seconds / static_cast<double>(objectYears) / earthorb;
}
BENCHMARK(BM_scan_one_thread)
    ->Args({2026, 2026})
    ->Args({2020, 2035})
    ->Args({2020, 2036})
    ->Args({2020, 2120})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace shower
