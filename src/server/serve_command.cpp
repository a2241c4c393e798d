// The subcommand serve of a program built with the web server.
#include <thread>

#include "cli/commands.hpp"
#include "server/server.hpp"

namespace shower::cli {

void addServeCommand(CLI::App& app, std::function<int()>& run) {
  auto options = std::make_shared<server::ServeOptions>();
  CLI::App* sub = app.add_subcommand(
      "serve", server::Server::has_page()
                   ? "Serve the web page and its JSON API over HTTP (Ctrl-C ends)"
                   : "Serve the JSON API over HTTP (this program was built without the web page)");
  sub->add_option("--host", options->host,
                  "address to listen on (default 127.0.0.1: this machine only; 0.0.0.0 or :: for every "
                  "network)")
      ->type_name("ADDRESS");
  sub->add_option("--port", options->port, "port to listen on (default 8080; 0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->type_name("PORT");
  sub->add_option("--max-body", options->max_body,
                  "largest request body, e.g. 32M or 500k (default 32M, in bytes with k, M, G as 1024s)")
      ->transform(CLI::AsSizeValue(false))
      ->type_name("SIZE");
  sub->add_option("--workers", options->workers,
                  "predictions computed at once (default: one per core)")
      ->check(CLI::Range(1, 4096))
      ->type_name("N");
  sub->add_option("--scans", options->scans, "catalogue scans computed at once (default 1)")
      ->check(CLI::Range(1, 256))
      ->type_name("N");
  sub->add_option("--jobs", options->jobs, "threads of one scan (default: one per core)")
      ->check(CLI::Range(1, 4096))
      ->type_name("N");
  sub->add_option("--queue", options->queue,
                  "requests of each kind that may wait for their turn; beyond, the answer is 503 "
                  "(default 64, at most 1024: each waiting place holds threads of the server)")
      ->check(CLI::Range(0, 1024))
      ->type_name("N");
  sub->add_option("--time-limit", options->time_limit,
                  "the longest a request may take, waiting and reading included [s] (default 300); a "
                  "scan still going then ends early and says so; at most a week, 604800")
      ->check(CLI::Range(0.001, 604800.0))
      ->type_name("SECONDS");
  sub->add_option("--head-timeout", options->head_timeout,
                  "the whole head of a request (its line and header fields) must arrive within this [s] "
                  "(default 10)")
      ->check(CLI::Range(0.001, 3600.0))
      ->type_name("SECONDS");
  sub->add_option("--idle-timeout", options->idle_timeout,
                  "a kept-alive connection waiting this long for its next request is closed [s] (default 5)")
      ->check(CLI::Range(0.001, 3600.0))
      ->type_name("SECONDS");
  sub->add_option("--max-head", options->max_head,
                  "largest request head, its line and header fields, e.g. 16k (default 16k, at most 1M); "
                  "larger is answered 431")
      ->transform(CLI::AsSizeValue(false))
      ->check(CLI::Range(std::size_t{256}, std::size_t{1} << 20))
      ->type_name("SIZE");
  sub->add_option("--max-fields", options->max_fields,
                  "most header fields of one request (default 100); more is answered 431")
      ->check(CLI::Range(std::size_t{1}, std::size_t{10000}))
      ->type_name("N");
  sub->add_option("--max-connections", options->max_connections,
                  "most connections open at once (default 1000); one more is answered 503 and closed. "
                  "Each takes a file descriptor: the server raises its soft limit (ulimit -n) to the "
                  "hard one, which must be above this")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
      ->type_name("N");
  sub->footer(
      "The page: http://127.0.0.1:8080/ with the defaults. The API: POST /api/predict (a JSON object of "
      "predict's options: q, e, peri, node, incl, perihelion or tp, year, to) answers predict's JSON; "
      "POST /api/scan?year=Y[&to=Y2] (the catalogue file as the body) answers the records of scan as "
      "JSON Lines, or CSV with Accept: text/csv, then its summary; GET /api/version; GET /api/ranges. "
      "Exit status 0 after Ctrl-C (SIGINT) or SIGTERM, 1 when the address cannot be listened on.");
  sub->callback([&run, options] { run = [options] { return server::serve(*options); }; });
}

}  // namespace shower::cli
