// Nearest-approach search for the parent of the Perseids, 109P/Swift-Tuttle
// (q = 0.9595 AU, e = 0.9632, omega = 153.0, node = 139.4, i = 113.5 degrees,
// perihelion JD 2448968.8), over the year 2026.
#include <benchmark/benchmark.h>

#include "approach/approach.hpp"
#include "constants.hpp"

namespace {

void BM_ApproachPerseidParent2026(benchmark::State& state) {
  using namespace shower;
  const Orbit EB = {0.9595, 0.9632, 153.0, 139.4, 113.5, (2448968.8 - JD_J2000) / DAYS_PER_CENTURY};
  const double TBEG = (2461041.5 - JD_J2000) / DAYS_PER_CENTURY;
  const double TEND = (2461406.5 - JD_J2000) / DAYS_PER_CENTURY;
  Approach APPPOS{};
  Approach APPPRE{};
  for (auto _ : state) {
    APPROACH(TBEG, TEND, EB, APPPOS, APPPRE);
    benchmark::DoNotOptimize(APPPOS);
    benchmark::DoNotOptimize(APPPRE);
  }
}
BENCHMARK(BM_ApproachPerseidParent2026)->Unit(benchmark::kMicrosecond);

}  // namespace
