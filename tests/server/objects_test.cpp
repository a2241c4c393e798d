// The server's search of a catalogue by an object's name (/api/comets in the
// comet list built into the program, /api/objects in a catalogue sent), and
// its scan of a catalogue compressed with gzip.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/gzip.hpp"
#include "server_fixture.hpp"

namespace {

using server_test::RunningServer;

const std::string COMETS = std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET";

std::vector<std::string> namesOf(const nlohmann::json& answer) {
  std::vector<std::string> names;
  for (const auto& o : answer["objects"]) names.push_back(o["name"]);
  return names;
}

TEST(ServerObjects, TheBuiltInCometList) {
  RunningServer s;
  auto c = s.client();
  // The Perseids' parent by its number, with its orbit as the list gives it.
  auto res = c->Get("/api/comets?name=109p");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const nlohmann::json a = nlohmann::json::parse(res->body);
  EXPECT_EQ(a["exact"], true);
  EXPECT_EQ(a["count"], 1);
  ASSERT_EQ(namesOf(a), std::vector<std::string>{"109P/Swift-Tuttle"});
  const nlohmann::json& o = a["objects"][0];
  EXPECT_EQ(o["q"], 0.95951616);
  EXPECT_EQ(o["incl"], 113.45382);
  EXPECT_EQ(o["perihelion_date"], "1992-12-11.99978");
  // Several: the first 20 and the count of all.
  const nlohmann::json many = nlohmann::json::parse(c->Get("/api/comets?name=P%2F")->body);
  EXPECT_EQ(many["exact"], false);
  EXPECT_GT(many["count"].get<int>(), 100);
  EXPECT_EQ(many["objects"].size(), 20u);
  // None.
  const nlohmann::json none = nlohmann::json::parse(c->Get("/api/comets?name=xyzzy")->body);
  EXPECT_EQ(none["count"], 0);
  EXPECT_TRUE(none["objects"].empty());
  // Refused: no name, a blank one, an option unknown.
  for (const char* path : {"/api/comets", "/api/comets?name=%20", "/api/comets?name=1P&year=2026"}) {
    auto r = c->Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << path;
    EXPECT_TRUE(nlohmann::json::parse(r->body).contains("error")) << r->body;
  }
}

TEST(ServerObjects, ACatalogueSentPlainOrCompressed) {
  const std::string text = support::slurp(COMETS);
  RunningServer s;
  for (const std::string& body : {text, support::gzipOf(text)}) {
    auto res = s.client()->Post("/api/objects?name=tuttle&file=comets.gz", body, "application/octet-stream");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const nlohmann::json a = nlohmann::json::parse(res->body);
    // The comets named Tuttle exactly, not 55P/Tempel-Tuttle and 109P/Swift-Tuttle.
    EXPECT_EQ(namesOf(a), (std::vector<std::string>{"8P/Tuttle", "C/1858 R1 (Tuttle)", "C/1861 Y1 (Tuttle)"}));
    EXPECT_EQ(a["exact"], true);
    EXPECT_EQ(a["catalogue"], "comets.gz");
    EXPECT_EQ(a["objects_read"], 3788);
  }
}

TEST(ServerObjects, AScanOfAGzipBodyIsTheScanOfTheText) {
  const std::string text = support::slurp(std::string(SHOWER_SOURCE_DIR) + "/tests/cli/data/comets.txt");
  RunningServer s;
  auto plain = s.client()->Post("/api/scan?year=2026&file=c", text, "application/octet-stream");
  auto gz = s.client()->Post("/api/scan?year=2026&file=c", support::gzipOf(text), "application/octet-stream");
  ASSERT_TRUE(plain && gz);
  ASSERT_EQ(gz->status, 200) << gz->body;
  EXPECT_EQ(gz->body, plain->body);
  EXPECT_EQ(gz->get_header_value("X-Shower-Objects"), plain->get_header_value("X-Shower-Objects"));
  // Cut short: the summary says so.
  const std::string whole = support::gzipOf(text);
  auto cut = s.client()->Post("/api/scan?year=2026&file=c", whole.substr(0, whole.size() / 2), "application/octet-stream");
  ASSERT_TRUE(cut);
  EXPECT_NE(cut->body.find("gzip data cut short"), std::string::npos) << cut->body;
}

}  // namespace
