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
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "shower/scan.hpp"

namespace shower {

namespace {

// Up to this many years, each year's Earth context (about 2 MB) is kept for
// the whole scan.
constexpr int MAX_SHARED_YEARS = 16;

class Years {
 public:
  Years(int first, int last) : first_(first), last_(last) {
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
  std::exception_ptr error;
  bool ready = false;

  void clear() {
    records.clear();
    text.clear();
    stopped = 0;
    error = nullptr;
    ready = false;
  }
};

// What the threads do with one object: predict it for every year, and,
// given a format, write its records as lines.
struct Work {
  Years& years;
  const ScanOptions& options;
  const RecordFormat* format;

  void operator()(Slot& s, Workspace& ws) const {
    try {
      for (int y = years.first(); y <= years.last(); ++y) {
        const Prediction p = years.predict(s.entry.orbit, y, ws);
        for (const Method m : all_methods) {
          if (p.pre_perihelion[m].stop || p.post_perihelion[m].stop) ++s.stopped;
        }
        std::vector<ScanRecord> r = scan_records(s.entry.name, p, options);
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
  if (options.jobs > 0) return options.jobs;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The pool: its threads wait for slots to compute and stop when told.
class Pool {
 public:
  Pool(int threads, size_t window, const Work& compute) : slots_(window), compute_(compute) {
    for (int k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      const std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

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

  // Waits for the oldest slot in flight and hands it out; release() frees it.
  Slot& oldest() {
    Slot& s = slots_[emitted_ % slots_.size()];
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [&] { return s.ready; });
    return s;
  }
  void release(Slot& s) {
    s.clear();
    const std::lock_guard<std::mutex> lock(mu_);
    ++emitted_;
  }

 private:
  void work() {
    Workspace ws;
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
  const Work work{years, options, format};
  const int threads = threadCount(options);
  ScanSummary summary;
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
    if (progress) progress(summary.objects, total);
  };

  if (threads == 1) {
    Workspace ws;
    Slot s;
    while (next(s.entry)) {
      work(s, ws);
      account(s);
      s.clear();
    }
    return summary;
  }

  const size_t window = options.window > 0 ? static_cast<size_t>(options.window)
                                           : static_cast<size_t>(threads) * 8;
  Pool pool(threads, window, work);
  bool more = true;
  for (;;) {
    while (more && !pool.full()) {
      CatalogueEntry entry;
      more = next(entry);
      if (more) pool.submit(std::move(entry));
    }
    if (pool.empty()) break;
    Slot& s = pool.oldest();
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
