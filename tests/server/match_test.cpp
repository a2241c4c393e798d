// The matching in the server's API: /api/predict with "match" answers the
// command line's predict --match --format json byte for byte, /api/scan with
// match=1 the records of scan --match, and the members of the matching are
// refused without it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server_fixture.hpp"

using namespace server_test;

namespace {

TEST(ServerMatch, PredictAnswersTheCommandLinesJson) {
  RunningServer s;
  auto client = s.client();
  const struct {
    std::string members;
    std::vector<std::string> options;
  } cases[] = {
      {R"("match":true)", {"--match"}},
      {R"("match":true,"matches":3,"max_dsh":0.045)", {"--match", "--matches", "3", "--max-dsh", "0.045"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = perseids().arguments();
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string expected = support::runWith(args).out;
    ASSERT_NE(expected.find("\"match\":[{\"iau_no\":7,\"iau_code\":\"PER\""), std::string::npos) << expected;
    auto res = client->Post("/api/predict", withMembers(perseids().body(), c.members), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->body, expected) << c.members;
  }
  // "match": false is the answer without it.
  auto res = client->Post("/api/predict", withMembers(perseids().body(), R"("match":false)"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, cli_json(perseids()));
}

TEST(ServerMatch, ScanAnswersTheRecordsOfScanMatch) {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::stringstream catalogue;
  catalogue << in.rdbuf();
  RunningServer s;
  const struct {
    std::string query;
    std::vector<std::string> options;
  } cases[] = {
      {"&match=1", {"--match"}},
      {"&match=1&only_unknown=1&max_sep=3", {"--match", "--only-unknown", "--max-sep", "3"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"scan", std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET", "--year", "2026",
                                     "--max-d", "0.05", "--max-dist", "0.01", "--format", "jsonl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string expected = support::runWith(args).out;
    auto res = s.client()->Post("/api/scan?year=2026&max_d=0.05&max_dist=0.01" + c.query, catalogue.str(),
                                "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // The records, before the summary line.
    const std::string records = res->body.substr(0, res->body.find("{\"summary\""));
    EXPECT_EQ(records, expected) << c.query;
    EXPECT_NE(records.find("\"iau_no\""), std::string::npos);
  }
}

TEST(ServerMatch, MembersOfTheMatchingRefusedWithoutIt) {
  RunningServer s;
  auto client = s.client();
  const struct {
    std::string members;
    std::string field;
  } predicts[] = {
      {R"("max_dsh":0.1)", "max_dsh"},
      {R"("match":1)", "match"},
      {R"("match":true,"max_sep":-1)", "max_sep"},
      {R"("match":true,"matches":0)", "matches"},
      {R"("match":true,"matches":2.5)", "matches"},
  };
  for (const auto& c : predicts) {
    auto res = client->Post("/api/predict", withMembers(perseids().body(), c.members), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << c.members;
    EXPECT_EQ(parsed(res->body)["field"], c.field) << res->body;
  }
  for (const std::string query : {"&only_unknown=1", "&max_dvg=0.2", "&match=maybe", "&match=1&max_dlambda=x"}) {
    auto res = client->Post("/api/scan?year=2026" + query, "name,q,e,peri,node,incl,tp\nx,0.5,0.5,10,20,30,2451545\n",
                            "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << query << " " << res->body;
  }
}

}  // namespace
