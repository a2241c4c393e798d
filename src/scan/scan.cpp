// The scan of a catalogue: every object for every year of the range, on a
// pool of threads, emitted in input order.
//
// The objects are read by the calling thread in windows; the threads compute
// a window year by year (every object of the window for its first year, then
// every object for the next year, ...), each with its own workspace, and the
// calling thread emits each object as soon as its last year is done. So every
// year's Earth context (the Earth along the year's search grids, about 75,000
// EARTHORB calls and 3.7 MB) serves a whole window of objects: it is built
// once a window, its parts on every thread that needs it meanwhile, and
// shared read-only by all; at most a few contexts are held at once, and the
// window's objects times years is bounded, so that the memory is bounded
// whatever the range. A range of up to KEPT_YEARS years keeps its contexts
// for the whole scan instead (each built once). The results are the same to
// the last bit with a shared context or without one.
//
// Everything the threads use (slots, workspaces) is allocated by the calling
// thread before the first thread starts, and a failure to start a thread
// stops and joins those already started: a scan that cannot have its
// resources ends with an exception in the caller, never with a thread left
// running. A stop (ScanOptions::should_stop, or an exception in the caller)
// is seen by the threads between the years of their objects.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "orbit/earthyear.hpp"
#include "clones/run.hpp"
#include "run/prediction.hpp"
#include "scan/faults.hpp"
#include "shower/epoch.hpp"
#include "shower/scan.hpp"
#include "time/time.hpp"

namespace shower {

namespace detail {

ScanFaults& scan_faults() {
  thread_local ScanFaults faults;
  return faults;
}

}  // namespace detail

namespace {

// How long the calling thread waits for the threads before it asks
// should_stop again.
constexpr std::chrono::milliseconds STOP_POLL(100);

// Up to this many years, every year's Earth context is built once and kept
// for the whole scan (at most 16 x 3.7 MB).
constexpr int KEPT_YEARS = 16;

// By default a window holds at most this many object-years (objects times
// years of the range): their records as lines take about 590 bytes an
// object-year (two records; with all_methods, twelve, and the window a sixth
// as large), some 29 MB, while a context built for a window of N objects
// costs each object-year 75,000 / N EARTHORB calls, against about 2,000 for
// the prediction itself: over 101 years (486 objects a window) about 7 % more.
constexpr long WINDOW_OBJECT_YEARS = 49152;
// And at most this many objects over a range whose contexts are kept, which
// needs no larger window: the threads wait for the last objects of a window
// only once every 512 objects.
constexpr long MAX_WINDOW = 512;

// Over a range whose contexts are not kept, a window of fewer objects than
// this evaluates the Earth in each prediction's own workspace: that costs a
// prediction about 2,000 EARTHORB calls more, a context shared by fewer
// objects more than that.
constexpr size_t MIN_SHARED_WINDOW = 40;

// The k-th workspace of a scan, allocated by the calling thread.
Workspace newWorkspace(int k) {
  if (detail::scan_faults().workspace == k) throw std::bad_alloc();
  return Workspace();
}

class Years {
 public:
  Years(int first, int last) : first_(first), last_(last) {
    if (first == ScanOptions::no_year || last == ScanOptions::no_year) {
      throw std::invalid_argument("the years of the scan are not set (ScanOptions::first_year and last_year)");
    }
    validate_year(first);
    validate_year(last);
    if (last < first) throw std::invalid_argument("the last year of the scan is before the first");
  }
  int first() const { return first_; }
  int last() const { return last_; }
  int count() const { return last_ - first_ + 1; }

 private:
  int first_, last_;
};

// One object in flight: its entry, then its records (or their lines) year
// by year as they are computed, and the count of stopped methods.
struct Slot {
  CatalogueEntry entry;
  std::vector<std::vector<ScanRecord>> records;  // by year (records handed to emit)
  std::vector<std::string> text;                 // by year (lines, when the threads format them)
  long stopped = 0;
  bool far = false;  // a year of the range lies far from the elements' epoch
  int pending = 0;   // years not yet computed
  std::exception_ptr error;
  bool ready = false;
  bool whole = true;  // false: the scan was stopped before the object's last year

  // Each year's text is given its storage here, by the calling thread, and
  // keeps it from one window to the next, so that the threads write the
  // lines into it rather than into new memory of their own allocators (each
  // thread's allocator would keep as much as a window's lines); reserve: the
  // bytes of a year's lines as they mostly are.
  void start(int years, bool lines, size_t reserve) {
    if (lines) {
      text.resize(static_cast<size_t>(years));
      for (std::string& t : text) {
        t.clear();
        t.reserve(reserve);
      }
    } else {
      records.assign(static_cast<size_t>(years), std::vector<ScanRecord>());
    }
    stopped = 0;
    far = false;
    pending = years;
    error = nullptr;
    ready = false;
    whole = true;
  }
};

// One year's Earth context in the scan's cache: built in parts by the
// threads that need it (Building), then shared read-only (Ready).
struct Context {
  explicit Context(int y) : year(y) {}
  enum class State { Starting, Building, Ready, Failed };
  int year;
  State state = State::Starting;
  std::unique_ptr<EarthSample[]> storage;  // the fine grids', reused by the next year held
  std::unique_ptr<EarthYearBuild> build;
  int nextPart = 0, partsDone = 0;
  std::unique_ptr<const EarthYear> earth;
  std::exception_ptr error;
  int users = 0;               // tasks computing with it
  unsigned long lastUse = 0;  // for the choice of the one to drop
};

int threadCount(const ScanOptions& options) {
  if (options.jobs > 0) return std::min(options.jobs, max_scan_jobs);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, max_scan_jobs);
}

// The window, its tasks (one object and year each, year by year) and the
// cache of contexts, under one lock; the threads of the pool, or on one
// thread the calling thread, run the tasks. The slots and the threads'
// workspaces are allocated before the first thread starts; if a thread
// cannot start, those started are stopped and joined before the exception
// leaves the constructor.
class Scheduler {
 public:
  Scheduler(const Years& years, const ScanOptions& options, const RecordFormat* format, int threads,
            size_t window, std::atomic<bool>& cut)
      : years_(years), options_(options), format_(format), slots_(window), cut_(cut) {
    const int n = years.count();
    keep_ = n <= KEPT_YEARS;
    capacity_ = keep_ ? static_cast<size_t>(n)
                      : std::min(static_cast<size_t>(n), 3 + static_cast<size_t>(threads) / window);
    const int pool = threads == 1 ? 0 : threads;
    workspaces_.reserve(static_cast<size_t>(std::max(pool, 1)));
    for (int k = 0; k < std::max(pool, 1); ++k) workspaces_.push_back(newWorkspace(k));
    threads_.reserve(static_cast<size_t>(pool));
    try {
      for (int k = 0; k < pool; ++k) {
        if (detail::scan_faults().thread == k) {
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                  "a thread of the scan could not be started");
        }
        Workspace& ws = workspaces_[static_cast<size_t>(k)];
        threads_.emplace_back([this, &ws] { work(ws); });
      }
    } catch (...) {
      stop();
      throw;
    }
  }
  // Ends the objects in flight between their years and joins the threads,
  // as at the end of a scan or when an exception leaves it.
  ~Scheduler() { stop(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  size_t window() const { return slots_.size(); }
  // The calling thread reads the window's entries into these slots while
  // no task is left to the threads, then opens the window.
  CatalogueEntry& entry(size_t k) { return slots_[k].entry; }
  void open(size_t n) {
    // A record takes about 290 bytes as a line; two a year, or twelve with
    // all_methods.
    const size_t reserve = (options_.all_methods ? 12 : 2) * 320;
    for (size_t k = 0; k < n; ++k) slots_[k].start(years_.count(), format_ != nullptr, reserve);
    {
      const std::lock_guard<std::mutex> lock(mu_);
      objects_ = n;
      next_ = 0;
      tasks_ = n * static_cast<size_t>(years_.count());
      // A window of few objects (the end of the catalogue) shares the
      // Earth only when the contexts are kept for the scan anyway.
      shared_ = n >= MIN_SHARED_WINDOW || (keep_ && (n == slots_.size() || !contexts_.empty()));
    }
    changed_.notify_all();
  }

  // Waits for the k-th object of the window to be done and hands it out.
  // On one thread the calling thread computes the tasks itself, asking poll
  // before each; with threads it calls poll (without the lock) every
  // STOP_POLL while it waits.
  Slot& done(size_t k, const std::function<void()>& poll) {
    Slot& s = slots_[k];
    std::unique_lock<std::mutex> lock(mu_);
    if (threads_.empty()) {
      while (!s.ready) {
        lock.unlock();
        poll();
        lock.lock();
        runTask(lock, workspaces_.front());
      }
      return s;
    }
    while (!changed_.wait_for(lock, STOP_POLL, [&] { return s.ready; })) {
      lock.unlock();
      poll();
      lock.lock();
    }
    return s;
  }

 private:
  void stop() {
    cut_.store(true, std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  void work(Workspace& ws) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || next_ < tasks_; });
      if (stopping_) return;
      runTask(lock, ws);
    }
  }

  // Marks one year of the object done (under the lock).
  void finish(Slot& s) {
    if (--s.pending == 0 && !s.ready) {
      s.ready = true;
      changed_.notify_all();
    }
  }

  // Takes the next task and computes it, the lock released meanwhile
  // (called and returning with the lock held).
  void runTask(std::unique_lock<std::mutex>& lock, Workspace& ws) {
    if (next_ >= tasks_) return;
    const size_t t = next_++;
    const int k = static_cast<int>(t / objects_);  // the year, from the first
    Slot& s = slots_[t % objects_];
    if (s.ready) return;  // given up after a fault in another of its years
    if (cut_.load(std::memory_order_relaxed)) {
      s.whole = false;
      finish(s);
      return;
    }
    const int year = years_.first() + k;
    Context* c = nullptr;
    std::exception_ptr error;
    try {
      c = acquire(year, lock);
    } catch (...) {
      error = std::current_exception();
    }
    long stopped = 0;
    bool far = false;
    if (!error) {
      lock.unlock();
      try {
        const EarthYear* shared = c != nullptr ? c->earth.get() : nullptr;
        // With clones, an object with uncertainties has its clones' summary
        // in its records; one without has the clones' fields empty.
        std::optional<CloneResult> cloned;
        if (options_.clones > 0 && s.entry.uncertainty) {
          cloned = predictClonesInYear(s.entry.orbit, *s.entry.uncertainty, year, shared, ws, options_.clones,
                                       options_.clone_seed);
        }
        const Prediction p = cloned ? cloned->nominal : predictInYear(s.entry.orbit, year, shared, ws);
        far = far_from_epoch(s.entry.orbit, year);
        for (const Method m : all_methods) {
          if (p.pre_perihelion[m].stop || p.post_perihelion[m].stop) ++stopped;
        }
        std::vector<ScanRecord> r = scan_records(s.entry.name, p, options_, cloned ? &cloned->summary : nullptr);
        if (format_) {
          std::string& text = s.text[static_cast<size_t>(k)];
          for (const ScanRecord& record : r) text += format_record(record, *format_);
        } else {
          s.records[static_cast<size_t>(k)] = std::move(r);
        }
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
    }
    if (c != nullptr && --c->users == 0) changed_.notify_all();
    if (error) {
      if (!s.ready) {
        s.error = error;
        s.ready = true;
        changed_.notify_all();
      }
      return;
    }
    s.stopped += stopped;
    if (far) s.far = true;
    finish(s);
  }

  // The year's context, built here if need be (its parts shared with the
  // other threads that need it meanwhile), counted as in use; null when the
  // window does not share the Earth. Called and returning with the lock
  // held; a context that could not be built throws its exception.
  Context* acquire(int year, std::unique_lock<std::mutex>& lock) {
    if (!shared_) return nullptr;
    for (;;) {
      auto it = std::find_if(contexts_.begin(), contexts_.end(), [&](const Context& c) { return c.year == year; });
      if (it == contexts_.end()) {
        if (contexts_.size() >= capacity_ && !dropOne()) {
          changed_.wait(lock);
          continue;
        }
        Context& c = contexts_.emplace_back(year);
        if (!spare_.empty()) {
          c.storage = std::move(spare_.back());
          spare_.pop_back();
        }
        lock.unlock();
        std::unique_ptr<EarthYearBuild> build;
        std::exception_ptr error;
        try {
          double TBEG = 0.0;
          double TEND = 0.0;
          yearOfInvestigation(year, TBEG, TEND);
          if (!c.storage) c.storage.reset(new EarthSample[EarthYearCache::FINE_STORAGE]);
          build = std::make_unique<EarthYearBuild>(TBEG, TEND, c.storage.get());
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        if (error) {
          c.error = error;
          c.state = Context::State::Failed;
        } else {
          c.build = std::move(build);
          c.state = Context::State::Building;
        }
        changed_.notify_all();
        continue;
      }
      Context& c = *it;
      switch (c.state) {
        case Context::State::Starting:
          changed_.wait(lock);
          break;
        case Context::State::Building:
          if (c.nextPart < c.build->parts()) {
            helpBuild(c, lock);
          } else {
            changed_.wait(lock);
          }
          break;
        case Context::State::Failed:
          std::rethrow_exception(c.error);
        case Context::State::Ready:
          ++c.users;
          c.lastUse = ++uses_;
          return &c;
      }
    }
  }

  // Evaluates the next part of a context being built; the thread that
  // completes the last part makes the context ready.
  void helpBuild(Context& c, std::unique_lock<std::mutex>& lock) {
    const int part = c.nextPart++;
    lock.unlock();
    std::exception_ptr error;
    std::unique_ptr<const EarthYear> earth;
    try {
      c.build->evaluate(part);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      c.error = error;
      c.state = Context::State::Failed;
      changed_.notify_all();
      return;
    }
    if (++c.partsDone < c.build->parts()) return;
    if (c.state == Context::State::Failed) return;
    // Every part is done, their writes ordered before this by the lock.
    lock.unlock();
    try {
      earth = std::move(*c.build).done();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    c.build.reset();
    if (error) {
      c.error = error;
      c.state = Context::State::Failed;
    } else {
      c.earth = std::move(earth);
      c.state = Context::State::Ready;
    }
    changed_.notify_all();
  }

  // Drops the context least recently used of those that no task uses;
  // false when every context is in use or being built.
  bool dropOne() {
    auto oldest = contexts_.end();
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
      const bool idle = it->users == 0 && (it->state == Context::State::Ready || it->state == Context::State::Failed);
      if (idle && (oldest == contexts_.end() || it->lastUse < oldest->lastUse)) oldest = it;
    }
    if (oldest == contexts_.end()) return false;
    oldest->earth.reset();
    if (oldest->storage) spare_.push_back(std::move(oldest->storage));
    contexts_.erase(oldest);
    return true;
  }

  const Years& years_;
  const ScanOptions& options_;
  const RecordFormat* format_;
  std::vector<Slot> slots_;
  std::atomic<bool>& cut_;
  std::vector<Workspace> workspaces_;  // one for each thread
  std::mutex mu_;
  std::condition_variable changed_;
  // The window: its objects, the next task (year by year, each year every
  // object in order) and the number of tasks.
  size_t objects_ = 0, next_ = 0, tasks_ = 0;
  bool shared_ = false;  // the window's tasks read the Earth from the contexts
  bool keep_ = false;    // the contexts are kept for the whole scan
  size_t capacity_ = 0;  // contexts held at most
  std::list<Context> contexts_;
  std::vector<std::unique_ptr<EarthSample[]>> spare_;  // storage of the contexts dropped
  unsigned long uses_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The scan itself; format: null (records handed to emit) or the format of
// the lines handed to write.
ScanSummary run(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                const RecordFormat* format, const std::function<void(const std::vector<ScanRecord>&)>& emit,
                const std::function<void(const std::string&)>& write,
                const std::function<void(long done, long total)>& progress, long total) {
  const Years years(options.first_year, options.last_year);
  std::atomic<bool> cut{false};
  ScanSummary summary;
  // The calling thread's look at should_stop: once it says stop, the threads
  // give up their objects between years.
  const std::function<void()> poll = [&] {
    if (summary.stopped || !options.should_stop) return;
    if (options.should_stop()) {
      summary.stopped = true;
      cut.store(true, std::memory_order_relaxed);
    }
  };
  const int threads = threadCount(options);
  const size_t window =
      options.window > 0
          ? static_cast<size_t>(options.window)
          : static_cast<size_t>(std::clamp(WINDOW_OBJECT_YEARS / (options.all_methods ? 6 : 1) / years.count(),
                                           1L, years.count() <= KEPT_YEARS ? MAX_WINDOW : WINDOW_OBJECT_YEARS));
  std::string text;  // the lines of one object, its storage kept
  const auto account = [&](Slot& s) {
    if (s.error) std::rethrow_exception(s.error);
    if (format) {
      text.clear();
      for (const std::string& t : s.text) text += t;
      write(text);
    } else {
      std::vector<ScanRecord> records;
      for (std::vector<ScanRecord>& r : s.records) {
        records.insert(records.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
      }
      emit(records);
    }
    ++summary.objects;
    summary.computed += years.count();
    summary.stopped_methods += s.stopped;
    summary.far_from_epoch += s.far ? 1 : 0;
    if (progress) progress(summary.objects, total);
  };

  Scheduler scheduler(years, options, format, threads, window, cut);
  for (;;) {
    poll();
    size_t n = 0;
    while (n < window && !summary.stopped && next(scheduler.entry(n))) ++n;
    if (n == 0) break;
    scheduler.open(n);
    for (size_t k = 0; k < n; ++k) {
      poll();
      Slot& s = scheduler.done(k, poll);
      // After a stop, the objects computed whole are still emitted, in
      // order, up to the first one given up.
      if (!s.error && !s.whole) return summary;
      account(s);
    }
    if (summary.stopped) break;
  }
  return summary;
}

}  // namespace

ScanSummary scan(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                 const std::function<void(const std::vector<ScanRecord>&)>& emit,
                 const std::function<void(long done, long total)>& progress, long total) {
  return run(next, options, nullptr, emit, {}, progress, total);
}

ScanSummary scan_lines(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                       RecordFormat format, const std::function<void(const std::string&)>& write,
                       const std::function<void(long done, long total)>& progress, long total) {
  return run(next, options, &format, {}, write, progress, total);
}

ScanSummary scan(const std::vector<CatalogueEntry>& entries, const ScanOptions& options,
                 const std::function<void(const std::vector<ScanRecord>&)>& emit,
                 const std::function<void(long done, long total)>& progress) {
  size_t k = 0;
  return scan(
      [&](CatalogueEntry& e) {
        if (k == entries.size()) return false;
        e = entries[k++];
        return true;
      },
      options, emit, progress, static_cast<long>(entries.size()));
}

}  // namespace shower
