// The JSON API of shower serve: predict's answer byte for byte the command
// line's, every malformed request a 4xx with a JSON error, the body limit,
// the version and ranges, and no file of the machine served.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "server/api.hpp"
#include "server/http_message.hpp"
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
    // 3D/Biela with the epoch of its elements of 1832, far from 2029.
    {{{"q", "0.879073"}, {"e", "0.751299"}, {"peri", "221.6588"}, {"node", "250.669"}, {"incl", "13.2164"},
      {"perihelion", "1832-11-26.6152"}, {"epoch", "2390520.5"}, {"year", "2029"}}},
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

// The answer of the request parsing as the client gets it: the status and
// the JSON object of a refusal, or the years of the request taken.
std::string predict_answer(const std::string& body) {
  try {
    const shower::server::PredictRequest r = shower::server::parse_predict_request(body);
    return "taken: " + std::to_string(r.first_year) + " to " + std::to_string(r.last_year);
  } catch (const shower::server::RequestError& e) {
    return std::to_string(e.status()) + " " + e.body().dump();
  }
}

std::string scan_answer(const std::vector<std::pair<std::string, std::string>>& query) {
  shower::server::HttpRequest req;
  for (const auto& [key, value] : query) req.query.emplace_back(key, value);
  shower::server::Body body;
  body.text = "name,q,e,peri,node,incl,tp\nx,0.5,0.5,10,20,30,2451545\n";
  try {
    const shower::server::ScanRequest r = shower::server::parse_scan_request(req, body);
    return "taken: " + std::to_string(r.options.first_year) + " to " + std::to_string(r.options.last_year);
  } catch (const shower::server::RequestError& e) {
    return std::to_string(e.status()) + " " + e.body().dump();
  }
}

// Every member is named as the request names it and every value quoted as
// it was given (regression: the command line's messages were rewritten for
// the API by replacing "--q" and "max-d" wherever they stood, the value
// included, so that "q": "--e" was reported as q "e").
TEST(ServerPredict, RefusalsWordForWord) {
  const std::string q = R"j("field":"q","name":"perihelion distance","range":"greater than 1e-08 and less than 10 AU")j";
  const std::string year = R"j("name":"year of investigation","range":"a whole number from -9999 to 9999")j";
  const std::string notADate = R"j(: not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)")j";
  const struct {
    std::string body, answer;
  } cases[] = {
      {with("q", R"j("--e")j"), R"j(400 {"error":"q \"--e\": not a number",)j" + q + R"j(,"value":"--e"})j"},
      {with("q", R"j("max-d")j"), R"j(400 {"error":"q \"max-d\": not a number",)j" + q + R"j(,"value":"max-d"})j"},
      {with("q", R"j("")j"), R"j(400 {"error":"q \"\": not a number",)j" + q + R"j(,"value":""})j"},
      {with("q", "12"), R"j(400 {"error":"q: perihelion distance 12 is out of range: accepted is greater than 1e-08 and less than 10 AU",)j" + q + R"j(,"value":12.0})j"},
      {"{\"e\": 0.5}", R"j(400 {"error":"q is missing: the perihelion distance, greater than 1e-08 and less than 10 AU",)j" + q + "}"},
      {with("q", R"j("abc")j").replace(with("q", R"j("abc")j").find("\"e\":"), 4, "\"e\":[1],\"x\":"),
       R"j(400 {"error":"unknown member \"x\": the options are q, e, peri, node, incl, perihelion (YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss, TT) or tp (Julian date), year and optionally to, epoch (a date or a Julian date, TT), match, max_dsh, max_sep, max_dlambda, max_dvg, matches, site ({\"lat\", \"lon\", \"height\"}), darkness and night, and for clones of an uncertain orbit sigma or covariance, clones and seed","field":"x"})j"},
      {with("e", "[1]"), R"j(400 {"error":"e must be a number, not an array or object","field":"e"})j"},
      // A member of the wrong kind is named when its turn comes: q first.
      {with("q", R"j("abc")j").replace(with("q", R"j("abc")j").find("0.96322576"), 10, "[1]"),
       R"j(400 {"error":"q \"abc\": not a number",)j" + q + R"j(,"value":"abc"})j"},
      {with("perihelion", R"j("2000-01-+5")j"), R"j(400 {"error":"perihelion \"2000-01-+5\")j" + notADate + R"j(,"field":"perihelion","value":"2000-01-+5"})j"},
      // Regression: a blank before a signed day let the sign through.
      {with("perihelion", R"j("2000-01- +5")j"), R"j(400 {"error":"perihelion \"2000-01- +5\")j" + notADate + R"j(,"field":"perihelion","value":"2000-01- +5"})j"},
      // Regression: a text that held a field's name in words was given that
      // field's range.
      {with("perihelion", R"j("day of perihelion passage")j"), R"j(400 {"error":"perihelion \"day of perihelion passage\")j" + notADate + R"j(,"field":"perihelion","value":"day of perihelion passage"})j"},
      {with("perihelion", R"j("1992-13-11")j"), R"j(400 {"error":"perihelion: month of perihelion passage 13 is out of range: accepted is a whole number from 1 to 12","field":"perihelion","name":"month of perihelion passage","range":"a whole number from 1 to 12","value":"1992-13-11"})j"},
      // A time in UTC is turned to TT.
      {with("perihelion", R"j("1992-12-11T23:58:42Z")j"), "taken: 2026 to 2026"},
      {with("perihelion", R"j("1992-12-12T00:58:42+01:00")j"), "taken: 2026 to 2026"},
      {with("perihelion", R"j("2017-12-31T23:59:60Z")j"), R"j(400 {"error":"perihelion: second 60 of the perihelion passage is out of range: accepted is from 0 to less than 60, or 61 in a leap second (23:59:60 UTC)","field":"perihelion","value":"2017-12-31T23:59:60Z"})j"},
      {with("perihelion", R"j("1992-12-11T23:59:41")j"), "taken: 2026 to 2026"},
      {with("tp", "2448968.49978"), R"j(400 {"error":"give the perihelion passage as perihelion \"YYYY-MM-DD.ddddd\" or \"YYYY-MM-DDThh:mm:ss\" (TT) or as tp (its Julian date), one of the two","field":"tp"})j"},
      {with("perihelion", "null"), R"j(400 {"error":"give the perihelion passage as perihelion \"YYYY-MM-DD.ddddd\" or \"YYYY-MM-DDThh:mm:ss\" (TT) or as tp (its Julian date), one of the two","field":"perihelion"})j"},
      // Years in all their digits (regression: -1e+05).
      {with("year", "-100000"), R"j(400 {"error":"year: year of investigation -100000 is out of range: accepted is a whole number from -9999 to 9999","field":"year",)j" + year + R"j(,"value":-100000.0})j"},
      {with("year", R"j("2026.5")j"), R"j(400 {"error":"year \"2026.5\": not a whole number (year of investigation, a whole number from -9999 to 9999)","field":"year",)j" + year + R"j(,"value":2026.5})j"},
      {with("to", "2020"), R"j(400 {"error":"to 2020 is before year 2026","field":"to","value":2020.0})j"},
      // Exactly the largest range of one request, and one year more.
      {with("to", "3025"), "taken: 2026 to 3025"},
      {with("to", "3026"), R"j(400 {"error":"at most 1000 years in one request: ask for the range in pieces","field":"to"})j"},
  };
  for (const auto& c : cases) EXPECT_EQ(predict_answer(c.body), c.answer) << c.body;
}

TEST(ServerScan, QueryRefusalsWordForWord) {
  const std::string year = R"j("name":"year of investigation","range":"a whole number from -9999 to 9999")j";
  const struct {
    std::vector<std::pair<std::string, std::string>> query;
    std::string answer;
  } cases[] = {
      {{{"year", "2026"}}, "taken: 2026 to 2026"},
      {{{"year", "-9999"}, {"to", "9999"}}, "taken: -9999 to 9999"},  // a scan's range has no limit of its own
      {{{"to", "2027"}}, R"j(400 {"error":"year is missing: the year of investigation, a whole number from -9999 to 9999","field":"year",)j" + year + "}"},
      {{{"year", "2026"}, {"to", "2020"}}, R"j(400 {"error":"to 2020 is before year 2026","field":"to","value":2020.0})j"},
      {{{"year", "2026"}, {"to", "--year"}}, R"j(400 {"error":"to \"--year\": not a whole number (year of investigation, a whole number from -9999 to 9999)","field":"to",)j" + year + R"j(,"value":"--year"})j"},
      {{{"year", "2026"}, {"to", ""}}, R"j(400 {"error":"to \"\": not a whole number (year of investigation, a whole number from -9999 to 9999)","field":"to",)j" + year + R"j(,"value":""})j"},
      {{{"year", "-100000"}}, R"j(400 {"error":"year: year of investigation -100000 is out of range: accepted is a whole number from -9999 to 9999","field":"year",)j" + year + R"j(,"value":-100000.0})j"},
      {{{"year", "2026"}, {"max_d", "max-d"}}, R"j(400 {"error":"max_d \"max-d\": not a number","field":"max_d","value":"max-d"})j"},
      {{{"year", "2026"}, {"max_dist", "--max-dist"}}, R"j(400 {"error":"max_dist \"--max-dist\": not a number","field":"max_dist","value":"--max-dist"})j"},
      {{{"year", "2026"}, {"max_d", ""}}, R"j(400 {"error":"max_d \"\": not a number","field":"max_d","value":""})j"},
      {{{"year", "2026"}, {"all_methods", "maybe"}}, R"j(400 {"error":"all_methods \"maybe\": give 1 or 0 (true or false)","field":"all_methods"})j"},
  };
  for (const auto& c : cases) {
    std::string query;
    for (const auto& [key, value] : c.query) query += "&" + key + "=" + value;
    EXPECT_EQ(scan_answer(c.query), c.answer) << query;
  }
}

// A date and time is the date with its fraction: the same answer, byte for
// byte, as the command line's for the date.
// The epoch as a date (a JSON string) is the epoch of its Julian date; one
// that is neither is refused with the member's name.
TEST(ServerPredict, TheEpochAsADateOrAJulianDate) {
  RunningServer s;
  auto client = s.client();
  auto res = client->Post("/api/predict", with("epoch", R"j("1992-12-04")j"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(nlohmann::json::parse(res->body)["orbit"]["epoch_jd"], 2448960.5);
  EXPECT_EQ(res->body, client->Post("/api/predict", with("epoch", "2448960.5"), "application/json")->body);
  res = client->Post("/api/predict", with("epoch", R"j("soon")j"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(nlohmann::json::parse(res->body)["field"], "epoch");
}

TEST(ServerPredict, ADateAndTimeOfIso8601) {
  RunningServer s;
  auto client = s.client();
  auto res = client->Post("/api/predict", with("perihelion", R"j("1992-12-11T23:59:40.992")j"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->body, cli_json(perseids()));
}

// The predictions stop at the time limit between two years: 503, and the
// years done said (a clock of the test's, one second a year).
TEST(ServerPredict, PastItsTimeLimitAnswers503AfterTheYearsDone) {
  using Clock = std::chrono::steady_clock;
  const shower::server::PredictRequest request = shower::server::parse_predict_request(with("to", "2030"));
  shower::server::YearContexts contexts(4);
  const Clock::time_point start{};
  const struct {
    double limit;  // [s]
    std::string answer;
  } cases[] = {
      {-0.5, R"j(503 {"error":"the request's time limit was reached after 0 years: ask for fewer"})j"},
      {2.5, R"j(503 {"error":"the request's time limit was reached after 3 years: ask for fewer"})j"},
      {3.5, R"j(503 {"error":"the request's time limit was reached after 4 years: ask for fewer"})j"},
      {4.0, "answered"},  // the fifth year starts at 4 s, at the limit and not past it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    int asked = 0;
    const auto clock = [&] { return start + std::chrono::seconds(asked++); };
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.limit));
    std::string answer;
    try {
      answer = shower::server::predict_response(request, contexts, deadline, clock);
      EXPECT_EQ(answer, cli_json(Options{{{"q", "0.95951616"}, {"e", "0.96322576"}, {"peri", "152.98217"},
                                         {"node", "139.38119"}, {"incl", "113.45382"},
                                         {"perihelion", "1992-12-11.99978"}, {"year", "2026"}, {"to", "2030"}}}));
      answer = "answered";
    } catch (const shower::server::RequestError& e) {
      answer = std::to_string(e.status()) + " " + e.body().dump();
    }
    EXPECT_EQ(answer, c.answer);
  }

  // A stopping server ends the years too, whatever the time left.
  const std::atomic<bool> stopping{true};
  try {
    shower::server::predict_response(request, contexts, Clock::now() + std::chrono::hours(1), &stopping);
    ADD_FAILURE() << "answered while the server stops";
  } catch (const shower::server::RequestError& e) {
    EXPECT_EQ(std::to_string(e.status()) + " " + e.body().dump(), R"j(503 {"error":"the server is shutting down"})j");
  }

  // On a running server with a short limit, a long range is cut between
  // two years.
  ServeOptions o = loopback();
  o.time_limit = 0.2;
  RunningServer s(o);
  auto res = s.client()->Post("/api/predict", with("to", "3025"), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  const std::string error = parsed(res->body).value("error", "");
  const std::string before = "the request's time limit was reached after ", after = " years: ask for fewer";
  ASSERT_EQ(error.rfind(before, 0), 0u) << error;
  ASSERT_GT(error.size(), before.size() + after.size());
  EXPECT_EQ(error.substr(error.size() - after.size()), after) << error;
  EXPECT_LT(std::stoi(error.substr(before.size())), 1000) << error;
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

namespace {

// A scan's catalogue is counted as it is read, and the count ends at the
// deadline, at the server's stop and as soon as the cap of object-years is
// passed, so that no body holds the scan's slot past the limits.
TEST(ServerScanCount, EndsAtTheDeadlineTheStopAndTheCap) {
  const std::string comets = support::slurp(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  const auto now = std::chrono::steady_clock::now();
  struct Case {
    const char* what;
    std::chrono::steady_clock::time_point deadline;
    bool stopping;
    long long cap;
    int years;
    int status;          // 0: counted
    long long at_least;  // the objects counted when the cap was passed
  };
  for (const Case& c : std::vector<Case>{
           {"counted", now + std::chrono::hours(1), false, 100000, 1, 0, 0},
           {"past the deadline", now - std::chrono::seconds(1), false, 100000, 1, 503, 0},
           {"the server stopping", now + std::chrono::hours(1), true, 100000, 1, 503, 0},
           {"over the cap in one year", now + std::chrono::hours(1), false, 100, 1, 413, 101},
           {"over the cap in ten years", now + std::chrono::hours(1), false, 100, 10, 413, 11},
       }) {
    SCOPED_TRACE(c.what);
    shower::server::ScanRequest request;
    request.text = comets;
    request.file = "ELEMENTS.COMET";
    request.options.first_year = 2026;
    request.options.last_year = 2026 + c.years - 1;
    const std::atomic<bool> stopping{c.stopping};
    try {
      shower::server::count_objects(request, c.deadline, stopping, c.cap);
      EXPECT_EQ(c.status, 0);
      EXPECT_EQ(request.objects, 3788);
    } catch (const shower::server::RequestError& e) {
      ASSERT_EQ(e.status(), c.status) << e.what();
      if (c.status == 413) {
        EXPECT_EQ(e.body()["objects_at_least"], c.at_least);
        EXPECT_EQ(e.body()["max_object_years"], c.cap);
      }
    }
  }
}

}  // namespace
