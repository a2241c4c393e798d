// The clones of an uncertain orbit through the API: /api/predict with the
// elements' sigmas or their covariance answers predict --clones's JSON byte
// for byte, /api/scan with clones appends the clones' fields as scan
// --clones does, every wrong member is refused naming it, and the clones
// count against the server's cap of object-years.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/scan_records.hpp"
#include "server/api.hpp"
#include "server_fixture.hpp"
#include "../support/temp_file.hpp"

using namespace server_test;

namespace {

using support::TempFile;

std::string perseidsBody(const std::string& more) { return withMembers(perseids().body(), more); }

std::vector<std::string> perseidsArgs(const std::vector<std::string>& more) {
  std::vector<std::string> a = perseids().arguments();
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// A covariance of (e, q, tp, node, peri, i) with correlations, as an orbit
// solution gives it (units AU, degrees, days).
const char* const covariance =
    "{\"order\":[\"e\",\"q\",\"tp\",\"node\",\"peri\",\"i\"],\"matrix\":["
    "[1e-8,5e-9,0,0,0,0],[5e-9,1e-6,1e-5,0,0,0],[0,1e-5,4,0,0.01,0],"
    "[0,0,0,0.0025,0.001,0],[0,0,0.01,0.001,0.0025,0],[0,0,0,0,0,0.0025]]}";

TEST(ServerClones, PredictAnswersTheCommandLinesJsonByteForByte) {
  const TempFile cov("cov.json", covariance);
  struct Case {
    std::string members;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"\"sigma\":{\"q\":1e-3,\"e\":0.0001,\"peri\":0.05,\"node\":0.05,\"incl\":0.05,\"tp\":2},\"clones\":150,"
       "\"seed\":\"7\"",
       {"--sigma-q", "1e-3", "--sigma-e", "0.0001", "--sigma-peri", "0.05", "--sigma-node", "0.05", "--sigma-incl",
        "0.05", "--sigma-tp", "2", "--clones", "150", "--seed", "7"}},
      // The long and short names of the elements, some left out, the seed
      // as a number, a range of years and the matching.
      {"\"sigma\":{\"i\":0.2,\"om\":0.1,\"w\":0.1},\"clones\":60,\"seed\":123,\"to\":2027,\"match\":true",
       {"--sigma-incl", "0.2", "--sigma-node", "0.1", "--sigma-peri", "0.1", "--clones", "60", "--seed", "123",
        "--to", "2027", "--match"}},
      {std::string("\"covariance\":") + covariance + ",\"clones\":100", {"--covariance", cov.path, "--clones", "100"}},
  };
  RunningServer s;
  auto client = s.client();
  for (const Case& c : cases) {
    const support::ProgramRun cli = support::runWith(perseidsArgs(c.options));
    ASSERT_EQ(cli.status, 0) << cli.err;
    ASSERT_NE(cli.out.find("\"clones\":{\"seed\""), std::string::npos);
    auto res = client->Post("/api/predict", perseidsBody(c.members), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << c.members << "\n" << res->body;
    EXPECT_EQ(res->body, cli.out) << c.members;
  }
}

TEST(ServerClones, RefusalsNameTheMember) {
  struct Case {
    std::string members;
    int status;
    std::string field, message;
  };
  const std::string sigma = "\"sigma\":{\"q\":0.001}";
  const std::vector<Case> cases = {
      {"\"clones\":100", 400, "clones", "clones needs the uncertainties of the orbit"},
      {"\"seed\":5", 400, "seed", "seed is an option of the clones"},
      {sigma + ",\"covariance\":" + covariance, 400, "covariance", "given together"},
      {"\"sigma\":{\"q\":-0.001}", 400, "sigma", "sigma.q -0.001: a sigma must be 0 or more"},
      {"\"sigma\":{\"a\":0.1}", 400, "sigma", "unknown element \"a\""},
      {"\"sigma\":{\"q\":\"0.1\"}", 400, "sigma", "sigma.q must be a number"},
      {"\"sigma\":[0.1]", 400, "sigma", "sigma must be an object"},
      {"\"covariance\":{\"order\":[\"q\",\"e\",\"peri\",\"node\",\"incl\",\"tp\"],\"matrix\":[[1,0.9,0.9,0,0,0],"
       "[0.9,1,-0.9,0,0,0],[0.9,-0.9,1,0,0,0],[0,0,0,1,0,0],[0,0,0,0,1,0],[0,0,0,0,0,1]]}",
       400, "covariance", "not positive semi-definite"},
      {sigma + ",\"clones\":0", 400, "clones", "clones 0: from 1 to 10000000 clones"},
      {sigma + ",\"clones\":2.5", 400, "clones", "not a whole number"},
      {sigma + ",\"seed\":-1", 400, "seed", "the seed is a whole number"},
      // 400 clones times 3 years pass a cap of 1000 object-years.
      {sigma + ",\"clones\":400,\"to\":2028", 413, "clones", "400 clones times 3 years"},
  };
  ServeOptions o = loopback();
  o.max_object_years = 1000;
  RunningServer s(o);
  auto client = s.client();
  for (const Case& c : cases) {
    auto res = client->Post("/api/predict", perseidsBody(c.members), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.members << "\n" << res->body;
    const nlohmann::json error = parsed(res->body);
    ASSERT_TRUE(error.is_object()) << res->body;
    EXPECT_EQ(error.value("field", ""), c.field) << res->body;
    EXPECT_NE(error.value("error", "").find(c.message), std::string::npos) << res->body;
  }
  // At the cap itself the clones are computed.
  auto res = client->Post("/api/predict", perseidsBody(sigma + ",\"clones\":500,\"to\":2027"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
}

TEST(ServerClones, ScanAppendsTheClonesFieldsAsTheCommandLine) {
  const std::string catalogue =
      "name,q,e,w,om,i,tp,sigma_q,sigma_e,sigma_w,sigma_om,sigma_i,sigma_tp\n"
      "109P,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,1e-3,1e-4,0.05,0.05,0.05,1\n"
      "plain,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,,,,,,\n";
  const TempFile cat("sigmas.csv", catalogue);
  const support::ProgramRun cli =
      support::runWith({"scan", cat.path, "--year", "2026", "--clones", "80", "--seed", "11", "--format", "jsonl"});
  ASSERT_EQ(cli.status, 0) << cli.err;
  ASSERT_NE(cli.out.find("\"within_001_share\":1"), std::string::npos) << cli.out;

  ServeOptions o = loopback();
  o.max_object_years = 200;
  RunningServer s(o);
  auto client = s.client();
  auto res = client->Post("/api/scan?year=2026&clones=80&seed=11", catalogue, "text/plain");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  std::string records = res->body.substr(0, res->body.rfind("{\"summary\""));
  EXPECT_EQ(records, cli.out);
  // Two objects of 120 clones pass 200 object-years; a seed alone is no
  // request of clones.
  res = client->Post("/api/scan?year=2026&clones=120", catalogue, "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413) << res->body;
  EXPECT_EQ(parsed(res->body).value("field", ""), "clones") << res->body;
  res = client->Post("/api/scan?year=2026&seed=3", catalogue, "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400) << res->body;
  EXPECT_EQ(parsed(res->body).value("field", ""), "seed") << res->body;
}

// The numbers of a CSV line, its fields split at the commas (the records
// of a clone hold no quoted field here).
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t at = 0;
  for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
    f.push_back(line.substr(at, comma - at));
  }
  f.push_back(line.substr(at));
  return f;
}

TEST(ServerClones, TheCloudsAreEveryClonesRadiantBesideThePrediction) {
  const TempFile out("clones.csv", "");
  const std::vector<std::string> options = {"--sigma-q", "1e-3", "--sigma-e", "1e-4", "--sigma-tp", "2",
                                            "--clones", "40", "--seed", "3", "--match"};
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--clones-out", out.path});
  const support::ProgramRun cli = support::runWith(perseidsArgs(args));
  ASSERT_EQ(cli.status, 0) << cli.err;

  RunningServer s;
  auto res = s.client()->Post(
      "/api/clones", perseidsBody("\"sigma\":{\"q\":1e-3,\"e\":1e-4,\"tp\":2},\"clones\":40,\"seed\":3,\"match\":true"),
      "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  // The prediction is predict's JSON, byte for byte.
  const std::string head = "{\"prediction\":";
  ASSERT_EQ(res->body.rfind(head, 0), 0u);
  const std::size_t end = res->body.find(",\"radiants\":");
  EXPECT_EQ(res->body.substr(head.size(), end - head.size()) + "\n", cli.out);
  // The radiants are --clones-out's alpha and delta, in the clones' order.
  const nlohmann::json answer = parsed(res->body);
  ASSERT_TRUE(answer.is_object()) << res->body;
  const std::vector<std::string> lines = support::lines(support::slurp(out.path));
  const std::vector<std::string> header = fields(lines[0]);
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  std::map<std::string, std::vector<double>> expected;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = fields(lines[k]);
    if (f[column("alpha")].empty()) continue;
    std::vector<double>& v = expected[f[column("arc")] + f[column("method")]];
    v.push_back(std::stod(f[column("alpha")]));
    v.push_back(std::stod(f[column("delta")]));
  }
  ASSERT_EQ(answer["radiants"].size(), 1u);
  const nlohmann::json& year = answer["radiants"][0];
  EXPECT_EQ(year["year"], 2026);
  std::size_t methods = 0;
  for (const char* arc : {"pre", "post"}) {
    for (const char* m : {"Q", "B", "W", "A", "H", "P"}) {
      const std::vector<double> got = year[arc][m];
      EXPECT_EQ(got, expected[std::string(arc) + m]) << arc << " " << m;
      methods += got.empty() ? 0 : 1;
    }
  }
  EXPECT_GE(methods, 6u);
  // Without an uncertainty there are no clouds.
  res = s.client()->Post("/api/clones", perseids().body(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(parsed(res->body).value("field", ""), "sigma") << res->body;
}

// The time limit and the server's stop end a long run of clones while it
// runs, for /api/predict and /api/clones alike: 503 with the reason (a clock
// of the test's for predict's, one second a question; a limit already past
// or a stopping server for the clouds).
TEST(ServerClones, TheTimeLimitAndTheStopEndTheClones) {
  using Clock = std::chrono::steady_clock;
  const shower::server::PredictRequest request = shower::server::parse_predict_request(
      perseidsBody("\"sigma\":{\"q\":1e-3,\"e\":1e-4,\"tp\":2},\"clones\":100000"));
  shower::server::YearContexts contexts(4);
  int asked = 0;
  const auto clock = [&] { return Clock::time_point{} + std::chrono::seconds(asked++); };
  const std::string limit = "the request's time limit was reached during its clones: ask for fewer clones or years";
  const auto answer = [](const auto& call) {
    try {
      call();
      return std::string("answered");
    } catch (const shower::server::RequestError& e) {
      return std::to_string(e.status()) + " " + e.body().value("error", "");
    }
  };
  const Clock::time_point at2500ms = Clock::time_point{} + std::chrono::milliseconds(2500);
  EXPECT_EQ(answer([&] { shower::server::predict_response(request, contexts, at2500ms, clock); }), "503 " + limit);
  // Asked at 0, 1 and 2 s, and stopped when asked at 3 s: a few predictions
  // of the 100,000 clones.
  EXPECT_EQ(asked, 4);
  const std::atomic<bool> running{false}, stopping{true};
  const Clock::time_point past = Clock::now() - std::chrono::seconds(1);
  const Clock::time_point later = Clock::now() + std::chrono::hours(1);
  EXPECT_EQ(answer([&] { shower::server::clones_response(request, past, running); }), "503 " + limit);
  EXPECT_EQ(answer([&] { shower::server::clones_response(request, later, stopping); }),
            "503 the server is shutting down");
  EXPECT_EQ(answer([&] { shower::server::predict_response(request, contexts, later, &stopping); }),
            "503 the server is shutting down");
}

}  // namespace
