// The JSON API of shower serve: predict's answer byte for byte the command
// line's, every malformed request a 4xx with a JSON error, the body limit,
// the version and ranges, and no file of the machine served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_fixture.hpp"
#include "shower/orbit.hpp"
#include "shower/version.hpp"

using namespace server_test;

namespace {

// A few parents: a date of perihelion, a Julian date, a range of years, a
// method stopped by a failed consistency check (confined to its method), a
// hyperbola, and numbers written as a JSON writer may write them.
const std::vector<Options> orbits = {
    perseids(),
    {{{"q", "0.58597811"}, {"e", "0.96714291"}, {"peri", "111.33249"}, {"node", "58.42008"},
      {"incl", "162.26269"}, {"tp", "2446467.39532"}, {"year", "1986"}}},
    {{{"q", "0.33594951"}, {"e", "0.84833946"}, {"peri", "186.54728"}, {"node", "334.56778"},
      {"incl", "11.78142"}, {"perihelion", "2017-03-10.03668"}, {"year", "2025"}, {"to", "2027"}}},
    {{{"q", "0.275"}, {"e", "0.9988"}, {"peri", "180"}, {"node", "213"}, {"incl", "14"},
      {"perihelion", "2000-01-01"}, {"year", "2026"}}},
    {{{"q", "1.2"}, {"e", "2.5"}, {"peri", "20"}, {"node", "100"}, {"incl", "45"},
      {"perihelion", "-0044-03-15.5"}, {"year", "-44"}}},
    {{{"q", "9.5e-1"}, {"e", "0.0"}, {"peri", "-0"}, {"node", "359.99999"}, {"incl", "1E1"},
      {"tp", "2451545"}, {"year", "2000"}}},
};

TEST(ServerPredict, AnswersTheCommandLinesJsonByteForByte) {
  RunningServer s;
  auto client = s.client();
  for (const Options& o : orbits) {
    const std::string expected = cli_json(o);
    ASSERT_FALSE(expected.empty()) << o.body();
    auto res = client->Post("/api/predict", o.body(), "application/json");
    ASSERT_TRUE(res) << o.body();
    EXPECT_EQ(res->status, 200) << o.body() << "\n" << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body, expected) << o.body();
  }
  // Numbers given as strings are read as the command line reads its
  // options' texts.
  Options strings = perseids();
  std::string body = "{";
  for (const auto& [name, text] : strings.members) body += (body.size() > 1 ? ",\"" : "\"") + name + "\":\"" + text + "\"";
  body += "}";
  auto res = client->Post("/api/predict", body, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, cli_json(strings));
}

struct Refusal {
  const char* what;
  std::string body;
  std::string field;     // the member named, or empty
  std::string range;     // the range given, or empty
  std::string message;   // a part of the message
};

std::string with(const std::string& member, const std::string& json_value) {
  Options o = perseids();
  std::string s = "{";
  bool replaced = false;
  for (const auto& [name, text] : o.members) {
    if (s.size() > 1) s += ",";
    const std::string value = name == member ? json_value : name == "perihelion" ? "\"" + text + "\"" : text;
    replaced = replaced || name == member;
    s += "\"" + name + "\":" + value;
  }
  if (!replaced) s += ",\"" + member + "\":" + json_value;
  return s + "}";
}

TEST(ServerPredict, RefusesEveryMalformedRequestWithAJsonError) {
  const std::vector<Refusal> refusals = {
      {"not JSON", "{\"q\": 0.9,", "", "", "not valid JSON"},
      {"nothing", "", "", "", "empty"},
      {"an array", "[1, 2]", "", "", "not an array"},
      {"a number", "42", "", "", "single value"},
      {"two objects", "{} {}", "", "", "not valid JSON"},
      {"a member twice", "{\"q\": 1, \"q\": 2}", "", "", "given twice"},
      {"an unknown member", with("colour", "1"), "colour", "", "unknown member"},
      {"q missing", "{\"e\": 0.5}", "q", "", "missing"},
      {"q out of range", with("q", "12"), "q", "greater than 1e-08 and less than 10 AU", "12"},
      {"q not a number", with("q", "\"abc\""), "q", "greater than 1e-08 and less than 10 AU", "not a number"},
      {"q an array", with("q", "[1]"), "q", "", "must be a number"},
      {"q true", with("q", "true"), "q", "", "must be a number"},
      {"e out of range", with("e", "10"), "e", "from 0 to less than 10", "10"},
      {"peri out of range", with("peri", "360"), "peri", "from 0 to less than 360 degrees", "360"},
      {"incl out of range", with("incl", "-1"), "incl", "from 0 to less than 180 degrees", "-1"},
      {"a date of month 13", with("perihelion", "\"1992-13-11.9\""), "perihelion", "a whole number from 1 to 12", "13"},
      {"a date of day 32", with("perihelion", "\"1992-12-32\""), "perihelion", "from 0 to less than 32 days", "32"},
      {"not a date", with("perihelion", "\"yesterday\""), "perihelion", "", "not a date"},
      {"a date as a number", with("perihelion", "1992"), "perihelion", "", "must be a string"},
      {"date and tp", with("tp", "2448968.49978"), "tp", "", "one of the two"},
      {"year not whole", with("year", "2026.5"), "year", "a whole number from -9999 to 9999", "not a whole number"},
      {"year out of range", with("year", "10000"), "year", "a whole number from -9999 to 9999", "10000"},
      {"to before year", with("to", "2020"), "to", "", "before year 2026"},
      {"a thousand years and one", with("to", "3026"), "to", "", "at most 1000 years"},
      {"format csv", with("format", "\"csv\""), "format", "", "JSON only"},
  };
  RunningServer s;
  auto client = s.client();
  for (const Refusal& r : refusals) {
    auto res = client->Post("/api/predict", r.body, "application/json");
    ASSERT_TRUE(res) << r.what;
    EXPECT_EQ(res->status, 400) << r.what;
    const nlohmann::json error = parsed(res->body);
    ASSERT_TRUE(error.is_object()) << r.what << ": " << res->body;
    ASSERT_TRUE(error.contains("error")) << r.what;
    EXPECT_NE(error["error"].get<std::string>().find(r.message), std::string::npos)
        << r.what << ": " << error["error"];
    if (!r.field.empty()) {
      EXPECT_EQ(error.value("field", ""), r.field) << r.what;
    }
    if (!r.range.empty()) {
      EXPECT_EQ(error.value("range", ""), r.range) << r.what;
      EXPECT_TRUE(error.contains("value")) << r.what;
    }
  }
  // A value out of its range is named with its value as a number.
  auto res = client->Post("/api/predict", with("q", "12"), "application/json");
  ASSERT_TRUE(res);
  const nlohmann::json error = parsed(res->body);
  EXPECT_EQ(error["value"], 12.0);
  EXPECT_EQ(error["name"], "perihelion distance");
}

TEST(ServerLimits, RefusesABodyOverTheLimitAndTakesOneAtIt) {
  ServeOptions o = loopback();
  o.max_body = 1024;
  RunningServer s(o);
  auto client = s.client();
  // At the limit: the object padded with blanks to 1024 bytes is read.
  std::string body = perseids().body();
  body.resize(1024, ' ');
  auto at = client->Post("/api/predict", body, "application/json");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->status, 200);
  EXPECT_EQ(at->body, cli_json(perseids()));

  // One byte more, with its length announced.
  body += ' ';
  auto over = client->Post("/api/predict", body, "application/json");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  const nlohmann::json error = parsed(over->body);
  ASSERT_TRUE(error.is_object()) << over->body;
  EXPECT_NE(error["error"].get<std::string>().find("1024 bytes"), std::string::npos) << error;

  // Far more, sent in chunks without a length: refused as it arrives.
  const std::string piece(4096, ' ');
  auto chunked = client->Post(
      "/api/scan?year=2026",
      [&](size_t offset, httplib::DataSink& sink) {
        if (offset < 1 << 20) {
          sink.write(piece.data(), piece.size());
        } else {
          sink.done();
        }
        return true;
      },
      "text/plain");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  EXPECT_TRUE(parsed(chunked->body).is_object()) << chunked->body;

  // The server goes on answering.
  auto version = client->Get("/api/version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
}

TEST(ServerApi, VersionRangesAndWrongMethods) {
  RunningServer s;
  auto client = s.client();
  auto version = client->Get("/api/version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  const nlohmann::json v = parsed(version->body);
  EXPECT_EQ(v["version"], SHOWER_VERSION);
  EXPECT_EQ(v["page"], shower::server::Server::has_page());

  auto ranges = client->Get("/api/ranges");
  ASSERT_TRUE(ranges);
  const nlohmann::json r = parsed(ranges->body);
  ASSERT_TRUE(r["fields"].is_array());
  std::vector<std::string> fields;
  for (const auto& f : r["fields"]) {
    fields.push_back(f["field"]);
    const auto field = f["field"].get<std::string>();
    if (field == "q") {
      EXPECT_EQ(f["lower"], 1e-08);
      EXPECT_EQ(f["lower_included"], false);
      EXPECT_EQ(f["upper"], 10.0);
      EXPECT_EQ(f["range"], shower::describe_range(shower::Field::PerihelionDistance));
    }
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"q", "e", "peri", "node", "incl", "perihelion_year",
                                              "perihelion_month", "perihelion_day", "tp", "year"}));

  for (const auto& [method, path, status] : std::vector<std::tuple<std::string, std::string, int>>{
           {"GET", "/api/predict", 405},
           {"PUT", "/api/predict", 405},
           {"DELETE", "/api/scan", 405},
           {"POST", "/api/version", 405},
           {"GET", "/api/nothing", 404},
           {"POST", "/nothing", 404},
       }) {
    httplib::Request req;
    req.method = method;
    req.path = path;
    auto res = client->send(req);
    ASSERT_TRUE(res) << method << " " << path;
    EXPECT_EQ(res->status, status) << method << " " << path;
    EXPECT_TRUE(parsed(res->body).contains("error")) << method << " " << path << ": " << res->body;
  }
}

// Paths that would reach files of the machine on a server that maps paths
// to a directory. Sent as raw requests, so that no client tidies them up.
TEST(ServerPage, ServesNoFileOfTheMachine) {
  RunningServer s;
  auto client = s.client();
  for (const char* path : {"/etc/passwd", "/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
                           "/assets/../../CMakeLists.txt", "//etc/passwd", "/index.html/..",
                           "/CMakeLists.txt", "/src/server/server.cpp", "/web/index.html"}) {
    httplib::Request req;
    req.method = "GET";
    req.path = path;
    auto res = client->send(req);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_TRUE(parsed(res->body).contains("error")) << path;
    EXPECT_EQ(res->body.find("root:"), std::string::npos) << path;
  }
  auto index = client->Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(index->body.find("<html"), std::string::npos);
  // Nothing of the page may come from another host, nor be framed.
  EXPECT_NE(index->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
  EXPECT_EQ(index->get_header_value("X-Content-Type-Options"), "nosniff");
  if (shower::server::Server::has_page()) {
    EXPECT_EQ(index->body.find("http://"), std::string::npos);
    EXPECT_EQ(index->body.find("https://"), std::string::npos);
  } else {
    EXPECT_NE(index->body.find("SHOWER_WEB=ON"), std::string::npos);
  }
}

}  // namespace
