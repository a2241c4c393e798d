// Scans of whole catalogues: every object for every year of a range, on all
// cores, written as records of fixed fields in the order of the input.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shower/catalogue.hpp"
#include "shower/predict.hpp"

namespace shower {

// One record of a scan: one object, year and arc (and, with all_methods, one
// method). The fields of the CSV and JSON Lines output, in their order:
// name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,
// q,e,peri,node,incl,min_dist,dist,dt,status
struct ScanRecord {
  std::string name;
  int year = 0;
  Arc arc = Arc::PrePerihelion;
  std::optional<Method> method;  // the best method (or, with all_methods, the method); empty: none applies
  // The method's prediction; empty when the arc has none.
  std::optional<ShowerPrediction> prediction;
  // The arc's approach (empty when none is recorded).
  std::optional<ArcApproach> approach;
  // "ok", "no-method", "not-applicable" or "stopped: <message>".
  std::string status;
};

struct ScanOptions {
  int first_year = 2026;
  int last_year = 2026;
  int jobs = 0;               // threads; 0: all cores
  bool all_methods = false;   // one record for every method of every arc
  std::optional<double> max_d;     // keep records whose D is at most this
  std::optional<double> max_dist;  // keep arcs whose minimum distance is at most this [AU]
  // Objects in flight at most (read but not yet emitted); 0: eight per thread.
  int window = 0;
};

// The records of one prediction, in the order arc (pre, post) then method.
std::vector<ScanRecord> scan_records(const std::string& name, const Prediction& prediction,
                                     const ScanOptions& options);

enum class RecordFormat { Csv, JsonLines };
// The CSV header line (with its newline).
std::string csv_header();
// One record as a line of CSV or JSON Lines (with its newline). Numbers in the
// shortest form that reads back to the same double; empty (CSV) or null
// (JSON) where a value is absent or not a finite number in JSON.
std::string format_record(const ScanRecord& record, RecordFormat format);

// The calendar date of a time of maximum as the records write it,
// YYYY-MM-DD.dd (the day with its fraction rounded to two decimals; a year
// before year 1 with its sign, -0044-03-15.50).
std::string format_max_date(const CalendarDate& date);
// A calendar date as YYYY-MM-DD.ddd with the day rounded by roundDay to the
// given decimals (the year with a sign before year 1); a day that rounds up
// past the end of its month is written as the first day of the next month.
std::string format_date(const CalendarDate& date, int decimals,
                        const std::function<std::string(double, int)>& roundDay);

struct ScanSummary {
  long objects = 0;          // objects read (entries of the catalogue) and computed
  long computed = 0;         // object-years computed
  long stopped_methods = 0;  // methods stopped by a failed consistency test (per object and year)
};

// The report of a catalogue line that was not taken: "FILE:LINE: cannot be
// read: REASON" or "FILE:LINE: skipped: REASON" (outside the ranges), the
// file's name with its control characters written as \xNN.
std::string scan_problem_line(const CatalogueProblem& problem);
// The closing line of a scan (without a newline): the objects read, computed
// and skipped (unreadable and outside the ranges, as the readers counted
// them: CatalogueReader::unreadable() and out_of_range()), the files that are
// no catalogue of a known format (the readers whose not_a_catalogue() is
// true; each one's problem is among the unreadable but stands for no object)
// and the methods stopped by a failed consistency check.
std::string scan_closing_line(const ScanSummary& summary, int first_year, int last_year,
                              std::int64_t unreadable, std::int64_t outside, std::int64_t not_catalogues = 0);

// Scans the entries for every year first_year..last_year. For each object
// (in input order) and each year, emit receives its records in order; calls
// of emit come from one thread at a time, in input order, as soon as the
// results are in (a bounded window of work in flight). progress, when given,
// is called now and then with the objects done and the total.
// Throws InputError for a year out of range or an entry whose orbit is.
ScanSummary scan(const std::vector<CatalogueEntry>& entries, const ScanOptions& options,
                 const std::function<void(const std::vector<ScanRecord>&)>& emit,
                 const std::function<void(long done, long total)>& progress = {});

// The same for objects read one at a time: next fills in the next entry and
// returns false at the end; it is called from the calling thread only, and
// never more than the window ahead of emit, so that the memory held does not
// grow with the catalogue. total: the number of objects when known
// beforehand (for progress), otherwise 0.
ScanSummary scan(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                 const std::function<void(const std::vector<ScanRecord>&)>& emit,
                 const std::function<void(long done, long total)>& progress = {},
                 long total = 0);

// The same with the records written as lines of CSV or JSON Lines (as
// format_record writes them) by the scan's threads: write receives the lines
// of each object, all its years, in input order (an empty text when the
// filters keep none).
ScanSummary scan_lines(const std::function<bool(CatalogueEntry&)>& next, const ScanOptions& options,
                       RecordFormat format, const std::function<void(const std::string&)>& write,
                       const std::function<void(long done, long total)>& progress = {}, long total = 0);

}  // namespace shower
