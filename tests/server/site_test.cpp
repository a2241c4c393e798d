// An observer's site in the server's API: /api/predict with "site",
// "darkness" and "night" answers the command line's predict --format json
// with --site (or --lat/--lon/--height), --darkness and --night byte for
// byte; /api/scan with lat, lon, height and darkness the records of scan
// with the same options; a site's value out of its range is refused naming
// its member, as the command line names its option.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/api.hpp"
#include "server/http_message.hpp"
#include "server_fixture.hpp"

using namespace server_test;

namespace {

std::string withMembers(const std::string& more) { return server_test::withMembers(perseids().body(), more); }

TEST(ServerSite, PredictAnswersTheCommandLinesJson) {
  RunningServer s;
  auto client = s.client();
  const struct {
    std::string members;
    std::vector<std::string> options;
  } cases[] = {
      {R"("site":{"lat":45,"lon":10,"height":200},"night":true)", {"--site", "45,10,200", "--night"}},
      // -180 degrees is 180; numbers as strings, read as the options' texts.
      {R"("site":{"lat":"-36.8","lon":-180},"darkness":"astronomical")",
       {"--lat", "-36.8", "--lon", "-180", "--darkness", "astronomical"}},
      // The midnight sun, a longitude beyond 180 (270 is -90), a height
      // below the sea, with the matching.
      {R"("site":{"lat":80,"lon":27e1,"height":-400},"night":false,"match":true)",
       {"--site", "80,270,-400", "--match"}},
      {R"("site":{"lat":-89.5,"lon":0.1},"night":true)", {"--site", "-89.5,0.1", "--night"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = perseids().arguments();
    args.insert(args.end(), c.options.begin(), c.options.end());
    const support::ProgramRun cli = support::runWith(args);
    ASSERT_EQ(cli.status, 0) << cli.err;
    ASSERT_NE(cli.out.find("\"visibility\":{\"method\":\"P\""), std::string::npos) << cli.out;
    auto res = client->Post("/api/predict", withMembers(c.members), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->body, cli.out) << c.members;
  }
  // Without a site the answer is the one without these members.
  auto res = client->Post("/api/predict", withMembers(R"("site":null)"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, cli_json(perseids()));
  EXPECT_EQ(res->body.find("visibility"), std::string::npos);
}

// The field named, its message, for every site refused.
std::string refusal(const std::string& members) {
  try {
    shower::server::parse_predict_request(withMembers(members));
    return "taken";
  } catch (const shower::server::RequestError& e) {
    return e.body()["field"].get<std::string>() + ": " + e.body()["error"].get<std::string>();
  }
}

TEST(ServerSite, PredictRefusesASiteOutOfRangeNamingTheMember) {
  const struct {
    std::string members, answer;
  } cases[] = {
      {R"("site":{"lat":90,"lon":-360,"height":9000})", "taken"},
      {R"("site":{"lat":-90,"lon":360,"height":-400})", "taken"},
      {R"("site":{"lat":90.0001,"lon":0})",
       "site.lat: site.lat: latitude 90.0001 is out of range: accepted is -90 to 90 degrees"},
      {R"("site":{"lat":0,"lon":-360.5})",
       "site.lon: site.lon: longitude -360.5 is out of range: accepted is -360 to 360 degrees"},
      {R"("site":{"lat":0,"lon":0,"height":9000.5})",
       "site.height: site.height: height 9000.5 is out of range: accepted is -400 to 9000 m"},
      {R"("site":{"lat":0,"lon":0,"height":-401})",
       "site.height: site.height: height -401 is out of range: accepted is -400 to 9000 m"},
      {R"("site":{"lon":10})", "site.lat: site.lat is needed for a site (with site.lon)"},
      {R"("site":{"lat":10})", "site.lon: site.lon is needed for a site (with site.lat)"},
      {R"("site":{"lat":"north","lon":10})", "site.lat: site.lat \"north\": not a number"},
      {R"("site":{"lat":[1],"lon":10})", "site.lat: site.lat must be a number"},
      {R"("site":{"lat":1,"lon":10,"alt":3})", "site.alt: unknown member \"alt\" of site: its members are lat, lon and height"},
      {R"("site":"45,10")", "site: site must be an object {\"lat\", \"lon\", \"height\"}"},
      {R"("darkness":"astronomical")", "darkness: darkness is an option of site"},
      {R"("night":true)", "night: night is an option of site"},
      {R"("site":{"lat":1,"lon":2},"darkness":"civil")", "darkness: darkness \"civil\": nautical or astronomical"},
      {R"("site":{"lat":1,"lon":2},"night":1)", "night: night must be true or false, not a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.members), c.answer) << c.members;
}

TEST(ServerSite, PredictRefusalsMatchTheCommandLines) {
  // The same values refused by predict: the message after the option's or
  // the member's name is the same.
  const struct {
    std::string members;
    std::vector<std::string> options;
  } cases[] = {
      {R"("site":{"lat":-91,"lon":0})", {"--site", "-91,0"}},
      {R"("site":{"lat":0,"lon":400})", {"--lat", "0", "--lon", "400"}},
      {R"("site":{"lat":0,"lon":0,"height":10000})", {"--site", "0,0,10000"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = perseids().arguments();
    args.insert(args.end(), c.options.begin(), c.options.end());
    const support::ProgramRun cli = support::runWith(args);
    EXPECT_EQ(cli.status, 2);
    const std::string api = refusal(c.members);
    const std::string why = api.substr(api.rfind(": ", api.find(" is out of range")) + 2);
    EXPECT_NE(cli.err.find(why), std::string::npos) << cli.err << "\n" << why;
  }
}

std::string catalogue() {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ServerSite, ScanAnswersTheRecordsOfScanWithASite) {
  const std::string comets = catalogue();
  RunningServer s;
  const struct {
    std::string query;
    std::vector<std::string> options;
  } cases[] = {
      {"&lat=45&lon=10&height=200", {"--lat", "45", "--lon", "10", "--height", "200"}},
      {"&lat=-70.5&lon=-180&darkness=astronomical&format=csv",
       {"--site", "-70.5,-180", "--darkness", "astronomical", "--format", "csv"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"scan", std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET", "--year", "2026",
                                     "--max-d", "0.05", "--max-dist", "0.01"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.query.find("csv") == std::string::npos) args.insert(args.end(), {"--format", "jsonl"});
    const support::ProgramRun cli = support::runWith(args);
    ASSERT_EQ(cli.status, 0) << cli.err;
    ASSERT_NE(cli.out.find("dark_start_utc"), std::string::npos) << cli.out;
    auto res = s.client()->Post("/api/scan?year=2026&max_d=0.05&max_dist=0.01" + c.query, comets, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // The records, before the summary.
    const std::size_t end = c.query.find("csv") == std::string::npos ? res->body.find("{\"summary\"")
                                                                      : res->body.find("\"# ");
    EXPECT_EQ(res->body.substr(0, end), cli.out) << c.query;
  }
}

TEST(ServerSite, ScanRefusesASiteOutOfRangeNamingTheParameter) {
  const std::string comets = catalogue();
  RunningServer s;
  const struct {
    std::string query, field;
  } cases[] = {
      {"&lat=91&lon=0", "lat"},
      {"&lat=0&lon=-361", "lon"},
      {"&lat=0&lon=0&height=-500", "height"},
      {"&lon=10", "lat"},
      {"&lat=10&height=5", "lon"},
      {"&darkness=astronomical", "darkness"},
      {"&lat=1&lon=1&darkness=dark", "darkness"},
  };
  for (const auto& c : cases) {
    auto res = s.client()->Post("/api/scan?year=2026" + c.query, comets, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << c.query;
    EXPECT_EQ(parsed(res->body)["field"], c.field) << c.query << " " << res->body;
  }
}

}  // namespace
