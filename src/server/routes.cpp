#include "server/routes.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/page.hpp"
#include "shower/version.hpp"

namespace shower::server {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

int cores() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

HttpResponse json_response(int status, const json& body) {
  HttpResponse res;
  res.status = status;
  res.content_type = "application/json";
  res.body = body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  return res;
}

const PageFile* find_page_file(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (std::size_t k = 0; k < page_file_count; ++k) {
    if (page_files[k].path == path) return &page_files[k];
  }
  return nullptr;
}

// The page shown when the program was built without it.
constexpr std::string_view no_page_html = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>shower</title></head>
<body><h1>shower</h1>
<p>This program was built without its web page; the API answers at /api/predict, /api/scan,
/api/comets?name=, /api/objects?name=, /api/version and /api/ranges.</p>
<p>To build the page into the program, configure with <code>-DSHOWER_WEB=ON</code> (needs Node.js
and npm):</p>
<pre>cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSHOWER_WEB=ON
cmake --build build -j 8
./build/shower serve</pre>
</body></html>
)";

constexpr Route routes[] = {
    {"/api/predict", "POST", Lane::Prediction, handle_predict},
    {"/api/clones", "POST", Lane::Prediction, handle_clones},
    {"/api/scan", "POST", Lane::Scan, handle_scan},
    {"/api/objects", "POST", Lane::Scan, handle_objects},
    {"/api/comets", "GET", Lane::Inline, handle_comets},
    {"/api/version", "GET", Lane::Inline, handle_version},
    {"/api/ranges", "GET", Lane::Inline, handle_ranges},
};
constexpr Route page_route = {"", "GET", Lane::Inline, handle_page};

// Takes a place among the computations of its kind, or throws the answer 503.
struct Busy {
  Admission::Outcome outcome;
};
Admission::Ticket admit(Admission& gate, Clock::time_point until, Service& service) {
  Admission::Outcome outcome{};
  Admission::Ticket ticket = gate.enter(until, outcome);
  if (!ticket) {
    ++service.refused;
    throw Busy{outcome};
  }
  return ticket;
}

}  // namespace

Service::Service(const ServeOptions& o)
    : options(o),
      predictions(o.workers > 0 ? o.workers : cores(), o.queue),
      scans(o.scans > 0 ? o.scans : 1, o.queue) {}

HttpResponse error_response(int status, const std::string& message) {
  return json_response(status, json{{"error", message}});
}

HttpResponse busy_response(Admission::Outcome outcome) {
  const char* why = outcome == Admission::Outcome::Closing ? "the server is shutting down"
                    : outcome == Admission::Outcome::TimedOut
                        ? "the server is busy: the request waited for its time limit"
                        : "the server is busy: too many requests are waiting; try again later";
  HttpResponse res = error_response(503, why);
  res.set_header("Retry-After", "1");
  return res;
}

HttpResponse handle_version(const HttpRequest&, Service&) {
  return json_response(
      200, json{{"name", "shower"}, {"version", SHOWER_VERSION}, {"page", Server::has_page()}});
}

HttpResponse handle_ranges(const HttpRequest&, Service&) {
  HttpResponse res;
  res.content_type = "application/json";
  res.body = ranges_json();
  return res;
}

// The page's files, and nothing else: no path reaches the file system.
HttpResponse handle_page(const HttpRequest& req, Service&) {
  HttpResponse res;
  if (const PageFile* file = find_page_file(req.path)) {
    res.set_header("Cache-Control", "no-cache");
    res.content_type = std::string(file->content_type);
    res.body = std::string(file->content);
    return res;
  }
  if (!Server::has_page() && (req.path == "/" || req.path == "/index.html")) {
    res.content_type = "text/html; charset=utf-8";
    res.body = std::string(no_page_html);
    return res;
  }
  return error_response(404, "no such page: " + req.path);
}

namespace {

// The body of /api/predict or /api/clones, its clones counted against the
// server's cap of object-years (413 beyond it), before the request waits for
// a place.
PredictRequest read_predict_request(const HttpRequest& req, const Service& service) {
  PredictRequest request = parse_predict_request(req.body.text);
  if (request.clones) {
    check_clone_work(request.clones->clones, request.last_year - request.first_year + 1,
                     service.options.max_object_years);
  }
  return request;
}

}  // namespace

HttpResponse handle_predict(const HttpRequest& req, Service& service) {
  const PredictRequest request = read_predict_request(req, service);
  Admission::Ticket ticket = admit(service.predictions, req.deadline, service);
  const Clock::time_point begin = Clock::now();
  HttpResponse res;
  res.body = predict_response(request, service.contexts, req.deadline, &service.stopping);
  // The time of the computation itself, for a client that measures the
  // server's own share of an answer's time [ms].
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  res.set_header("Server-Timing", "compute;dur=" + std::to_string(ms));
  res.content_type = "application/json";
  return res;
}

HttpResponse handle_clones(const HttpRequest& req, Service& service) {
  const PredictRequest request = read_predict_request(req, service);
  Admission::Ticket ticket = admit(service.predictions, req.deadline, service);
  HttpResponse res;
  res.body = clones_response(request, req.deadline, service.stopping);
  res.content_type = "application/json";
  return res;
}

HttpResponse handle_scan(const HttpRequest& req, Service& service) {
  auto request = std::make_shared<ScanRequest>(parse_scan_request(req, req.body));
  request->progress = req.header("X-Shower-Progress") == "1";
  auto ticket = std::make_shared<Admission::Ticket>(admit(service.scans, req.deadline, service));
  count_objects(*request, req.deadline, service.stopping, service.options.max_object_years);
  HttpResponse res;
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Shower-Objects", std::to_string(request->objects));
  res.set_header("X-Shower-Years",
                 std::to_string(request->options.last_year - request->options.first_year + 1));
  res.content_type = request->csv ? "text/csv; charset=utf-8" : "application/x-ndjson";
  // The records are written as they are computed; the place among the
  // scans is given back when the last of them is sent.
  const Clock::time_point until = req.deadline;
  Service* s = &service;
  res.stream = [s, request, ticket, until](const std::function<bool(std::string_view)>& write) {
    stream_scan(*request, write, until, s->stopping, s->options.jobs);
    ticket->release();
  };
  return res;
}

const Route* find_route(const HttpRequest& req, HttpResponse* refusal) {
  // HEAD is GET without the body.
  const std::string_view method =
      req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
  for (const Route& route : routes) {
    if (route.path != req.path) continue;
    if (route.method == method) return &route;
    *refusal = error_response(
        405, req.method + " is not answered at " + req.path + ": use " + std::string(route.method));
    refusal->set_header("Allow", std::string(route.method));
    return nullptr;
  }
  if (method == "GET") return &page_route;
  if (find_page_file(req.path) || req.path == "/" || req.path == "/index.html") {
    *refusal = error_response(405, req.method + " is not answered at " + req.path + ": use GET");
    refusal->set_header("Allow", "GET, HEAD");
    return nullptr;
  }
  *refusal = error_response(404, "no such page: " + req.path);
  return nullptr;
}

HttpResponse run_handler(const Route& route, const HttpRequest& req, Service& service) {
  try {
    return route.handler(req, service);
  } catch (const RequestError& e) {
    return json_response(e.status(), e.body());
  } catch (const Busy& b) {
    return busy_response(b.outcome);
  } catch (const std::exception& e) {
    return error_response(500, std::string("internal error: ") + e.what());
  } catch (...) {
    return error_response(500, "internal error");
  }
}

}  // namespace shower::server
