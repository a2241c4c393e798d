// Clocks of the benchmarks, and the unit their costs are counted in: the time
// of one EARTHORB call of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

#include "orbit/orbit.hpp"

namespace shower::bench {

// The time [s] on the wall clock, and in CPU time of the calling thread.
inline double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The time of one EARTHORB call [s] on the clock now(), over two million
// calls at times 1e-7 centuries apart.
template <class Now>
double earthorbSeconds(const Now& now) {
  double X, Y, Z;
  Elem ELEM;
  double T = 0.26;
  const int n = 2000000;
  const double t0 = now();
  for (int k = 0; k < n; ++k) {
    EARTHORB(T, X, Y, Z, ELEM);
    benchmark::DoNotOptimize(X);
    T = T + 1e-7;
  }
  return (now() - t0) / n;
}

}  // namespace shower::bench
