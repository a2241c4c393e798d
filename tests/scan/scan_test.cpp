// The parallel scan: its output the same for any number of threads and the
// same as predicting object by object without a shared Earth context, in
// input order; at most the window of objects in flight; faults of emit or of
// an entry reaching the caller; the summary's counts.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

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

// The objects read but not yet emitted never exceed the window, however
// long the catalogue: memory does not grow with it.
TEST(Scan, BoundedWindow) {
  const std::vector<CatalogueEntry> entries = sample();
  for (const int window : {1, 5, 16}) {
    SCOPED_TRACE(window);
    ScanOptions o;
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
}

}  // namespace
}  // namespace shower
