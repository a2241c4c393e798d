// The requests of the JSON API: what a body must hold, what is answered, and
// the 4xx error (as a JSON object) of every request that cannot be taken.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/clones_request.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"

namespace shower::server {

struct HttpRequest;

// A request that cannot be taken: its status (4xx) and its JSON object,
// {"error": message, ...} with, for a value out of its range, the field, its
// name in words, the value and the range.
class RequestError : public std::exception {
 public:
  RequestError(int status, const std::string& message, nlohmann::json details = nlohmann::json::object());
  const char* what() const noexcept override { return message_.c_str(); }
  int status() const { return status_; }
  const nlohmann::json& body() const { return body_; }

 private:
  int status_;
  nlohmann::json body_;
  std::string message_;
};

// A request body as received: the whole text, or the parts of a
// multipart/form-data body.
struct Body {
  struct Part {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
  };
  std::string text;
  std::vector<Part> parts;
  std::size_t size = 0;
};

// GET /api/ranges: every value of the form with its accepted range, as the
// dialogue checks it.
std::string ranges_json();

// POST /api/predict: the JSON object of predict's options, read as the
// command line reads them.
struct PredictRequest {
  ParentOrbit orbit;
  int first_year = 0;
  int last_year = 0;
  // "match": true: each arc's best method matched against the built-in list
  // of showers, with these thresholds ("max_dsh", "max_sep", "max_dlambda",
  // "max_dvg", "matches" as predict's options).
  bool match = false;
  MatchOptions match_options;
  // "site": {"lat", "lon", "height"} (degrees north and east, metres; height
  // optional), "darkness": "nautical" or "astronomical", "night": true for
  // the night's table: predict's --site, --darkness and --night.
  std::optional<Site> site;
  VisibilityOptions visibility;
  // "clones", "seed", "sigma" or "covariance": the clones' summaries in
  // the answer, as predict --clones gives them.
  std::optional<CloneRequest> clones;
};
// A range of years longer than this is refused.
inline constexpr int max_predict_years = 1000;
PredictRequest parse_predict_request(std::string_view body);
// The Earth contexts of the years most recently asked for, shared by the
// requests (each about 2 MB, built in about 12 ms).
class YearContexts {
 public:
  explicit YearContexts(std::size_t capacity);
  std::shared_ptr<const YearContext> get(int year);  // throws InputError for a year out of range
  std::size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    int year;
    std::shared_future<std::shared_ptr<const YearContext>> context;
  };
  const std::size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;
};

// The answer: predict's JSON, byte for byte. Throws RequestError (503) when
// the deadline passes or the server stops (stopping, when given) before the
// last year (with clones: before their end).
std::string predict_response(const PredictRequest& request, YearContexts& contexts,
                             std::chrono::steady_clock::time_point deadline,
                             const std::atomic<bool>* stopping = nullptr);
// The same on a clock of the caller's, asked before each year (with clones:
// before each prediction of the calling thread).
std::string predict_response(const PredictRequest& request, YearContexts& contexts,
                             std::chrono::steady_clock::time_point deadline,
                             const std::function<std::chrono::steady_clock::time_point()>& now,
                             const std::atomic<bool>* stopping = nullptr);

// POST /api/clones: the body of /api/predict with an uncertainty (sigma or
// covariance); the answer {"prediction": predict's JSON of the same options
// (the same bytes, without its last newline), "radiants": [{"year", "pre":
// {"Q": [alpha, delta, alpha, delta, ...], ...}, "post": {...}}, ...]}: for
// each year, arc and method the radiant of every clone kept to which the
// method applies, in the order of the clones [degrees]; the clouds of the
// page's sky chart. Throws RequestError (400) without an uncertainty, (503)
// when the deadline passes or the server stops (stopping) before the end.
std::string clones_response(const PredictRequest& request, std::chrono::steady_clock::time_point deadline,
                            const std::atomic<bool>& stopping);

// POST /api/scan: a catalogue file, as the body itself (the options in the
// query: ?year=2026&to=2030&file=comets.txt&all_methods=1&max_d=0.2&max_dist=0.05;
// a site with lat, lon, height and darkness, as scan's --lat, --lon,
// --height and --darkness)
// or as the part "catalogue" of a multipart form (the options as further
// parts or in the query). Records in JSON Lines, or CSV when the request
// accepts text/csv (or asks format=csv); the last line is the summary.
struct ScanRequest {
  ScanOptions options;
  bool csv = false;
  std::string file;           // the catalogue's name in the problems reported
  std::string_view text;      // the catalogue, within the request's body
  long objects = 0;           // objects the catalogue holds (its lines that are read)
  // JSON Lines with a line {"progress":{"objects":done,"of":objects}} after
  // each piece sent (asked for by the header X-Shower-Progress: 1).
  bool progress = false;
};
ScanRequest parse_scan_request(const HttpRequest& req, const Body& body);
// Reads the catalogue once to count its objects, as it goes: refused (a
// RequestError) when it is of no known format (400), when its objects times
// the years pass max_object_years (413, known as soon as they do), and when
// the deadline passes or the server stops before the count ends (503).
void count_objects(ScanRequest& request, std::chrono::steady_clock::time_point deadline,
                   const std::atomic<bool>& stopping, long long max_object_years);
// Writes the records as they are computed, on jobs threads (0: one per
// core), then the summary: the lines scan writes on standard error (in CSV
// each a record of one quoted field beginning with "# "; in JSON Lines one
// object {"summary": {...}} holding them). Stops early, and says so, at the
// deadline or when the server stops, between objects and between the years
// of the objects in flight; ends without a word when the client goes away.
// write(piece) sends a piece of the answer and returns false when the client
// has gone.
void stream_scan(const ScanRequest& request, const std::function<bool(std::string_view)>& write,
                 std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stopping,
                 int jobs);

}  // namespace shower::server
