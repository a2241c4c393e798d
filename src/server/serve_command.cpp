// The subcommand serve of a program built with the web server.
#include <cctype>
#include <cmath>
#include <limits>
#include <thread>

#include "cli/commands.hpp"
#include "server/guard.hpp"
#include "server/server.hpp"
#include "text/text.hpp"

namespace shower::cli {

namespace {

// The longest time limit of a request: a week [s]; the shortest, a
// millisecond.
constexpr double longest_time_limit = 604800.0;
constexpr double shortest_time_limit = 0.001;

// --time-limit: a decimal number of seconds (no nan, no infinity) from a
// millisecond to a week.
double time_limit_option(const std::string& given) {
  const std::optional<double> s = text::decimal(given);
  if (!s) throw UsageError("--time-limit " + text::quoted(given) + ": not a number of seconds");
  if (!(*s >= shortest_time_limit && *s <= longest_time_limit)) {
    throw UsageError("--time-limit " + std::string(text::trim(given)) +
                     ": give from 0.001 to 604800 seconds (a week)");
  }
  return *s;
}

// A time of an option: a decimal number of seconds (no nan, no infinity)
// from lo to hi, both as the refusal writes them.
double seconds_option(const std::string& option, const std::string& given, double lo, double hi,
                      const char* lo_text, const char* hi_text) {
  const std::optional<double> s = text::decimal(given);
  if (!s) throw UsageError(option + " " + text::quoted(given) + ": not a number of seconds");
  if (!(*s >= lo && *s <= hi)) {
    throw UsageError(option + " " + std::string(text::trim(given)) + ": give from " + lo_text + " to " + hi_text +
                     " seconds");
  }
  return *s;
}

// --max-body: a whole number of bytes, at least 1, with an optional unit
// k, M or G (1024, 1024^2, 1024^3; the letters in either case, optionally
// followed by B or iB).
std::size_t max_body_option(const std::string& given) {
  const std::string_view t = text::trim(given);
  std::size_t digits = 0;
  while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
  std::string unit(t.substr(digits));
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int shift = -1;
  if (unit.empty() || unit == "b") shift = 0;
  for (const auto& [letter, bits] : {std::pair{'k', 10}, std::pair{'m', 20}, std::pair{'g', 30}}) {
    if (unit == std::string(1, letter) || unit == std::string(1, letter) + "b" ||
        unit == std::string(1, letter) + "ib") {
      shift = bits;
    }
  }
  const auto refused = [&](const std::string& why) {
    return UsageError("--max-body " + text::quoted(given) + ": " + why);
  };
  if (digits == 0 || shift < 0) throw refused("give a whole number of bytes, e.g. 32M or 500k");
  std::size_t n = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const std::size_t d = static_cast<std::size_t>(t[k] - '0');
    if (n > (std::numeric_limits<std::size_t>::max() - d) / 10) throw refused("too large");
    n = n * 10 + d;
  }
  if (n > (std::numeric_limits<std::size_t>::max() >> shift)) throw refused("too large");
  n <<= shift;
  if (n == 0) throw refused("at least one byte: every body would be refused");
  return n;
}

}  // namespace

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
  sub->add_option("--allow-host", options->allow_hosts,
                  "a further name of this server that requests may give as their Host and their page's "
                  "Origin, NAME or NAME:PORT (repeatable; e.g. behind a proxy); the address listened on "
                  "and the loopback names are always taken")
      ->type_name("NAME");
  sub->add_option("--port", options->port, "port to listen on (default 8080; 0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->type_name("PORT");
  auto max_body = std::make_shared<std::string>();
  auto time_limit = std::make_shared<std::string>();
  sub->add_option("--max-body", *max_body,
                  "largest request body, e.g. 32M or 500k (default 32M, in bytes with k, M, G as 1024s)")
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
  sub->add_option("--time-limit", *time_limit,
                  "the longest a request may take, waiting and reading included [s] (default 300); a "
                  "scan still going then ends early and says so; at most a week, 604800")
      ->type_name("SECONDS");
  auto head_timeout = std::make_shared<std::string>();
  auto idle_timeout = std::make_shared<std::string>();
  sub->add_option("--head-timeout", *head_timeout,
                  "the whole head of a request (its line and header fields) must arrive within this [s] "
                  "(default 10; from 0.001 to 3600); a body may not pause longer either")
      ->type_name("SECONDS");
  sub->add_option("--idle-timeout", *idle_timeout,
                  "a kept-alive connection waiting this long for its next request is closed [s] (default 5; "
                  "from 0.001 to 3600)")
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
  sub->add_option("--max-object-years", options->max_object_years,
                  "the most objects times years of one scan request; more is refused (default 100000: "
                  "the comet list for 26 years)")
      ->check(CLI::Range(1LL, 1000000000000LL))
      ->type_name("N");
  sub->footer(
      "The page: http://127.0.0.1:8080/ with the defaults. The API: POST /api/predict (a JSON object of "
      "predict's options: q, e, peri, node, incl, perihelion or tp, year, to, epoch; Content-Type: "
      "application/json; with sigma or covariance, clones and seed, the clones) answers predict's JSON; "
      "POST /api/clones (the same with an uncertainty) answers it beside every clone's radiant; "
      "POST /api/scan?year=Y[&to=Y2] (the catalogue file as the body) answers the records of scan as "
      "JSON Lines, or CSV with Accept: text/csv, then its summary; "
      "GET /api/comets?name=Q finds the objects of a name (109P, Swift-Tuttle) in the comet list built in, "
      "POST /api/objects?name=Q[&file=F] in the catalogue file sent as the body (gzip too), each with its "
      "orbit and epoch; GET /api/version; GET /api/ranges. "
      "Exit status 0 after Ctrl-C (SIGINT) or SIGTERM, 1 when the address cannot be listened on or the "
      "threads cannot start.");
  // The values are checked when the command runs, each refusal a usage
  // error (status 2) that names its option.
  sub->callback([&run, options, max_body, time_limit, head_timeout, idle_timeout] {
    run = [options, max_body, time_limit, head_timeout, idle_timeout] {
      if (options->host.empty()) {
        throw UsageError("--host \"\": give the address to listen on (127.0.0.1: this machine only)");
      }
      for (const std::string& name : options->allow_hosts) {
        if (!server::is_host(name)) {
          throw UsageError("--allow-host " + text::quoted(name) +
                           ": give a host name or address, NAME or NAME:PORT ([ADDRESS]:PORT for IPv6)");
        }
      }
      if (!max_body->empty()) options->max_body = max_body_option(*max_body);
      if (!time_limit->empty()) options->time_limit = time_limit_option(*time_limit);
      if (!head_timeout->empty()) {
        options->head_timeout = seconds_option("--head-timeout", *head_timeout, 0.001, 3600, "0.001", "3600");
      }
      if (!idle_timeout->empty()) {
        options->idle_timeout = seconds_option("--idle-timeout", *idle_timeout, 0.001, 3600, "0.001", "3600");
      }
      return server::serve(*options);
    };
  });
}

}  // namespace shower::cli
