// The parallel scan: its output the same for any number of threads and the
// same as predicting object by object without a shared Earth context, in
// input order; at most the window of objects in flight; faults of emit or of
// an entry reaching the caller; the summary's counts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scan/faults.hpp"
#include "shower/scan.hpp"

namespace shower {
namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr size_t OBJECTS = 40;
#else
constexpr size_t OBJECTS = 240;
#endif

// Comets spread over the whole list, with the two that stop a method.
std::vector<CatalogueEntry> sample() {
  const Catalogue list = read_catalogue_file(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::vector<CatalogueEntry> e;
  const size_t step = list.entries.size() / OBJECTS;
  for (size_t k = 0; k < list.entries.size() && e.size() < OBJECTS; k += step) e.push_back(list.entries[k]);
  for (const CatalogueEntry& c : list.entries) {
    if (c.name == "C/2000 V4 (SOHO)" || c.name == "C/2003 S9 (SOHO)") e.push_back(c);
  }
  return e;
}

std::string output(const std::vector<CatalogueEntry>& entries, ScanOptions o, ScanSummary* summary = nullptr) {
  std::string out;
  const ScanSummary s = scan(entries, o, [&](const std::vector<ScanRecord>& records) {
    for (const ScanRecord& r : records) out += format_record(r, RecordFormat::JsonLines);
  });
  if (summary) *summary = s;
  return out;
}

TEST(Scan, SameOutputForAnyThreadsAndAsObjectByObject) {
  const std::vector<CatalogueEntry> entries = sample();
  ScanOptions o;
  o.first_year = 2025;
  o.last_year = 2026;
  o.all_methods = true;
  // Object by object, year by year, each evaluating the Earth itself.
  std::string expected;
  Workspace ws;
  long stops = 0;
  for (const CatalogueEntry& e : entries) {
    for (int y = 2025; y <= 2026; ++y) {
      const Prediction p = predict(e.orbit, y, ws);
      for (const Method m : all_methods) stops += p.pre_perihelion[m].stop.has_value();
      for (const ScanRecord& r : scan_records(e.name, p, o)) expected += format_record(r, RecordFormat::JsonLines);
    }
  }
  ASSERT_GE(stops, 3);
  for (const int jobs : {1, 2, 8}) {
    SCOPED_TRACE(jobs);
    o.jobs = jobs;
    ScanSummary s;
    EXPECT_EQ(output(entries, o, &s), expected);
    EXPECT_EQ(s.objects, static_cast<long>(entries.size()));
    EXPECT_EQ(s.computed, 2 * static_cast<long>(entries.size()));
    EXPECT_EQ(s.stopped_methods, stops);
    // The lines written by the scan's threads.
    size_t k = 0;
    std::string lines;
    const ScanSummary t = scan_lines(
        [&](CatalogueEntry& e) {
          if (k == entries.size()) return false;
          e = entries[k++];
          return true;
        },
        o, RecordFormat::JsonLines, [&](const std::string& text) { lines += text; });
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(t.stopped_methods, stops);
  }
  // A window of one object, and more threads than objects in flight.
  o.jobs = 4;
  o.window = 1;
  EXPECT_EQ(output(entries, o), expected);
}

// Beyond the years that keep a shared context each, every prediction
// evaluates the Earth in its own workspace: the same records.
TEST(Scan, LongRangeOfYears) {
  std::vector<CatalogueEntry> entries = sample();
  entries.resize(3);
  ScanOptions o;
  o.first_year = 2000;
  o.last_year = 2020;
  o.jobs = 3;
  std::string expected;
  Workspace ws;
  for (const CatalogueEntry& e : entries) {
    for (int y = o.first_year; y <= o.last_year; ++y) {
      for (const ScanRecord& r : scan_records(e.name, predict(e.orbit, y, ws), o)) {
        expected += format_record(r, RecordFormat::JsonLines);
      }
    }
  }
  EXPECT_EQ(output(entries, o), expected);
}

// A range beyond the years whose contexts are kept: the windows share each
// year's Earth, built in parts on the threads, and drop it for the next
// year; windows of fewer objects, the last one included, evaluate the Earth
// in each prediction's workspace. Every path gives the bytes of scans of one
// year each, put together object by object, for any number of threads.
TEST(Scan, LongRangeSameAsScansOfSingleYears) {
  std::vector<CatalogueEntry> entries = sample();
  entries.resize(std::min<size_t>(entries.size(), 90));
  ScanOptions o;
  o.first_year = 1990;
  o.last_year = 2007;  // 18 years: more than are kept
  std::vector<std::string> perObject(entries.size());
  for (int y = o.first_year; y <= o.last_year; ++y) {
    ScanOptions one = o;
    one.first_year = one.last_year = y;
    size_t k = 0;
    scan(entries, one, [&](const std::vector<ScanRecord>& records) {
      for (const ScanRecord& r : records) perObject[k] += format_record(r, RecordFormat::Csv);
      ++k;
    });
    ASSERT_EQ(k, entries.size());
  }
  std::string expected;
  for (const std::string& t : perObject) expected += t;
  // Windows of 40 objects (shared, the last one of few objects not), of
  // objects enough for one window, and of 7 (none shared).
  const struct {
    int window, jobs;
  } cases[] = {{40, 1}, {40, 5}, {0, 5}, {7, 5}};
  for (const auto& c : cases) {
    {
      SCOPED_TRACE(testing::Message() << "window " << c.window << ", " << c.jobs << " jobs");
      o.window = c.window;
      o.jobs = c.jobs;
      size_t k = 0;
      std::string lines;
      const ScanSummary s = scan_lines(
          [&](CatalogueEntry& e) {
            if (k == entries.size()) return false;
            e = entries[k++];
            return true;
          },
          o, RecordFormat::Csv, [&](const std::string& text) { lines += text; });
      EXPECT_EQ(lines, expected);
      EXPECT_EQ(s.computed, 18 * static_cast<long>(entries.size()));
    }
  }
}

// The objects read but not yet emitted never exceed the window, however
// long the catalogue: memory does not grow with it.
TEST(Scan, BoundedWindow) {
  const std::vector<CatalogueEntry> entries = sample();
  for (const int window : {1, 5, 16}) {
    SCOPED_TRACE(window);
    ScanOptions o;
    o.first_year = o.last_year = 2026;
    o.jobs = 4;
    o.window = window;
    size_t read = 0;
    long emitted = 0, most = 0, progressCalls = 0;
    const ScanSummary s = scan(
        [&](CatalogueEntry& e) {
          if (read == entries.size()) return false;
          e = entries[read++];
          most = std::max(most, static_cast<long>(read) - emitted);
          return true;
        },
        o,
        [&](const std::vector<ScanRecord>& r) {
          EXPECT_EQ(r.front().name, entries[static_cast<size_t>(emitted)].name);
          ++emitted;
        },
        [&](long done, long total) {
          EXPECT_EQ(done, emitted);
          EXPECT_EQ(total, 7);
          ++progressCalls;
        },
        7);
    EXPECT_EQ(emitted, static_cast<long>(entries.size()));
    EXPECT_EQ(s.objects, emitted);
    EXPECT_EQ(progressCalls, emitted);
    EXPECT_LE(most, window);
    EXPECT_GE(most, std::min<long>(window, 2));
  }
}

TEST(Scan, FaultsReachTheCaller) {
  std::vector<CatalogueEntry> entries = sample();
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    ScanOptions o;
    o.first_year = o.last_year = 2026;
    o.jobs = jobs;
    // emit fails on the third object: the scan ends there, its threads joined.
    int calls = 0;
    EXPECT_THROW(scan(entries, o,
                      [&](const std::vector<ScanRecord>&) {
                        if (++calls == 3) throw std::runtime_error("disk full");
                      }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
    // An entry whose orbit is out of range, after two good ones.
    std::vector<CatalogueEntry> bad(entries.begin(), entries.begin() + 2);
    bad.push_back(entries[0]);
    bad.back().orbit.perihelion_distance = 20.0;
    bad.insert(bad.end(), entries.begin(), entries.end());
    calls = 0;
    EXPECT_THROW(scan(bad, o, [&](const std::vector<ScanRecord>&) { ++calls; }), InputError);
    EXPECT_EQ(calls, 2);
  }
  ScanOptions o;
  o.first_year = 2026;
  o.last_year = 2025;
  EXPECT_THROW(scan(entries, o, [](const std::vector<ScanRecord>&) {}), std::invalid_argument);
  o.last_year = 10000;
  EXPECT_THROW(scan(entries, o, [](const std::vector<ScanRecord>&) {}), InputError);
  // No year is assumed: years not set are refused (regression: the default
  // was a calendar year, scanned without a word).
  for (const auto& [first, last] : {std::pair{ScanOptions::no_year, ScanOptions::no_year},
                                    std::pair{2026, ScanOptions::no_year}, std::pair{ScanOptions::no_year, 2026}}) {
    ScanOptions unset;
    unset.first_year = first;
    unset.last_year = last;
    EXPECT_THROW(scan(entries, unset, [](const std::vector<ScanRecord>&) {}), std::invalid_argument);
  }
  EXPECT_THROW(scan(entries, ScanOptions{}, [](const std::vector<ScanRecord>&) {}), std::invalid_argument);
}

// A thread that cannot start or a workspace that cannot be allocated ends
// the scan with the exception in the caller, every thread started before
// stopped and joined (regression: std::terminate, through any try of the
// caller). A thread left running would end this program at once; the scan
// after each failure shows the calling thread's scans still work.
TEST(Scan, ResourcesThatCannotBeHadReachTheCaller) {
  std::vector<CatalogueEntry> entries = sample();
  entries.resize(6);
  ScanOptions o;
  o.first_year = o.last_year = 2026;
  const std::string expected = output(entries, o);
  ASSERT_FALSE(expected.empty());
  enum class Kind { Thread, Workspace };
  const struct {
    int jobs;
    Kind kind;
    int which;  // the thread or workspace that fails, from 0
  } cases[] = {
      {4, Kind::Thread, 0},    {4, Kind::Thread, 1},    {4, Kind::Thread, 3},
      {4, Kind::Workspace, 0}, {4, Kind::Workspace, 3}, {1, Kind::Workspace, 0},
      {64, Kind::Thread, 40},  {64, Kind::Workspace, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << (c.kind == Kind::Thread ? "thread " : "workspace ")
                                    << c.which);
    o.jobs = c.jobs;
    detail::ScanFaults& faults = detail::scan_faults();
    (c.kind == Kind::Thread ? faults.thread : faults.workspace) = c.which;
    long emitted = 0;
    const auto attempt = [&] { scan(entries, o, [&](const std::vector<ScanRecord>&) { ++emitted; }); };
    if (c.kind == Kind::Thread) {
      EXPECT_THROW(attempt(), std::system_error);
    } else {
      EXPECT_THROW(attempt(), std::bad_alloc);
    }
    faults = {};
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(output(entries, o), expected);
  }
}

// More threads than the scan runs at most are taken as that many: the same
// records.
TEST(Scan, JobsBeyondTheMostAreTheMost) {
  std::vector<CatalogueEntry> entries = sample();
  entries.resize(4);
  ScanOptions o;
  o.first_year = o.last_year = 2026;
  const std::string expected = output(entries, o);
  for (const int jobs : {max_scan_jobs, max_scan_jobs + 1, 1 << 30}) {
    SCOPED_TRACE(jobs);
    o.jobs = jobs;
    EXPECT_EQ(output(entries, o), expected);
  }
}


namespace stop {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One object over every year of investigation: some 40 s of work on one
// thread, so that a scan that waited for the object to end could not pass
// for one stopped between its years.
std::vector<CatalogueEntry> oneLongObject() {
  std::vector<CatalogueEntry> e = sample();
  e.resize(1);
  return e;
}
constexpr int FIRST = -9999, LAST = 9999;
// A stop seen between years comes within a few years' work; a bound far
// below the object's whole time, yet generous for a loaded machine or a
// build with the sanitizers.
constexpr double PROMPTLY = 5.0;

}  // namespace stop

// A stop between objects: what is emitted is the records of whole objects,
// the first ones in input order, exactly as a scan to the end emits them
// (those in flight that were complete are still emitted); the summary counts
// those and says the scan was stopped.
TEST(Scan, StopEmitsWholeObjectsInInputOrder) {
  const std::vector<CatalogueEntry> entries = sample();
  ScanOptions o;
  o.first_year = 2025;
  o.last_year = 2026;
  o.all_methods = true;
  // Each object's lines, from a scan to the end.
  std::vector<std::string> objects;
  const ScanSummary whole = scan(entries, o, [&](const std::vector<ScanRecord>& records) {
    std::string text;
    for (const ScanRecord& r : records) text += format_record(r, RecordFormat::JsonLines);
    objects.push_back(text);
  });
  ASSERT_FALSE(whole.stopped);
  ASSERT_EQ(objects.size(), entries.size());
  for (const int jobs : {1, 3, 8}) {
    for (const int askedBeforeStop : {0, 1, 5, 20}) {
      SCOPED_TRACE(testing::Message() << jobs << " jobs, stopped at question " << askedBeforeStop + 1);
      o.jobs = jobs;
      o.window = 2 * jobs;
      int asked = 0;
      o.should_stop = [&] { return asked++ >= askedBeforeStop; };
      std::vector<std::string> emitted;
      const ScanSummary s = scan(entries, o, [&](const std::vector<ScanRecord>& records) {
        std::string text;
        for (const ScanRecord& r : records) text += format_record(r, RecordFormat::JsonLines);
        emitted.push_back(text);
      });
      EXPECT_TRUE(s.stopped);
      // The hook is asked at least once for each object emitted; once it
      // said stop, no more than the objects in flight are emitted.
      EXPECT_LE(emitted.size(), static_cast<size_t>(askedBeforeStop + o.window));
      if (askedBeforeStop == 0) {
        EXPECT_TRUE(emitted.empty());
      }
      ASSERT_LE(emitted.size(), objects.size());
      for (size_t k = 0; k < emitted.size(); ++k) EXPECT_EQ(emitted[k], objects[k]) << "object " << k;
      EXPECT_EQ(s.objects, static_cast<long>(emitted.size()));
      EXPECT_EQ(s.computed, 2 * s.objects);
    }
  }
  // A hook that never stops: the scan to the end, not stopped.
  o.jobs = 4;
  o.should_stop = [] { return false; };
  long n = 0;
  const ScanSummary s = scan(entries, o, [&](const std::vector<ScanRecord>&) { ++n; });
  EXPECT_FALSE(s.stopped);
  EXPECT_EQ(n, static_cast<long>(entries.size()));
}

// One object over many years: the hook is asked while the calling thread
// waits (or, on one thread, between the years it computes), and the stop
// ends the object between two years; nothing of it is emitted (regression:
// the hook was asked only between objects, and the scan went on to the
// object's end). A hook that throws, and a fault of an earlier object with
// such an object in flight, end the scan as promptly, the exception in the
// caller (regression: the scan joined its threads only once the long object
// was done).
TEST(Scan, StopBetweenTheYearsOfAnObject) {
  const std::vector<CatalogueEntry> entries = stop::oneLongObject();
  // An entry whose orbit is out of range fails at once, before the long one.
  std::vector<CatalogueEntry> badThenLong = entries;
  badThenLong.insert(badThenLong.begin(), entries[0]);
  badThenLong.front().orbit.perihelion_distance = 20.0;
  enum class How { Stop, HookThrows, EarlierObjectFails };
  const struct {
    int jobs;
    How how;
  } cases[] = {
      {1, How::Stop},       {2, How::Stop},       {4, How::Stop}, {1, How::HookThrows},
      {2, How::HookThrows}, {2, How::EarlierObjectFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs, case " << static_cast<int>(c.how));
    ScanOptions o;
    o.first_year = stop::FIRST;
    o.last_year = stop::LAST;
    o.jobs = c.jobs;
    int asked = 0;
    long emitted = 0;
    const auto count = [&](const std::vector<ScanRecord>&) { ++emitted; };
    const auto start = stop::Clock::now();
    switch (c.how) {
      case How::Stop: {
        o.should_stop = [&] { return asked++ >= 3; };
        const ScanSummary s = scan(entries, o, count);
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.objects, 0);
        EXPECT_GE(asked, 4);
        break;
      }
      case How::HookThrows:
        o.should_stop = [&] {
          if (asked++ >= 3) throw std::runtime_error("interrupted");
          return false;
        };
        EXPECT_THROW(scan(entries, o, count), std::runtime_error);
        EXPECT_GE(asked, 4);
        break;
      case How::EarlierObjectFails:
        EXPECT_THROW(scan(badThenLong, o, count), InputError);
        break;
    }
    EXPECT_EQ(emitted, 0);
    EXPECT_LT(stop::secondsSince(start), stop::PROMPTLY);
  }
}

// The filters keep what is at their limit: an arc whose minimum distance is
// --max-dist exactly, a record whose D is --max-d exactly; one double below
// drops it.
TEST(Scan, LimitsKeepWhatIsAtTheLimit) {
  const std::vector<CatalogueEntry> entries = sample();
  ScanOptions o;
  o.first_year = o.last_year = 2026;
  o.jobs = 2;
  // Arcs with an approach and a prediction, from a scan without filters.
  std::vector<std::pair<CatalogueEntry, ScanRecord>> arcs;
  size_t k = 0;
  scan(entries, o, [&](const std::vector<ScanRecord>& records) {
    for (const ScanRecord& r : records) {
      if (r.approach && r.prediction && arcs.size() < 6) arcs.emplace_back(entries[k], r);
    }
    ++k;
  });
  ASSERT_GE(arcs.size(), 3u);
  const auto kept = [&](const CatalogueEntry& e, const ScanRecord& arc, const ScanOptions& filters) {
    bool found = false;
    scan(std::vector<CatalogueEntry>{e}, filters, [&](const std::vector<ScanRecord>& records) {
      for (const ScanRecord& r : records) found = found || r.arc == arc.arc;
    });
    return found;
  };
  for (const auto& [entry, arc] : arcs) {
    SCOPED_TRACE(entry.name + (arc.arc == Arc::PrePerihelion ? " pre" : " post"));
    const double dist = arc.approach->min_distance, d = arc.prediction->d;
    const struct {
      std::optional<double> maxDist, maxD;
      bool kept;
    } cases[] = {
        {dist, {}, true},
        {std::nextafter(dist, 0.0), {}, false},
        {{}, d, true},
        {{}, std::nextafter(d, 0.0), false},
        {dist, d, true},
    };
    for (const auto& c : cases) {
      ScanOptions f = o;
      f.max_dist = c.maxDist;
      f.max_d = c.maxD;
      EXPECT_EQ(kept(entry, arc, f), c.kept) << (c.maxDist ? "max_dist " : "max_d ")
                                             << (c.maxDist ? *c.maxDist : *c.maxD);
    }
  }
}

}  // namespace
}  // namespace shower
