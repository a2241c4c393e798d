// `shower serve`: an HTTP server in the program itself that serves the web
// page (built into the program) and a JSON API over the same computations as
// the command line:
//   POST /api/predict  a JSON object of predict's options -> predict's JSON
//   POST /api/scan     a catalogue file -> the records of scan, streamed
//   GET  /api/version  the program's version
//   GET  /api/ranges   the accepted range of every value of the form
// Safe by default: it listens on the loopback address, limits the size of
// request bodies, runs a bounded number of computations at once with a
// bounded queue behind them (503 beyond), gives every request a time limit,
// and answers every malformed request with a 4xx status and a JSON error.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace shower::server {

struct ServeOptions {
  std::string host = "127.0.0.1";  // the loopback address unless asked otherwise
  int port = 8080;                 // 0: any free port
  std::size_t max_body = std::size_t{32} << 20;  // largest request body [bytes]
  int workers = 0;      // predictions computed at once; 0: one per core
  int scans = 1;        // catalogue scans at once
  int queue = 64;       // requests of each kind that may wait for their turn
  int jobs = 0;         // threads of one scan; 0: one per core
  double time_limit = 300.0;  // the longest a request may take, waiting included [s]
  // What one connection may hold.
  double head_timeout = 10.0;   // the whole request head must arrive within this [s]
  double idle_timeout = 5.0;    // a kept-alive connection waits this long for its next request [s]
  std::size_t max_head = 16384;         // request line and header fields [bytes]
  std::size_t max_fields = 100;         // header fields of one request
  std::size_t max_connections = 1000;   // open at once; one more is answered 503 and closed
  // Further names the server answers as its own in Host and Origin (NAME
  // or NAME:PORT), besides its address and the loopback names.
  std::vector<std::string> allow_hosts;
  // The most objects times years of one scan request; more is refused
  // (413). The default takes the comet list (some 3,800 objects) for 26
  // years: one to three minutes of one core, as the years are near or far.
  long long max_object_years = 100000;
};

// The server's counters, for the tests and the log.
struct ServerCounts {
  int peak_predictions = 0;  // the most predictions that ever ran at once
  int peak_scans = 0;        // the most scans that ever ran at once
  unsigned long long refused = 0;  // requests answered 503
  std::size_t open_connections = 0;             // connections open now
  unsigned long long refused_connections = 0;   // connections refused beyond the cap
};

class Server {
 public:
  explicit Server(const ServeOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the listening socket; returns the port (the chosen one for port
  // 0). Throws std::runtime_error when the address cannot be bound.
  int bind();
  // Serves until stop(); returns false when the server failed.
  bool run();
  // Ends run(): stops accepting, cuts scans short (their last line says
  // so), ends idle connections and waits for the requests in progress.
  // Safe to call from any thread, also before run() has begun.
  void stop();

  ServerCounts counts() const;
  // True when the page is built into the program.
  static bool has_page();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs the server until SIGINT or SIGTERM; writes the address it serves on
// standard error. Returns the exit status of the program.
int serve(const ServeOptions& options);

}  // namespace shower::server
