// Timing of the catalogue readers alone: lines of the MPC's minor-planet
// orbits (the fixture tests/data/asteroids/ repeated to 100,000 lines, about
// 20 MB) read one object at a time, as a scan reads them, to set beside the
// scan's rate (bench/mpcorb_scan.py): reading must keep pace with the
// computation on all cores.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shower/catalogue.hpp"

namespace shower {
namespace {

std::string repeated(const std::string& file, int lines) {
  std::ifstream f(std::string(SHOWER_DATA_DIR) + "/asteroids/" + file);
  std::string line, one, all;
  while (std::getline(f, line)) one += line + "\n";
  while (static_cast<int>(all.size()) / 203 < lines) all += one;
  return all;
}

void readAll(benchmark::State& state, const std::string& text) {
  std::int64_t objects = 0;
  for (auto _ : state) {
    std::istringstream in(text);
    CatalogueReader reader(in, "bench");
    CatalogueEntry e;
    while (reader.next(e)) ++objects;
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(objects);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_ReadMpcOrbits(benchmark::State& state) {
  static const std::string text = repeated("comets_as_mpcorb.txt", 100000);
  readAll(state, text);
}
BENCHMARK(BM_ReadMpcOrbits)->Unit(benchmark::kMillisecond);

void BM_ReadJplByMeanAnomaly(benchmark::State& state) {
  static const std::string text = [] {
    std::ifstream f(std::string(SHOWER_DATA_DIR) + "/asteroids/comets_by_mean_anomaly.csv");
    std::string header, line, rows;
    std::getline(f, header);
    while (std::getline(f, line)) rows += line + "\n";
    std::string all = header + "\n";
    while (all.size() < 10000000) all += rows;
    return all;
  }();
  readAll(state, text);
}
BENCHMARK(BM_ReadJplByMeanAnomaly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shower
