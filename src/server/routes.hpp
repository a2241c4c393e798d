// The routes of `shower serve`, each a handler of its own: a function from a
// request (read whole by the engine) to its answer, free of the engine that
// carries the bytes.
//   POST /api/predict  predict's JSON            (computed: waits for a place among the
//   predictions) POST /api/clones  the same with the clones' radiants (as /api/predict) POST /api/scan     scan's records, streamed  (computed: waits for a place among
//   the scans) GET  /api/version  the program's version GET  /api/ranges   the accepted range of
//   every value of the form GET  /...          the page's files, built into the program
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "server/admission.hpp"
#include "server/api.hpp"
#include "server/http_message.hpp"
#include "server/server.hpp"

namespace shower::server {

// What the computing routes share: the options, the places of the
// computations, the Earth contexts of recent years and the stop.
struct Service {
  explicit Service(const ServeOptions& o);
  ServeOptions options;
  Admission predictions;
  Admission scans;
  YearContexts contexts{16};
  std::atomic<bool> stopping{false};
  std::atomic<unsigned long long> refused{0};  // requests answered 503
};

// Where a route's handler runs: on the engine's own thread (answers that
// take microseconds), or on a thread of the predictions or of the scans.
enum class Lane { Inline, Prediction, Scan };

using Handler = HttpResponse (*)(const HttpRequest&, Service&);

struct Route {
  std::string_view path;  // "" for the page's files: every other path
  std::string_view method;
  Lane lane;
  Handler handler;
};

HttpResponse handle_predict(const HttpRequest& req, Service& service);
HttpResponse handle_clones(const HttpRequest& req, Service& service);  // POST /api/clones
HttpResponse handle_scan(const HttpRequest& req, Service& service);
// The objects of a name (?name=): GET /api/comets in the comet list built
// into the program, POST /api/objects in the catalogue of the body.
HttpResponse handle_comets(const HttpRequest& req, Service& service);
HttpResponse handle_objects(const HttpRequest& req, Service& service);
HttpResponse handle_version(const HttpRequest& req, Service& service);
HttpResponse handle_ranges(const HttpRequest& req, Service& service);
HttpResponse handle_page(const HttpRequest& req, Service& service);

// The route of a request; nullptr with *refusal set (404, or 405 with its
// Allow) when no route takes it.
const Route* find_route(const HttpRequest& req, HttpResponse* refusal);

// An answer {"error": message} with its status.
HttpResponse error_response(int status, const std::string& message);
// The answer 503 with Retry-After for a computation refused a place.
HttpResponse busy_response(Admission::Outcome outcome);
// Runs a route's handler: a RequestError becomes its JSON answer, any other
// exception a 500.
HttpResponse run_handler(const Route& route, const HttpRequest& req, Service& service);

}  // namespace shower::server
