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
  // The epoch of the elements goes with them: the comet list gives it as an
  // MJD in columns 46-51 (3D/Biela's -9480, of 1832), JD = MJD + 2400000.5.
  const nlohmann::json biela = nlohmann::json::parse(c->Get("/api/comets?name=3D")->body);
  ASSERT_EQ(namesOf(biela), std::vector<std::string>{"3D/Biela"});
  EXPECT_EQ(biela["objects"][0]["epoch_jd"], -9480 + 2400000.5);
  EXPECT_EQ(biela["objects"][0]["epoch_date"].get<std::string>().substr(0, 5), "1832-");
  // Several: the first 20 and the count of all.
  const nlohmann::json many = nlohmann::json::parse(c->Get("/api/comets?name=P%2F")->body);
  EXPECT_EQ(many["exact"], false);
  EXPECT_GT(many["count"].get<int>(), 100);
  EXPECT_EQ(many["objects"].size(), 20u);
  // None.
  const nlohmann::json none = nlohmann::json::parse(c->Get("/api/comets?name=xyzzy")->body);
  EXPECT_EQ(none["count"], 0);
  EXPECT_TRUE(none["objects"].empty());
  // Refused: no name, a blank one, an option unknown, a name twice.
  const struct {
    const char* path;
    const char* error;
  } refused[] = {
      {"/api/comets", "give the name to find: ?name=109P"},
      {"/api/comets?name=%20", "give the name to find: ?name=109P"},
      {"/api/comets?name=1P&year=2026", "unknown option \"year\": the options are name"},
      {"/api/comets?name=1P&name=2P", "name is given twice: search for one name at a time"},
  };
  for (const auto& r : refused) {
    auto got = c->Get(r.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 400) << r.path;
    EXPECT_EQ(nlohmann::json::parse(got->body)["error"], r.error) << got->body;
  }
  auto twice = c->Post("/api/objects?name=Phaethon&name=Eros", "name,q,e,peri,node,incl,tp\n", "text/plain");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 400);
  EXPECT_EQ(nlohmann::json::parse(twice->body)["error"], "name is given twice: search for one name at a time");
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

// The epoch of each object sent, where its catalogue gives one: the MPC's
// packed epoch, the CSV's epoch column; none in a CSV by perihelion time.
TEST(ServerObjects, TheEpochOfTheObjectsFound) {
  struct Case {
    const char* what;
    std::string catalogue;
    const char* name;
    nlohmann::json epoch_jd;
  };
  const std::vector<Case> cases = {
      {"a CSV by mean anomaly", "full_name,a,e,i,om,w,ma,epoch\nX,1.27,0.89,22.3,265.2,322.2,10.5,2461000.5\n", "X",
       2461000.5},
      {"a CSV by perihelion time", "name,q,e,i,node,peri,tp\nX,0.14,0.89,22.3,265.2,322.2,2461000.5\n", "X", nullptr},
  };
  RunningServer s;
  for (const Case& c : cases) {
    auto res = s.client()->Post(std::string("/api/objects?name=") + c.name, c.catalogue, "text/plain");
    ASSERT_TRUE(res) << c.what;
    ASSERT_EQ(res->status, 200) << c.what << ": " << res->body;
    const nlohmann::json a = nlohmann::json::parse(res->body);
    ASSERT_EQ(a["objects"].size(), 1u) << c.what << ": " << res->body;
    EXPECT_EQ(a["objects"][0]["epoch_jd"], c.epoch_jd) << c.what;
    EXPECT_EQ(a["objects"][0]["epoch_date"].is_null(), c.epoch_jd.is_null()) << c.what;
  }
}

// A body that is no catalogue, or whose reading ends before its end, is
// refused with the reason and its line (an object of the name may be in the
// part not read); a catalogue with a bad line answers with its problems.
TEST(ServerObjects, WhyACatalogueCouldNotBeRead) {
  const std::string text = support::slurp(COMETS);
  const std::string gz = support::gzipOf(text);
  const struct {
    const char* what;
    std::string body;
    const char* error;    // held by the error's message
    const char* problem;  // held by the first problem's line
  } refused[] = {
      {"no catalogue", "hello\nworld\n", "the file is not a catalogue of a known format",
       "x.gz:1: cannot be read: not a catalogue"},
      {"gzip cut at half", gz.substr(0, gz.size() / 2), "could not be read to its end (line ",
       ": cannot be read: gzip data cut short"},
      {"gzip cut in its trailer", gz.substr(0, gz.size() - 3), "could not be read to its end", "gzip data cut short"},
  };
  RunningServer s;
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    auto res = s.client()->Post("/api/objects?name=tuttle&file=x.gz", c.body, "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    const nlohmann::json a = nlohmann::json::parse(res->body);
    EXPECT_NE(a["error"].get<std::string>().find(c.error), std::string::npos) << res->body;
    ASSERT_FALSE(a["problems"].empty()) << res->body;
    EXPECT_NE(a["problems"].back().get<std::string>().find(c.problem), std::string::npos) << res->body;
  }
  // A line unreadable among good ones: the objects are found, the problem
  // is listed.
  std::string oneBad = text;
  const std::size_t third = oneBad.find('\n', oneBad.find('\n', oneBad.find('\n') + 1) + 1) + 1;
  oneBad.insert(third, "not a comet line at all\n");
  auto before = s.client()->Post("/api/objects?name=tuttle&file=x.txt", text, "text/plain");
  auto res = s.client()->Post("/api/objects?name=tuttle&file=x.txt", oneBad, "text/plain");
  ASSERT_TRUE(res && before);
  ASSERT_EQ(res->status, 200) << res->body;
  const nlohmann::json a = nlohmann::json::parse(res->body);
  const nlohmann::json b = nlohmann::json::parse(before->body);
  EXPECT_EQ(a["count"], 3);
  EXPECT_EQ(a["unreadable"], b["unreadable"].get<int>() + 1);
  ASSERT_EQ(a["problems"].size(), b["problems"].size() + 1) << res->body;
  EXPECT_EQ(a["problems"][0]["line"], 4);  // after the two header lines and the first comet
  EXPECT_EQ(a["problems"][0]["unreadable"], true);
  EXPECT_EQ(a["problems"][0]["file"], "x.txt");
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
