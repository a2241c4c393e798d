#include "server/server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "server/admission.hpp"
#include "server/api.hpp"
#include "server/guard.hpp"
#include "server/page.hpp"
#include "shower/version.hpp"

namespace shower::server {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

int cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Every answer of the server is either a page file or JSON/CSV data made
// here: nothing is fetched from elsewhere, nothing may be framed or sniffed.
httplib::Headers security_headers() {
  return {
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data: blob:; style-src 'self'; script-src 'self'; "
       "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; "
       "frame-ancestors 'none'"},
  };
}

const char* reason_of(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such page";
    case 405: return "method not allowed";
    case 408: return "the request took too long to arrive";
    case 413: return "the request body is too large";
    case 414: return "the request line is too long";
    case 415: return "unsupported media type";
    case 431: return "the request headers are too large";
    case 500: return "internal error";
    case 503: return "the server is busy: try again later";
    default: return status < 500 ? "bad request" : "server error";
  }
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, json{{"error", message}});
}

// The paths of the API with the method each one answers.
struct Route {
  std::string_view path;
  std::string_view method;
};
constexpr Route api_routes[] = {
    {"/api/predict", "POST"},
    {"/api/scan", "POST"},
    {"/api/version", "GET"},
    {"/api/ranges", "GET"},
};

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
/api/version and /api/ranges.</p>
<p>To build the page into the program, configure with <code>-DSHOWER_WEB=ON</code> (needs Node.js
and npm):</p>
<pre>cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSHOWER_WEB=ON
cmake --build build -j 8
./build/shower serve</pre>
</body></html>
)";

// Binds the listening socket itself so that the accept queue is long enough
// for bursts of connections (the library's own queue holds five), and
// without SO_REUSEPORT: a second server on a port already served is an
// error rather than a silent share of its connections.
class HttpServer : public httplib::Server {
 public:
  void widen_backlog() {
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
  }
};

}  // namespace

struct Server::Impl {
  explicit Impl(const ServeOptions& o)
      : options(o),
        predictions(o.workers > 0 ? o.workers : cores(), o.queue),
        scans(o.scans > 0 ? o.scans : 1, o.queue),
        guard{o.host, o.port, o.allow_hosts} {}

  ServeOptions options;
  HttpServer http;
  Admission predictions;
  Admission scans;
  YearContexts contexts{16};
  GuardConfig guard;  // its port set when bound
  std::atomic<bool> stopping{false};
  std::atomic<unsigned long long> refused{0};
  std::atomic<bool> bound{false};

  Clock::time_point deadline() const {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(options.time_limit));
  }

  // Takes a place among the computations of its kind, or answers 503.
  Admission::Ticket admit(Admission& gate, Clock::time_point until, httplib::Response& res) {
    Admission::Outcome outcome{};
    Admission::Ticket ticket = gate.enter(until, outcome);
    if (!ticket) {
      ++refused;
      res.set_header("Retry-After", "1");
      const char* why = outcome == Admission::Outcome::Closing ? "the server is shutting down"
                        : outcome == Admission::Outcome::TimedOut
                            ? "the server is busy: the request waited for its time limit"
                            : "the server is busy: too many requests are waiting; try again later";
      send_error(res, 503, why);
    }
    return ticket;
  }

  // Reads the body of a request into text, within the size and time limits.
  // Returns false after answering the request itself.
  bool read_body(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& reader, Clock::time_point until, Body& body);

  void setup();
};

bool Server::Impl::read_body(const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader, Clock::time_point until,
                             Body& body) {
  // A body over the limit is still read to its end (up to the library's own
  // cap, twice the limit and a mebibyte more) and thrown away, so that the
  // client, which may read nothing before it has sent everything, gets the
  // answer 413 rather than a connection cut under it.
  const std::size_t declared =
      req.has_header("Content-Length") ? req.get_header_value<uint64_t>("Content-Length") : 0;
  bool too_large = declared > options.max_body, too_late = false;
  auto take = [&](std::string& into, const char* data, std::size_t length) {
    if (Clock::now() > until) {
      too_late = true;
      return false;
    }
    if (too_large || body.size + length > options.max_body) {
      too_large = true;
      return true;
    }
    body.size += length;
    into.append(data, length);
    return true;
  };
  bool ok;
  if (req.is_multipart_form_data()) {
    ok = reader(
        [&](const httplib::MultipartFormData& part) {
          body.parts.push_back({part.name, part.filename, part.content_type, {}});
          return true;
        },
        [&](const char* data, std::size_t length) {
          return take(body.parts.back().content, data, length);
        });
  } else {
    ok = reader([&](const char* data, std::size_t length) { return take(body.text, data, length); });
  }
  if (too_large || res.status == 413) {
    res.set_header("Connection", "close");
    send_error(res, 413,
               "the request body is larger than the limit of " + std::to_string(options.max_body) +
                   " bytes (serve --max-body)");
    return false;
  }
  if (ok) return true;
  if (too_late) {
    send_error(res, 408, "the request body did not arrive within the time limit");
  } else {
    send_error(res, 400, "the request body could not be read");
  }
  return false;
}

void Server::Impl::setup() {
  http.set_default_headers(security_headers());
  http.set_payload_max_length(options.max_body > (std::size_t{1} << 40) ? options.max_body
                                                                         : 2 * options.max_body + (1 << 20));
  http.set_keep_alive_max_count(1000);
  // An idle connection is closed after two seconds, so that stopping the
  // server never waits long for a browser's spare connections.
  http.set_keep_alive_timeout(2);
  http.set_read_timeout(10);
  http.set_write_timeout(10);
  http.set_tcp_nodelay(true);
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // The threads that serve connections: enough for every computation running
  // and waiting, and some more for the page's files and the version.
  const int threads = (options.workers > 0 ? options.workers : cores()) +
                      (options.scans > 0 ? options.scans : 1) + 2 * options.queue + 8;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };

  http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                 httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 404) {
      for (const Route& route : api_routes) {
        if (route.path == req.path) {
          res.status = 405;
          res.set_header("Allow", std::string(route.method));
          send_error(res, 405, req.method + " is not answered at " + req.path + ": use " +
                                   std::string(route.method));
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      send_error(res, 404, "no such page: " + req.path);
      return httplib::Server::HandlerResponse::Handled;
    }
    // A request the library could not even read: the connection is not to
    // be trusted with another one.
    res.set_header("Connection", "close");
    send_error(res, res.status, reason_of(res.status));
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "internal error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = std::string("internal error: ") + e.what();
    } catch (...) {
    }
    send_error(res, 500, what);
  });

  // A scan's records are written as they come; a compressor would hold them
  // back until its buffer fills, so the scan's answer is never compressed.
  http.set_pre_routing_handler([this](const httplib::Request& req,
                                      httplib::Response& res) -> httplib::Server::HandlerResponse {
    // Requests of other sites' pages and for other hosts, refused before
    // their bodies are read (so the connection is not kept).
    const auto header = [&](const char* name) -> std::optional<std::string> {
      if (!req.has_header(name)) return std::nullopt;
      return req.get_header_value(name);
    };
    if (auto refusal = guard_request({req.method, req.path, header("Host"), header("Origin"),
                                      header("Content-Type")}, guard)) {
      res.set_header("Connection", "close");
      send_json(res, refusal->status, refusal->body);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path == "/api/scan") const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.Get("/api/version", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, json{{"name", "shower"}, {"version", SHOWER_VERSION}, {"page", Server::has_page()}});
  });
  http.Get("/api/ranges", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(ranges_json(), "application/json");
  });

  http.Post("/api/predict", [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
    const Clock::time_point until = deadline();
    Body body;
    if (!read_body(req, res, reader, until, body)) return;
    try {
      PredictRequest request = parse_predict_request(body.text);
      Admission::Ticket ticket = admit(predictions, until, res);
      if (!ticket) return;
      const Clock::time_point begin = Clock::now();
      std::string answer = predict_response(request, contexts, until);
      // The time of the computation itself, for a client that measures
      // the server's own share of an answer's time [ms].
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
      res.status = 200;
      res.set_header("Server-Timing", "compute;dur=" + std::to_string(ms));
      res.set_content(answer, "application/json");
    } catch (const RequestError& e) {
      send_json(res, e.status(), e.body());
    }
  });

  http.Post("/api/scan", [this](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
    const Clock::time_point until = deadline();
    auto body = std::make_shared<Body>();
    if (!read_body(req, res, reader, until, *body)) return;
    try {
      auto request = std::make_shared<ScanRequest>(parse_scan_request(req, *body));
      request->progress = req.get_header_value("X-Shower-Progress") == "1";
      auto ticket = std::make_shared<Admission::Ticket>(admit(scans, until, res));
      if (!*ticket) return;
      count_objects(*request, until, stopping, options.max_object_years);
      res.status = 200;
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Shower-Objects", std::to_string(request->objects));
      res.set_header("X-Shower-Years", std::to_string(request->options.last_year -
                                                       request->options.first_year + 1));
      res.set_chunked_content_provider(
          request->csv ? "text/csv; charset=utf-8" : "application/x-ndjson",
          [this, body, request, ticket, until](std::size_t, httplib::DataSink& sink) {
            stream_scan(*request, sink, until, stopping, options.jobs);
            ticket->release();
            sink.done();
            return true;
          });
    } catch (const RequestError& e) {
      send_json(res, e.status(), e.body());
    }
  });

  // The page's files, and nothing else: no path reaches the file system.
  http.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    for (const Route& route : api_routes) {
      if (route.path == req.path) {
        res.set_header("Allow", std::string(route.method));
        send_error(res, 405, "GET is not answered at " + req.path + ": use " + std::string(route.method));
        return;
      }
    }
    if (const PageFile* file = find_page_file(req.path)) {
      res.status = 200;
      res.set_header("Cache-Control", "no-cache");
      res.set_content(file->content.data(), file->content.size(), std::string(file->content_type));
      return;
    }
    if (!Server::has_page() && (req.path == "/" || req.path == "/index.html")) {
      res.status = 200;
      res.set_content(no_page_html.data(), no_page_html.size(), "text/html; charset=utf-8");
      return;
    }
    send_error(res, 404, "no such page: " + req.path);
  });
}

Server::Server(const ServeOptions& options) : impl_(std::make_unique<Impl>(options)) {
  impl_->setup();
}

Server::~Server() { stop(); }

int Server::bind() {
  const ServeOptions& o = impl_->options;
  int port = o.port;
  if (port == 0) {
    port = impl_->http.bind_to_any_port(o.host);
    if (port < 0) port = 0;
  } else if (!impl_->http.bind_to_port(o.host, port)) {
    port = 0;
  }
  if (port == 0) {
    throw std::runtime_error("cannot listen on " + o.host + " port " + std::to_string(o.port) +
                             " (address in use or not of this machine?)");
  }
  impl_->http.widen_backlog();
  impl_->guard.port = port;
  impl_->bound = true;
  return port;
}

bool Server::run() {
  // A client that goes away while its answer is written must not end the
  // process: the write fails, and the connection is closed.
  std::signal(SIGPIPE, SIG_IGN);
  if (!impl_->bound) bind();
  if (impl_->stopping) return true;
  bool ok = impl_->http.listen_after_bind();
  return ok || impl_->stopping;
}

void Server::stop() {
  if (impl_->stopping.exchange(true)) return;
  impl_->predictions.close();
  impl_->scans.close();
  impl_->http.stop();
}

ServerCounts Server::counts() const {
  ServerCounts c;
  c.peak_predictions = impl_->predictions.counts().peak_running;
  c.peak_scans = impl_->scans.counts().peak_running;
  c.refused = impl_->refused;
  return c;
}

bool Server::has_page() { return page_file_count > 0; }

namespace {

std::string url_of(const std::string& host, int port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

int serve(const ServeOptions& options) {
  // SIGINT and SIGTERM are taken by one thread that waits for them; every
  // other thread, started after this, has them blocked.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  Server server(options);
  int port = 0;
  try {
    port = server.bind();
  } catch (const std::exception& e) {
    std::cerr << "shower serve: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "shower serve: serving " << url_of(options.host, port) << " (Ctrl-C ends)\n";
  if (!Server::has_page()) {
    std::cerr << "shower serve: this program was built without the web page, only the API is "
                 "served; configure with -DSHOWER_WEB=ON (needs Node.js and npm) to build it in\n";
  }
  if (serve_reachable_elsewhere(options.host)) {
    std::cerr << "shower serve: note: listening on " << options.host
              << ", reachable from other machines\n";
  }

  std::atomic<bool> ended_by_signal{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&ending, &signal);
    if (signal != 0) {
      ended_by_signal = true;
      std::cerr << "shower serve: " << (signal == SIGINT ? "interrupted" : "terminated")
                << ", stopping\n";
    }
    server.stop();
  });
  const bool ok = server.run();
  if (!ended_by_signal) {
    // run() ended by itself: wake the waiting thread.
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  waiter.join();
  std::cerr << "shower serve: stopped\n";
  return ok ? 0 : 1;
}

}  // namespace shower::server
