// The matching against the list of shower solutions, against the prediction
// it follows: the comet list predicted for 2026 (one shared year), and the
// best method of each arc of each comet matched against the built-in list,
// as shower scan --match does. The figure to compare is the time per object
// of the two benchmarks (each reports its objects as items).
#include <benchmark/benchmark.h>

#include <vector>

#include "shower/catalogue.hpp"
#include "shower/shower.hpp"

namespace shower {
namespace {

const std::vector<CatalogueEntry>& comets() {
  static const std::vector<CatalogueEntry> entries =
      read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET").entries;
  return entries;
}

void BM_predict_comet_list(benchmark::State& state) {
  const YearContext year(2026);
  Workspace ws;
  for (auto _ : state) {
    for (const CatalogueEntry& e : comets()) {
      Prediction p = predict(e.orbit, year, ws);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(comets().size()));
}

void BM_match_comet_list(benchmark::State& state) {
  const YearContext year(2026);
  Workspace ws;
  std::vector<ShowerPrediction> best;  // the best method of each arc of each comet
  for (const CatalogueEntry& e : comets()) {
    const Prediction p = predict(e.orbit, year, ws);
    for (const ArcPrediction* a : {&p.pre_perihelion, &p.post_perihelion}) {
      if (a->best) best.push_back(*(*a)[a->best->method].prediction);
    }
  }
  const ShowerList& list = builtin_shower_list();
  long matched = 0;
  for (auto _ : state) {
    for (const ShowerPrediction& s : best) {
      std::vector<ShowerMatch> m = match_showers(s, list);
      matched += static_cast<long>(m.size());
      benchmark::DoNotOptimize(m);
    }
  }
  // Per object: the matches of both its arcs.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(comets().size()));
  state.counters["matched_per_pass"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_predict_comet_list)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_match_comet_list)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shower
