// The scan of a catalogue: every object for every year of the range, on a
// pool of threads, emitted in input order.
//
// The objects are read by the calling thread into a ring of slots, at most
// the window ahead of the next object to emit; the threads of the pool take
// the slots in order, each with its own workspace, and the calling thread
// emits each slot as soon as it is complete. Every year of a short range has
// one Earth context, built once by the first thread that needs it and then
// shared read-only by all; over a long range every prediction evaluates the
// Earth in its own workspace (the results are the same to the last bit).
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
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "scan/faults.hpp"
#include "shower/clones.hpp"
#include "shower/epoch.hpp"
#include "shower/scan.hpp"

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

// The k-th workspace of a scan, allocated by the calling thread.
Workspace newWorkspace(int k) {
  if (detail::scan_faults().workspace == k) throw std::bad_alloc();
  return Workspace();
}

// Up to this many years, each year's Earth context (about 2 MB) is kept for
// the whole scan.
constexpr int MAX_SHARED_YEARS = 16;

class Years {
 public:
  Years(int first, int last) : first_(first), last_(last) {
    if (first == ScanOptions::no_year || last == ScanOptions::no_year) {
      throw std::invalid_argument("the years of the scan are not set (ScanOptions::first_year and last_year)");
    }
    validate_year(first);
    validate_year(last);
    if (last < first) throw std::invalid_argument("the last year of the scan is before the first");
    const int n = last - first + 1;
    if (n <= MAX_SHARED_YEARS) {
      contexts_.resize(static_cast<size_t>(n));
      once_ = std::make_unique<std::once_flag[]>(static_cast<size_t>(n));
    }
  }
  int first() const { return first_; }
  int last() const { return last_; }
  int count() const { return last_ - first_ + 1; }

  // The nominal prediction and the clones' summary: the year's shared Earth,
  // or over a long range one built for the object's clones.
  CloneResult clones(const CatalogueEntry& e, int year, Workspace& ws, long n, std::uint64_t seed) {
    if (contexts_.empty()) return predict_clones_here(e.orbit, *e.uncertainty, YearContext(year), ws, n, seed);
    const size_t k = static_cast<size_t>(year - first_);
    std::call_once(once_[k], [&] { contexts_[k] = std::make_unique<YearContext>(year); });
    return predict_clones_here(e.orbit, *e.uncertainty, *contexts_[k], ws, n, seed);
  }

  Prediction predict(const ParentOrbit& orbit, int year, Workspace& ws) {
    if (contexts_.empty()) return shower::predict(orbit, year, ws);
    const size_t k = static_cast<size_t>(year - first_);
    std::call_once(once_[k], [&] { contexts_[k] = std::make_unique<YearContext>(year); });
    return shower::predict(orbit, *contexts_[k], ws);
  }

 private:
  int first_, last_;
  std::vector<std::unique_ptr<YearContext>> contexts_;
  std::unique_ptr<std::once_flag[]> once_;
};

// One object in flight: its entry, then its records and count of stopped
// methods once computed.
struct Slot {
  CatalogueEntry entry;
  std::vector<ScanRecord> records;
  std::string text;  // the records as lines, when the threads format them
  long stopped = 0;
  bool far = false;  // a year of the range lies far from the elements' epoch
  std::exception_ptr error;
  bool ready = false;
  bool whole = true;  // false: the scan was stopped before the object's last year

  void clear() {
    records.clear();
    text.clear();
    stopped = 0;
    far = false;
    error = nullptr;
    ready = false;
    whole = true;
  }
};

// What the threads do with one object: predict it for every year, and,
// given a format, write its records as lines. Before each year, the object
// is given up when the scan is stopping (cut). On one thread the calling
// thread computes the objects itself, and before each year it first looks
// at should_stop (between).
struct Work {
  Years& years;
  const ScanOptions& options;
  const RecordFormat* format;
  const std::atomic<bool>& cut;
  const std::function<void()>* between = nullptr;

  void operator()(Slot& s, Workspace& ws) const {
    try {
      for (int y = years.first(); y <= years.last(); ++y) {
        if (between) (*between)();
        if (cut.load(std::memory_order_relaxed)) {
          s.whole = false;
          return;
        }
        // With clones, an object with uncertainties has its clones' summary
        // in its records; one without has the clones' fields empty.
        std::optional<CloneResult> c;
        if (options.clones > 0 && s.entry.uncertainty) {
          c = years.clones(s.entry, y, ws, options.clones, options.clone_seed);
        }
        const Prediction p = c ? c->nominal : years.predict(s.entry.orbit, y, ws);
        if (far_from_epoch(s.entry.orbit, y)) s.far = true;
        for (const Method m : all_methods) {
          if (p.pre_perihelion[m].stop || p.post_perihelion[m].stop) ++s.stopped;
        }
        std::vector<ScanRecord> r = scan_records(s.entry.name, p, options, c ? &c->summary : nullptr);
        s.records.insert(s.records.end(), std::make_move_iterator(r.begin()),
                         std::make_move_iterator(r.end()));
      }
      if (format) {
        for (const ScanRecord& r : s.records) s.text += format_record(r, *format);
        s.records.clear();
      }
    } catch (...) {
      s.error = std::current_exception();
    }
  }
};

int threadCount(const ScanOptions& options) {
  if (options.jobs > 0) return std::min(options.jobs, max_scan_jobs);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, max_scan_jobs);
}

// The pool: its threads wait for slots to compute and stop when told. The
// slots and the threads' workspaces are allocated before the first thread
// starts; if a thread cannot start, those started are stopped and joined
// before the exception leaves the constructor.
class Pool {
 public:
  Pool(int threads, size_t window, const Work& compute, std::atomic<bool>& cut)
      : slots_(window), compute_(compute), cut_(cut) {
    workspaces_.reserve(static_cast<size_t>(threads));
    for (int k = 0; k < threads; ++k) workspaces_.push_back(newWorkspace(k));
    threads_.reserve(static_cast<size_t>(threads));
    try {
      for (int k = 0; k < threads; ++k) {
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
  ~Pool() { stop(); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  bool full() const { return submitted_ - emitted_ >= slots_.size(); }
  bool empty() const { return submitted_ == emitted_; }

  void submit(CatalogueEntry&& entry) {
    Slot& s = slots_[submitted_ % slots_.size()];
    s.entry = std::move(entry);
    {
      const std::lock_guard<std::mutex> lock(mu_);
      ++submitted_;
    }
    work_.notify_one();
  }

  // Waits for the oldest slot in flight and hands it out; release() frees
  // it. While it waits, poll is called (without the lock) every STOP_POLL.
  Slot& oldest(const std::function<void()>& poll) {
    Slot& s = slots_[emitted_ % slots_.size()];
    std::unique_lock<std::mutex> lock(mu_);
    while (!done_.wait_for(lock, STOP_POLL, [&] { return s.ready; })) {
      lock.unlock();
      poll();
      lock.lock();
    }
    return s;
  }
  void release(Slot& s) {
    s.clear();
    const std::lock_guard<std::mutex> lock(mu_);
    ++emitted_;
  }

 private:
  void stop() {
    cut_.store(true, std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  void work(Workspace& ws) {
    for (;;) {
      size_t k = 0;
      {
        std::unique_lock<std::mutex> lock(mu_);
        work_.wait(lock, [&] { return stopping_ || taken_ < submitted_; });
        if (stopping_) return;
        k = taken_++;
      }
      Slot& s = slots_[k % slots_.size()];
      compute_(s, ws);
      {
        const std::lock_guard<std::mutex> lock(mu_);
        s.ready = true;
      }
      done_.notify_all();
    }
  }

  std::vector<Slot> slots_;
  const Work& compute_;
  std::atomic<bool>& cut_;
  std::vector<Workspace> workspaces_;  // one for each thread
  std::mutex mu_;
  std::condition_variable work_, done_;
  // Counts of objects: submitted by the reader, taken by a thread, emitted.
  // submitted_ and emitted_ change only in the calling thread.
  size_t submitted_ = 0, taken_ = 0, emitted_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The scan itself; format: null (records handed to emit) or the format of
// the lines handed to write.
ScanSummary run(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                const RecordFormat* format, const std::function<void(const std::vector<ScanRecord>&)>& emit,
                const std::function<void(const std::string&)>& write,
                const std::function<void(long done, long total)>& progress, long total) {
  Years years(options.first_year, options.last_year);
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
  const Work work{years, options, format, cut, threads == 1 ? &poll : nullptr};
  const auto account = [&](const Slot& s) {
    if (s.error) std::rethrow_exception(s.error);
    if (format) {
      write(s.text);
    } else {
      emit(s.records);
    }
    ++summary.objects;
    summary.computed += years.count();
    summary.stopped_methods += s.stopped;
    summary.far_from_epoch += s.far ? 1 : 0;
    if (progress) progress(summary.objects, total);
  };

  if (threads == 1) {
    Workspace ws = newWorkspace(0);
    Slot s;
    for (;;) {
      poll();
      if (summary.stopped || !next(s.entry)) break;
      work(s, ws);
      if (!s.error && !s.whole) break;
      account(s);
      s.clear();
    }
    return summary;
  }

  const size_t window = options.window > 0 ? static_cast<size_t>(options.window)
                                           : static_cast<size_t>(threads) * 8;
  Pool pool(threads, window, work, cut);
  bool more = true;
  for (;;) {
    poll();
    while (more && !summary.stopped && !pool.full()) {
      CatalogueEntry entry;
      more = next(entry);
      if (more) pool.submit(std::move(entry));
    }
    if (pool.empty()) break;
    Slot& s = pool.oldest(poll);
    // After a stop, the objects computed whole are still emitted, in order,
    // up to the first one given up.
    if (!s.error && !s.whole) break;
    account(s);
    pool.release(s);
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
