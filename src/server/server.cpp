#include "server/server.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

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
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "server/admission.hpp"
#include "server/api.hpp"
#include "server/engine.hpp"
#include "server/guard.hpp"
#include "server/page.hpp"
#include "server/routes.hpp"

namespace shower::server {

namespace {

int cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Every answer of the server is either a page file or JSON/CSV data made
// here: nothing is fetched from elsewhere, nothing may be framed or sniffed.
HeaderList security_headers() {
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

EngineLimits limits_of(const ServeOptions& o) {
  EngineLimits l;
  const auto ms = [](double seconds) { return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)); };
  l.head_timeout = ms(o.head_timeout);
  l.idle_timeout = ms(o.idle_timeout);
  l.max_head = o.max_head;
  l.max_fields = o.max_fields;
  l.max_body = o.max_body;
  l.max_connections = o.max_connections;
  l.time_limit = o.time_limit;
  l.threads = std::min(4, cores());
  l.common_headers = security_headers();
  return l;
}

// The threads of one kind of computation: one for each place running and
// waiting, so that every request admitted to the pool finds its thread at
// once and waits, if it must, in the order of the admission's queue.
//
// The threads are started here rather than by asio's thread_pool, whose
// constructor (Boost 1.74) waits forever for the threads it has started when
// one cannot start (too little address space for its stack): a thread that
// cannot start stops the ones started and is reported to the caller.
class Threads {
 public:
  explicit Threads(int count) : work_(io_.get_executor()) {
    try {
      for (int k = 0; k < count; ++k) threads_.emplace_back([this] { io_.run(); });
    } catch (...) {
      work_.reset();
      io_.stop();
      for (std::thread& t : threads_) t.join();
      throw;
    }
  }
  ~Threads() { join(); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

  template <typename Handler>
  void post(Handler&& handler) {
    boost::asio::post(io_, std::forward<Handler>(handler));
  }
  // Waits for the handlers posted to finish; the threads then end.
  void join() {
    work_.reset();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

struct Pool {
  Pool(int running, int waiting) : places(running + waiting), pool(running + waiting) {}
  const int places;
  std::atomic<int> taken{0};
  Threads pool;
};

}  // namespace

struct Server::Impl {
  explicit Impl(const ServeOptions& o)
      : service(o),
        predicting(o.workers > 0 ? o.workers : cores(), o.queue),
        scanning(o.scans > 0 ? o.scans : 1, o.queue),
        guard{o.host, o.port, o.allow_hosts},
        engine(
            limits_of(o), [this](const HttpRequest& head) { return check(head); },
            [this](std::shared_ptr<Exchange> ex) { dispatch(std::move(ex)); }) {}

  Service service;
  Pool predicting;
  Pool scanning;
  GuardConfig guard;  // its port set when bound
  HttpEngine engine;
  std::atomic<bool> bound{false};

  // On the engine's thread, from the head alone: requests of other sites'
  // pages and for other hosts refused before their bodies are read.
  std::optional<HttpResponse> check(const HttpRequest& head) const;
  // On the engine's thread: the route of a request, run there when it is
  // quick, else on a thread of its kind of computation.
  void dispatch(std::shared_ptr<Exchange> ex);
  static void answer(Exchange& ex, const Route& route, Service& service);
};

std::optional<HttpResponse> Server::Impl::check(const HttpRequest& head) const {
  const auto header = [&](const char* name) -> std::optional<std::string> {
    if (!head.has_header(name)) return std::nullopt;
    return head.header(name);
  };
  const auto refusal =
      guard_request({head.method, head.path, header("Host"), header("Origin"), header("Content-Type")}, guard);
  if (!refusal) return std::nullopt;
  HttpResponse res = error_response(refusal->status, "");
  res.body = refusal->body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return res;
}

void Server::Impl::answer(Exchange& ex, const Route& route, Service& service) {
  HttpResponse res = run_handler(route, ex.request(), service);
  if (!res.stream) return ex.respond(std::move(res));
  if (!ex.begin_stream(res)) return;
  res.stream([&ex](std::string_view piece) { return ex.write(piece); });
  ex.end_stream();
}

void Server::Impl::dispatch(std::shared_ptr<Exchange> ex) {
  HttpRequest& req = ex->request();
  HttpResponse refusal;
  const Route* route = find_route(req, &refusal);
  if (!route) return ex->respond(std::move(refusal));
  if (req.is_multipart()) {
    Body parts;
    if (!parse_multipart(req.header("Content-Type"), req.body.text, parts)) {
      return ex->respond(error_response(400, "the request body could not be read"));
    }
    req.body = std::move(parts);
  }
  if (route->lane == Lane::Inline) return answer(*ex, *route, service);
  Pool& lane = route->lane == Lane::Prediction ? predicting : scanning;
  // Beyond the places running and waiting, refused at once, as the
  // admission itself would.
  if (lane.taken.fetch_add(1) >= lane.places) {
    --lane.taken;
    ++service.refused;
    return ex->respond(busy_response(Admission::Outcome::QueueFull));
  }
  lane.pool.post([this, ex, route, &lane] {
    answer(*ex, *route, service);
    --lane.taken;
  });
}

Server::Server(const ServeOptions& options) : impl_(std::make_unique<Impl>(options)) {}

Server::~Server() {
  stop();
  impl_->predicting.pool.join();
  impl_->scanning.pool.join();
}

int Server::bind() {
  const ServeOptions& o = impl_->service.options;
  try {
    const int port = impl_->engine.bind(o.host, o.port);
    impl_->guard.port = port;
    impl_->bound = true;
    return port;
  } catch (const std::exception&) {
    throw std::runtime_error("cannot listen on " + o.host + " port " + std::to_string(o.port) +
                             " (address in use or not of this machine?)");
  }
}

bool Server::run() {
  // A client that goes away while its answer is written must not end the
  // process: the write fails, and the connection is closed.
  std::signal(SIGPIPE, SIG_IGN);
  if (!impl_->bound) bind();
  if (impl_->service.stopping) return true;
  impl_->engine.run();
  return true;
}

void Server::stop() {
  if (impl_->service.stopping.exchange(true)) return;
  impl_->service.predictions.close();
  impl_->service.scans.close();
  impl_->engine.stop();
}

ServerCounts Server::counts() const {
  ServerCounts c;
  c.peak_predictions = impl_->service.predictions.counts().peak_running;
  c.peak_scans = impl_->service.scans.counts().peak_running;
  c.refused = impl_->service.refused;
  c.open_connections = impl_->engine.open_connections();
  c.refused_connections = impl_->engine.refused_connections();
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

  // Every connection holds a file descriptor: the cap of connections needs
  // as many, and the soft limit of the process (often 1024) is raised to
  // its hard limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // The threads of the computations are started with the server, the I/O
  // threads by run(): either may be refused (too little memory or address
  // space for their stacks), which ends the program with a message.
  std::unique_ptr<Server> started;
  try {
    started = std::make_unique<Server>(options);
  } catch (const std::exception& e) {
    std::cerr << "shower serve: cannot start its threads: " << e.what()
              << " (fewer --workers, --scans and --queue need fewer)\n";
    return 1;
  }
  Server& server = *started;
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
  bool ok = false;
  try {
    ok = server.run();
  } catch (const std::exception& e) {
    std::cerr << "shower serve: cannot start its threads: " << e.what() << "\n";
  }
  if (!ended_by_signal) {
    // run() ended by itself: wake the waiting thread.
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  waiter.join();
  std::cerr << "shower serve: stopped\n";
  return ok ? 0 : 1;
}

}  // namespace shower::server
