// Predicting the clones of an orbit on all cores: the year's Earth shared and
// evaluated as the clones first need it, a workspace a thread, the clones
// taken in blocks whose predictions are gathered in the clones' order (so
// that the summary's sums and the clones' records are the same for any
// number of threads), and the summary's parts computed on the threads too.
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

// Clones in a block, a thread, at most: enough for the threads to finish
// together, few enough that the block's predictions stay a few megabytes.
constexpr long BLOCK_PER_THREAD = 64;

void checkCount(long clones) {
  if (clones < 1 || clones > max_clones) {
    throw std::invalid_argument("the number of clones must be 1 to " + std::to_string(max_clones));
  }
}

// Runs task(k, thread) for k = 0 .. count - 1 on up to `threads` threads
// (the calling one among them, thread 0), each k once, handed out in order;
// the first exception ends the handing out and is thrown here once every
// thread is done. Joining orders every task's writes before the return.
template <class Task>
void onThreads(int threads, long count, const Task& task) {
  std::atomic<long> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  const auto work = [&](int thread) {
    try {
      for (long k = next++; k < count; k = next++) task(k, thread);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
      next = count;
    }
  };
  const int t = static_cast<int>(std::min<long>(threads, count));
  std::vector<std::thread> pool;
  try {
    for (int k = 1; k < t; ++k) pool.emplace_back(work, k);
  } catch (...) {
    next = count;
    for (std::thread& th : pool) th.join();
    throw;
  }
  work(0);
  for (std::thread& th : pool) th.join();
  if (error) std::rethrow_exception(error);
}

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

EarthYearOnDemand yearOnDemand(int year) {
  double TBEG = 0.0, TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  return EarthYearOnDemand(TBEG, TEND);
}

}  // namespace

CloneResult predict_clones_here(const ParentOrbit& nominal, const OrbitUncertainty& u, const YearContext& year,
                                Workspace& ws, long clones, std::uint64_t seed) {
  return clonesHere(nominal, u, clones, seed, [&](const ParentOrbit& o) { return predict(o, year, ws); });
}

CloneResult predictClonesInYear(const ParentOrbit& nominal, const OrbitUncertainty& u, int year,
                                const EarthYear* shared, Workspace& ws, long clones, std::uint64_t seed) {
  if (shared == nullptr) {
    // The clones of one orbit pass the same few points of the year: the
    // Earth there, evaluated once, rather than the whole year's grids.
    validate_year(year);
    const EarthYearOnDemand demand = yearOnDemand(year);
    return clonesHere(nominal, u, clones, seed,
                      [&](const ParentOrbit& o) { return predictInYear(o, year, demand, ws); });
  }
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
  // A workspace a thread (its own year's storage is never set aside: the
  // runs read the shared year).
  std::vector<Workspace> workspaces(static_cast<size_t>(threads));
  // Blocks of equal size, as few as BLOCK_PER_THREAD clones a thread allow,
  // so that no block leaves most threads idle.
  const long most = BLOCK_PER_THREAD * threads;
  const long blocks = (options.clones + most - 1) / most;
  const long block = (options.clones + blocks - 1) / blocks;
  std::vector<std::optional<Prediction>> predictions(static_cast<size_t>(block));
  std::vector<CloneResult> results;
  for (int y = first_year; y <= last_year; ++y) {
    // The year's Earth, shared by the nominal orbit and every clone: its
    // coarse grid now, each fine grid when a run first needs it (the clones
    // of one orbit need a few of its 366): the same values to the last bit
    // whoever evaluates them.
    const EarthYearOnDemand year = yearOnDemand(y);
    const auto predictOne = [&](const ParentOrbit& o, int thread) {
      return predictInYear(o, y, year, workspaces[static_cast<size_t>(thread)]);
    };
    std::optional<Prediction> nominalPrediction;
    CloneAccumulator acc;
    for (long from = 0; from < options.clones; from += block) {
      const long n = std::min(block, options.clones - from);
      // The nominal orbit is the first task of the first block.
      const long first = from == 0 ? 1 : 0;
      onThreads(threads, n + first, [&](long task, int thread) {
        if (task < first) {
          nominalPrediction = predictOne(nominal, thread);
          return;
        }
        const long k = task - first;
        const std::optional<ParentOrbit> c = draw_clone(nominal, u, options.seed, from + k);
        predictions[static_cast<size_t>(k)] = c ? std::optional<Prediction>(predictOne(*c, thread)) : std::nullopt;
      });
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
    CloneResult r{std::move(*nominalPrediction), {}};
    r.summary = acc.begin_summary(r.nominal, options.seed);
    onThreads(threads, CloneAccumulator::summary_parts,
              [&](long part, int) { acc.summarise(static_cast<int>(part), r.nominal, r.summary); });
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace shower
