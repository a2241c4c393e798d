// The server under load: many requests at once on the loopback address,
// computed a bounded number at a time, each answered as the command line
// answers; a full queue answered 503; a scan cut short by the time limit,
// by the client going away and by the server stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"

using namespace server_test;
using Clock = std::chrono::steady_clock;

namespace {

std::string comet_list() { return support::slurp(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET"); }

std::string last_line(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t begin = text.rfind('\n', end);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

TEST(ServerLoad, TwoHundredRequestsAtOnceBoundedInCountAndTime) {
  // Four orbits, each asked fifty times at once.
  const std::vector<Options> orbits = {
      perseids(),
      {{{"q", "0.97642792"}, {"e", "0.90555272"}, {"peri", "172.50027"}, {"node", "235.27099"},
        {"incl", "162.48658"}, {"perihelion", "1998-02-28.09773"}, {"year", "1999"}}},
      {{{"q", "0.140"}, {"e", "0.890"}, {"peri", "322.2"}, {"node", "265.2"}, {"incl", "22.3"},
        {"perihelion", "2022-05-15.13"}, {"year", "2026"}}},
      {{{"q", "1.01349375"}, {"e", "0.71046678"}, {"peri", "172.80916"}, {"node", "195.40514"},
        {"incl", "32.00303"}, {"perihelion", "2018-09-10.26547"}, {"year", "2018"}, {"to", "2019"}}},
  };
  std::vector<std::string> expected;
  for (const Options& o : orbits) expected.push_back(cli_json(o));

  ServeOptions options = loopback();
  options.workers = 4;
  options.queue = 256;
  RunningServer s(options);
  constexpr int REQUESTS = 200;
  std::vector<int> status(REQUESTS, 0);
  std::vector<std::string> bodies(REQUESTS);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int k = 0; k < REQUESTS; ++k) {
    clients.emplace_back([&, k] {
      auto client = s.client();
      ++ready;
      while (!go) std::this_thread::yield();
      auto res = client->Post("/api/predict", orbits[k % orbits.size()].body(), "application/json");
      if (res) {
        status[k] = res->status;
        bodies[k] = res->body;
      }
    });
  }
  while (ready < REQUESTS) std::this_thread::yield();
  go = true;
  for (std::thread& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  int identical = 0;
  for (int k = 0; k < REQUESTS; ++k) {
    EXPECT_EQ(status[k], 200) << "request " << k << ": " << bodies[k];
    if (bodies[k] == expected[k % orbits.size()]) ++identical;
  }
  EXPECT_EQ(identical, REQUESTS);
  const shower::server::ServerCounts counts = s.server().counts();
  EXPECT_GE(counts.peak_predictions, 1);
  EXPECT_LE(counts.peak_predictions, 4);
  EXPECT_EQ(counts.refused, 0u);
  // Two hundred predictions of about a millisecond each, four at a time:
  // far less than this even in a sanitizer build.
  EXPECT_LT(seconds, 60.0);
}

TEST(ServerLoad, AFullQueueIsAnswered503AndTheSlotComesBackWhenTheClientLeaves) {
  ServeOptions options = loopback();
  options.scans = 1;
  options.queue = 0;
  options.jobs = 1;
  RunningServer s(options);
  const std::string catalogue = comet_list();

  // A long scan (the comet list for ten years on one thread) holds the only
  // place; while its records come, a second scan is refused.
  std::atomic<int> second_status{0};
  std::string second_body, second_retry;
  bool asked = false;
  auto first_client = s.client();
  post_streaming(*first_client, "/api/scan?year=2020&to=2029", catalogue, [&](const char*, size_t) {
        if (!asked) {
          asked = true;
          auto res = s.client()->Post("/api/scan?year=2026", catalogue, "text/plain");
          if (res) {
            second_status = res->status;
            second_body = res->body;
            second_retry = res->get_header_value("Retry-After");
          }
          return false;  // the first client goes away
        }
        return true;
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(second_status, 503);
  EXPECT_TRUE(parsed(second_body).contains("error")) << second_body;
  EXPECT_EQ(second_retry, "1");

  // The place comes back when the first scan notices its client is gone:
  // well before the ten years would have been computed.
  const auto start = Clock::now();
  int status = 0;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    auto res = s.client()->Post("/api/scan?year=2026", "  1P/Halley                                   49400  0.58597811 0.96714291 162.26269 111.33249  58.42008 19860205.89532 JPL J863/77\n", "text/plain");
    if (res && res->status != 503) {
      status = res->status;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200);
  EXPECT_GE(s.server().counts().refused, 1u);
  EXPECT_EQ(s.server().counts().peak_scans, 1);
}

TEST(ServerLoad, AScanPastItsTimeLimitEndsEarlyAndSaysSo) {
  ServeOptions options = loopback();
  options.jobs = 1;
  // Long enough for the catalogue to be read first even in a build with the
  // sanitizers on a loaded machine (about 0.6 s there), far too short for
  // the scan of 51 years on one thread (minutes).
  options.time_limit = 3.0;
  options.max_object_years = 1000000;  // the comet list for 51 years
  RunningServer s(options);
  const auto start = Clock::now();
  auto res = s.client()->Post("/api/scan?year=2000&to=2050", comet_list(), "text/plain");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const nlohmann::json summary = parsed(last_line(res->body))["summary"];
  ASSERT_TRUE(summary.is_object()) << last_line(res->body);
  EXPECT_EQ(summary["complete"], false);
  EXPECT_LT(summary["computed"].get<long>(), 3788);
  bool said = false;
  for (const auto& m : summary["messages"]) said = said || m.get<std::string>().find("time limit") != std::string::npos;
  EXPECT_TRUE(said) << summary["messages"];
  EXPECT_LT(seconds, 30.0);
}

TEST(ServerLoad, StoppingEndsAScanInProgressWithItsSummary) {
  ServeOptions options = loopback();
  options.jobs = 1;
  options.max_object_years = 1000000;  // the comet list for 51 years
  auto s = std::make_unique<RunningServer>(options);
  std::string body;
  std::atomic<bool> streaming{false};
  std::thread scan([&] {
    auto client = s->client();
    post_streaming(*client, "/api/scan?year=2000&to=2050", comet_list(), [&](const char* data, size_t n) {
      body.append(data, n);
      streaming = true;
      return true;
    });
  });
  while (!streaming) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = Clock::now();
  s->stop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  scan.join();
  EXPECT_TRUE(s->ran());
  EXPECT_LT(seconds, 10.0);
  const nlohmann::json summary = parsed(last_line(body))["summary"];
  ASSERT_TRUE(summary.is_object()) << last_line(body);
  EXPECT_EQ(summary["complete"], false);
  EXPECT_NE(summary["messages"].dump().find("shutting down"), std::string::npos);
}

// Work already in flight obeys the time limit and the server's stop: a few
// objects over every year (some 35 s each on one core) end within about a
// second of the limit, between the years of the objects, and the stream's
// trailer says why, in both formats.
TEST(ServerLoad, ALongScanInFlightEndsAtTheLimitOrTheStop) {
  std::string four;  // the comet list's header and its first four comets
  {
    std::istringstream in(comet_list());
    std::string line;
    for (int k = 0; k < 6 && std::getline(in, line); ++k) four += line + "\n";
  }
  struct Case {
    const char* what;
    bool csv;
    bool stop;  // the server stopped one second in; otherwise a time limit of one second
    const char* said;
  };
  for (const Case& c : std::vector<Case>{
           {"the time limit, JSON Lines", false, false, "time limit"},
           {"the time limit, CSV", true, false, "time limit"},
           {"the server stopping", false, true, "shutting down"},
       }) {
    SCOPED_TRACE(c.what);
    ServeOptions options = loopback();
    options.jobs = 4;
    if (!c.stop) options.time_limit = 1.0;
    auto s = std::make_unique<RunningServer>(options);
    std::string body;
    const auto start = Clock::now();
    std::thread scan([&] {
      auto client = s->client();
      httplib::Request req;
      req.method = "POST";
      req.path = std::string("/api/scan?year=-9999&to=9999") + (c.csv ? "&format=csv" : "");
      req.body = four;
      req.set_header("Content-Type", "text/plain");
      req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        body.append(data, n);
        return true;
      };
      client->send(req);
    });
    double stop_seconds = 0;
    if (c.stop) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const auto stopping = Clock::now();
      s->stop();
      stop_seconds = std::chrono::duration<double>(Clock::now() - stopping).count();
    }
    scan.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 4.0);
    if (c.stop) {
      EXPECT_LT(stop_seconds, 3.0);
    }
    const std::string last = last_line(body);
    if (c.csv) {
      EXPECT_EQ(last.rfind("\"# shower scan: ", 0), 0u) << last;
      EXPECT_NE(body.find("stopped early, the request's time limit was reached"), std::string::npos)
          << body.substr(0, 500);
    } else {
      const nlohmann::json summary = parsed(last)["summary"];
      ASSERT_TRUE(summary.is_object()) << last;
      EXPECT_EQ(summary["complete"], false);
      EXPECT_EQ(summary["status"], 1);
      EXPECT_LT(summary["computed"].get<long>(), 4);
      EXPECT_NE(summary["messages"].dump().find(c.said), std::string::npos) << summary["messages"];
    }
  }
}

}  // namespace
