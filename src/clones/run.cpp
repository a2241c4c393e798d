// Predicting the clones of an orbit on all cores: the year's Earth shared and
// evaluated as the clones first need it, a workspace a thread, the clones
// taken in blocks whose predictions are gathered in the clones' order (so
// that the summary's sums and the clones' records are the same for any
// number of threads), and the summary's parts computed on the threads too.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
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

// Waits until a changes from old: a short spin first (the phases of a run
// of clones follow one another within a fraction of a millisecond, and a
// thread woken from the kernel takes tens of microseconds to run again on a
// virtual machine), then asleep.
template <class T>
void awaitChange(const std::atomic<T>& a, T old) {
  for (int spin = 0; spin < 4000; ++spin) {
    if (a.load(std::memory_order_acquire) != old) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  a.wait(old, std::memory_order_acquire);
}

// A team of threads kept for a whole run of clones: starting a thread costs
// about 0.1 ms on a virtual machine (its stack mapped, the kernel's
// bookkeeping), half the time of a prediction, so a run starts its threads once,
// while the first phase is already being worked on, and hands them every
// block of clones and the summary in turn. The calling thread works as
// thread 0.
class Team {
 public:
  explicit Team(int threads) : threads_(threads) {}
  ~Team() { stopAll(); }
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // Runs task(k, thread) for k = 0 .. count - 1 on every thread of the team,
  // each k once, handed out in order; returns when every thread is done,
  // with the tasks' writes ordered before the return. The first exception of
  // a task ends the handing out and is thrown here. A thread that cannot be
  // started leaves the team smaller.
  template <class Task>
  void run(long count, const Task& task) {
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    task_ = [&task](long k, int thread) { task(k, thread); };
    error_ = nullptr;
    const bool start = workers_.empty() && threads_ > 1;
    if (start) workers_.reserve(static_cast<std::size_t>(threads_ - 1));
    busy_.store(start ? threads_ - 1 : static_cast<int>(workers_.size()), std::memory_order_relaxed);
    // The release publishes the phase's task to the workers' acquire.
    const std::uint64_t phase = phase_.fetch_add(1, std::memory_order_release) + 1;
    phase_.notify_all();
    if (start) {
      // Each thread joins this phase as soon as it runs.
      for (int k = 1; k < threads_; ++k) {
        try {
          workers_.emplace_back([this, k, phase] { serve(k, phase - 1); });
        } catch (...) {
          // No more threads to be had (a limit of the system's): the team
          // goes on with those it has, the calling thread at least; the
          // results do not depend on their number.
          if (busy_.fetch_sub(threads_ - k, std::memory_order_acq_rel) == threads_ - k) busy_.notify_one();
          threads_ = k;
          break;
        }
      }
    }
    work(0);
    for (int b = busy_.load(std::memory_order_acquire); b != 0; b = busy_.load(std::memory_order_acquire)) {
      awaitChange(busy_, b);
    }
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void fail(std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(errorMutex_);
    if (!error_) error_ = e;
    next_ = count_;
  }

  void work(int thread) {
    try {
      for (long k = next_++; k < count_; k = next_++) task_(k, thread);
    } catch (...) {
      fail(std::current_exception());
    }
  }

  void serve(int thread, std::uint64_t seen) {
    for (;;) {
      awaitChange(phase_, seen);
      seen = phase_.load(std::memory_order_acquire);
      if (stop_) return;
      work(thread);
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
    }
  }

  void stopAll() {
    stop_ = true;
    phase_.fetch_add(1, std::memory_order_release);
    phase_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  int threads_;
  std::vector<std::thread> workers_;
  std::atomic<std::uint64_t> phase_{0};  // bumped for each run and to stop
  std::atomic<int> busy_{0};             // workers still in the run
  std::atomic<long> next_{0};            // the next task to hand out
  long count_ = 0;
  std::function<void(long, int)> task_;
  std::exception_ptr error_;
  std::mutex errorMutex_;
  bool stop_ = false;  // written before the phase's release
};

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
  Team team(threads);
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
      if (options.should_stop && options.should_stop()) throw ClonesStopped();
      team.run(n + first, [&](long task, int thread) {
        if (thread == 0 && options.should_stop && options.should_stop()) throw ClonesStopped();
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
    team.run(CloneAccumulator::summary_parts,
             [&](long part, int) { acc.summarise(static_cast<int>(part), r.nominal, r.summary); });
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace shower
