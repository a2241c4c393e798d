// Scans of whole catalogues: every object for every year of a range, on all
// cores, written as records of fixed fields in the order of the input.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shower/catalogue.hpp"
#include "shower/predict.hpp"
#include "shower/showers.hpp"
#include "shower/sky.hpp"

namespace shower {

// How a record came out.
enum class RecordStatus {
  Ok,             // the method (the arc's best one, or with all_methods its own) gave a prediction
  NoMethod,       // no method applies to the arc: the record gives only the arc's approach
  NotApplicable,  // with all_methods: the method does not apply to the arc
  Stopped,        // with all_methods: the method's consistency check failed (see message)
};

// One record of a scan: one object, year and arc (and, with all_methods, one
// method). The fields of the CSV and JSON Lines output, in their order:
// name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,
// q,e,peri,node,incl,min_dist,dist,dt,status,epoch_jd,max_utc, and with a
// site radiant_alt,radiant_az,sun_alt,moon_alt,moon_illum,moon_sep,
// dark_start_utc,dark_end_utc,best_utc,best_alt
// (their types, units and absent values: docs/schema/record.schema.json).
struct ScanRecord {
  std::string name;
  int year = 0;
  Arc arc = Arc::PrePerihelion;
  std::optional<Method> method;  // the best method (or, with all_methods, the method); empty: none applies
  // The method's prediction; empty when the arc has none.
  std::optional<ShowerPrediction> prediction;
  // The arc's approach (empty when none is recorded).
  std::optional<ArcApproach> approach;
  RecordStatus status = RecordStatus::Ok;
  // The consistency message when the status is Stopped (as the dialogue
  // shows it), otherwise empty.
  std::string message;
  // The epoch of the parent's elements [Julian date, TT]; empty when its
  // source gives none.
  std::optional<double> epoch_jd;
  // True when the scan has a site: the record carries the site's fields
  // (empty where the record has no maximum).
  bool with_site = false;
  // What the site sees of the maximum, when there is a site and a prediction.
  std::optional<Visibility> visibility;
  // With ScanOptions::showers: the record has the match fields
  // (iau_no,iau_code,iau_name,iau_status,match_dsh,match_sep, after all the
  // others), and match is the best solution of the list its prediction
  // matches (empty: none, or no prediction).
  bool match_fields = false;
  std::optional<ShowerMatch> match;
  // With clones (ScanOptions::clones), the spread of the record's method
  // among the object's clones; each value empty when the object has no
  // uncertainty or the method applies to too few clones.
  struct CloneFields {
    std::optional<double> alpha_sd, delta_sd;  // half the 1-sigma intervals [degrees]
    std::optional<double> radiant_r1;          // the angle holding 68.27 % of the radiants [degrees]
    std::optional<double> max_sd_days;         // half the 1-sigma interval of the time of maximum [days]
    std::optional<double> applies_share;       // of the clones kept, those for which the method applies
    std::optional<double> within_001_share;    // those whose arc passes within 0.01 AU of the Earth's orbit
  };
  std::optional<CloneFields> clones;
};

// The status field as the records write it: "ok", "no-method",
// "not-applicable" or "stopped: " followed by the message.
std::string status_text(const ScanRecord& record);

// The most threads a scan runs. Each thread holds its own workspace and a
// stack (8 MiB of address space by default on Linux) and the window of
// objects grows with the threads, while beyond the machine's cores more
// threads only wait for them: 1024 is far more than the cores of common
// machines and keeps the threads' stacks within 8 GiB of address space. The
// command line refuses a larger --jobs; scan() runs at most this many.
inline constexpr int max_scan_jobs = 1024;

struct ScanOptions {
  // The years of investigation, first to last: both must be set (scan()
  // refuses no_year, the default, so that no calendar year is assumed).
  static constexpr int no_year = std::numeric_limits<int>::min();
  int first_year = no_year;
  int last_year = no_year;
  int jobs = 0;               // threads; 0: all cores; more than max_scan_jobs: max_scan_jobs
  bool all_methods = false;   // one record for every method of every arc
  std::optional<double> max_d;     // keep records whose D is at most this
  std::optional<double> max_dist;  // keep arcs whose minimum distance is at most this [AU]
  // Objects in flight at most (read but not yet emitted). The objects in
  // flight are computed year by year, sharing each year's Earth: 0 chooses
  // as many as keep the records held within 49,152 object-years (8,192 with
  // all_methods), and at most 512 over a range of up to 16 years.
  int window = 0;
  // An observer's site: each record with a maximum gets what the site sees
  // of it (darkness and the night's table as asked).
  std::optional<Site> site;
  VisibilityOptions visibility;
  // Asked by the calling thread between objects, and at least every 100 ms
  // while it waits for the threads (on one thread, where the calling thread
  // computes, between the years of an object): true stops the scan. The
  // threads then stop between the years of the objects they hold, and the
  // scan emits only the objects it computed whole, in input order, up to the
  // first it did not; ScanSummary::stopped says so. It may throw: the scan
  // then stops the same way and the exception reaches the caller.
  std::function<bool()> should_stop;
  // When set, every record's prediction is matched against this list of
  // shower solutions (with these thresholds; count is not read: the record
  // holds the best match) and the records get the match fields.
  std::shared_ptr<const ShowerList> showers;
  MatchOptions match;
  // With showers: keep only the records whose prediction matches no
  // solution, the candidates for new showers (a record without a prediction
  // is no candidate and is left out too).
  bool only_unknown = false;
  // Clones of every object with uncertainties (CatalogueEntry::uncertainty)
  // for each year; 0: none. Their summary's fields come after the record's
  // others (csv_header).
  long clones = 0;
  std::uint64_t clone_seed = 20260812;  // default_clone_seed (shower/clones.hpp)
};

// The records of one prediction, in the order arc (pre, post) then method.
std::vector<ScanRecord> scan_records(const std::string& name, const Prediction& prediction,
                                     const ScanOptions& options);
// The same with the clones' fields of the prediction's clones (with
// options.clones; null: the object has none, its fields are empty).
struct CloneSummary;
std::vector<ScanRecord> scan_records(const std::string& name, const Prediction& prediction,
                                     const ScanOptions& options, const CloneSummary* clones);

enum class RecordFormat { Csv, JsonLines };
// The CSV header line (with its newline): the fields every record has.
std::string csv_header();
// The same for the records of these options: the site's fields with a site,
// the match fields with showers, then with clones the clones' fields
// (alpha_sd,delta_sd,radiant_r1,max_sd_days,applies_share,within_001_share).
std::string csv_header(const ScanOptions& options);
// One record as a line of CSV or JSON Lines (with its newline). Numbers in the
// shortest form that reads back to the same double; empty (CSV) or null
// (JSON) where a value is absent or not a finite number. A CSV text field is
// quoted when it holds a comma, a quote, a CR or LF, or a space at either end.
std::string format_record(const ScanRecord& record, RecordFormat format);

// The calendar date of a time of maximum as the records write it,
// YYYY-MM-DD.dd (the day with its fraction rounded to two decimals; a year
// before year 1 with its sign, -0044-03-15.50).
std::string format_max_date(const CalendarDate& date);
// The calendar date of a perihelion passage as the JSON of a prediction
// writes it, YYYY-MM-DD.ddddd (the day rounded to five decimals).
std::string format_perihelion_date(const CalendarDate& date);

struct ScanSummary {
  long objects = 0;          // objects read (entries of the catalogue) and computed
  long computed = 0;         // object-years computed
  long stopped_methods = 0;  // methods stopped by a failed consistency test (per object and year)
  // Objects computed with a year of the range far from their elements' epoch
  // (far_from_epoch, shower/epoch.hpp).
  long far_from_epoch = 0;
  bool stopped = false;      // should_stop stopped the scan: the counts are of the objects emitted
};

// The report of a catalogue line that was not taken: "FILE:LINE: cannot be
// read: REASON" or "FILE:LINE: skipped: REASON" (outside the ranges), the
// file's name with its control characters written as \xNN.
std::string scan_problem_line(const CatalogueProblem& problem);
// The closing line of a scan (without a newline): the objects read, computed
// and skipped (unreadable and outside the ranges, as the readers counted
// them: CatalogueReader::unreadable() and out_of_range()), the files that are
// no catalogue of a known format (the readers whose not_a_catalogue() is
// true; each one's problem is among the unreadable but stands for no object),
// the methods stopped by a failed consistency check and, when there are any,
// the objects far from their elements' epoch.
std::string scan_closing_line(const ScanSummary& summary, int first_year, int last_year,
                              std::int64_t unreadable, std::int64_t outside, std::int64_t not_catalogues = 0);

// Scans the entries for every year first_year..last_year. For each object
// (in input order) and each year, emit receives its records in order; calls
// of emit come from one thread at a time, in input order, as soon as the
// results are in (a bounded window of work in flight). progress, when given,
// is called now and then with the objects done and the total.
// Throws InputError for a year out of range or an entry whose orbit is,
// std::invalid_argument for years not set or in the wrong order; a thread
// that cannot start or memory that cannot be had (std::system_error,
// std::bad_alloc) ends the scan, its threads joined, with the exception. The
// exceptions of emit, progress, next and should_stop reach the caller too.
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
