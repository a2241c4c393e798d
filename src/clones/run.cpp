// Predicting the clones of an orbit on all cores: the year's Earth built once
// and shared, a workspace a thread, the clones taken in blocks whose
// predictions are gathered in the clones' order (so that the summary's sums
// and the clones' records are the same for any number of threads).
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "clones/run.hpp"
#include "orbit/earthyear.hpp"
#include "run/prediction.hpp"
#include "shower/clones.hpp"
#include "time/time.hpp"

namespace shower {

namespace {

// Clones in a block, a thread: enough for the threads to finish together,
// few enough that the block's predictions stay a few megabytes.
constexpr long BLOCK_PER_THREAD = 64;

// The Earth of a year of investigation, its parts evaluated by `threads`
// threads (the calling one among them).
std::unique_ptr<const EarthYear> buildYear(int year, int threads) {
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  EarthYearBuild build(TBEG, TEND);
  std::atomic<int> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  const auto work = [&] {
    try {
      for (int part = next++; part < build.parts(); part = next++) build.evaluate(part);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
      next = build.parts();
    }
  };
  std::vector<std::thread> pool;
  try {
    for (int k = 1; k < std::min(threads, build.parts()); ++k) pool.emplace_back(work);
  } catch (...) {
    next = build.parts();
    for (std::thread& t : pool) t.join();
    throw;
  }
  work();
  // Joining orders every part's writes before the year is handed out.
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  return std::move(build).done();
}

void checkCount(long clones) {
  if (clones < 1 || clones > max_clones) {
    throw std::invalid_argument("the number of clones must be 1 to " + std::to_string(max_clones));
  }
}

}  // namespace

namespace {

// The clones predicted one after another by predictOne(orbit).
template <class PredictOne>
CloneResult clonesHere(const ParentOrbit& nominal, const OrbitUncertainty& u, long clones, std::uint64_t seed,
                       const PredictOne& predictOne) {
  checkCount(clones);
  CloneResult r{predictOne(nominal), {}};
  CloneAccumulator acc;
  for (long k = 0; k < clones; ++k) {
    if (const std::optional<ParentOrbit> c = draw_clone(nominal, u, seed, k)) {
      acc.add(predictOne(*c));
    } else {
      acc.add_dropped();
    }
  }
  r.summary = acc.summary(r.nominal, seed);
  return r;
}

}  // namespace

CloneResult predict_clones_here(const ParentOrbit& nominal, const OrbitUncertainty& u, const YearContext& year,
                                Workspace& ws, long clones, std::uint64_t seed) {
  return clonesHere(nominal, u, clones, seed, [&](const ParentOrbit& o) { return predict(o, year, ws); });
}

CloneResult predictClonesInYear(const ParentOrbit& nominal, const OrbitUncertainty& u, int year,
                                const EarthYear* shared, Workspace& ws, long clones, std::uint64_t seed) {
  if (shared == nullptr) return predict_clones_here(nominal, u, YearContext(year), ws, clones, seed);
  return clonesHere(nominal, u, clones, seed,
                    [&](const ParentOrbit& o) { return predictInYear(o, year, shared, ws); });
}

std::vector<CloneResult> predict_clones(const ParentOrbit& nominal, const OrbitUncertainty& u, int first_year,
                                        int last_year, const CloneOptions& options,
                                        const std::function<void(std::int64_t, const Prediction&)>& each) {
  validate(nominal);
  validate_year(first_year);
  validate_year(last_year);
  if (last_year < first_year) throw std::invalid_argument("the last year is before the first");
  checkCount(options.clones);
  int threads = options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  threads = static_cast<int>(std::clamp<long>(threads, 1, std::min<long>(options.clones, 1024)));
  std::vector<Workspace> workspaces(static_cast<size_t>(threads));
  const long block = BLOCK_PER_THREAD * threads;
  std::vector<std::optional<Prediction>> predictions(static_cast<size_t>(std::min(block, options.clones)));
  std::vector<CloneResult> results;
  for (int y = first_year; y <= last_year; ++y) {
    // The year's Earth (some 75,000 EARTHORB calls, as long as a hundred
    // predictions) evaluated in parts on all the threads, then shared by the
    // clones: the same year to the last bit whoever evaluates which part.
    const std::unique_ptr<const EarthYear> year = buildYear(y, threads);
    CloneResult r{predictInYear(nominal, y, year.get(), workspaces[0]), {}};
    CloneAccumulator acc;
    for (long from = 0; from < options.clones; from += block) {
      const long n = std::min(block, options.clones - from);
      std::atomic<long> next{0};
      std::exception_ptr error;
      std::mutex errorMutex;
      const auto work = [&](Workspace& ws) {
        try {
          for (long k = next++; k < n; k = next++) {
            const std::optional<ParentOrbit> c = draw_clone(nominal, u, options.seed, from + k);
            predictions[static_cast<size_t>(k)] =
                c ? std::optional<Prediction>(predictInYear(*c, y, year.get(), ws)) : std::nullopt;
          }
        } catch (...) {
          const std::lock_guard<std::mutex> lock(errorMutex);
          if (!error) error = std::current_exception();
          next = n;
        }
      };
      const int t = static_cast<int>(std::min<long>(threads, n));
      std::vector<std::thread> pool;
      try {
        for (int k = 1; k < t; ++k) pool.emplace_back(work, std::ref(workspaces[static_cast<size_t>(k)]));
      } catch (...) {
        next = n;
        for (std::thread& th : pool) th.join();
        throw;
      }
      work(workspaces[0]);
      for (std::thread& th : pool) th.join();
      if (error) std::rethrow_exception(error);
      for (long k = 0; k < n; ++k) {
        const std::optional<Prediction>& p = predictions[static_cast<size_t>(k)];
        if (p) {
          acc.add(*p);
          if (each) each(from + k, *p);
        } else {
          acc.add_dropped();
        }
      }
    }
    r.summary = acc.summary(r.nominal, options.seed);
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace shower
