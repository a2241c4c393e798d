// The guard of the server's door: requests of other sites' pages, for other
// host names (DNS rebinding) and of the wrong content type refused from
// their heads, as a table of the function, then through a running server.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/guard.hpp"
#include "server_fixture.hpp"

using namespace server_test;
using shower::server::GuardConfig;
using shower::server::RequestHead;

namespace {

using Opt = std::optional<std::string>;
const Opt none = std::nullopt;

struct GuardCase {
  const char* what;
  RequestHead head;
  GuardConfig config;
  int status;  // 0: taken
};

const GuardConfig loopback_8080{"127.0.0.1", 8080, {}};
const GuardConfig v6_loopback{"::1", 8080, {}};
const GuardConfig every_network{"0.0.0.0", 8080, {}};
const GuardConfig named{"shower.lan", 8080, {}};
const GuardConfig proxied{"127.0.0.1", 8080, {"shower.example.org", "Other.Example:9000"}};

RequestHead get(Opt host, Opt origin = std::nullopt) { return {"GET", "/", host, origin, std::nullopt}; }
RequestHead predict(Opt host, Opt origin, Opt type) { return {"POST", "/api/predict", host, origin, type}; }
RequestHead scan(Opt host, Opt origin, Opt type) { return {"POST", "/api/scan?year=2026", host, origin, type}; }

const std::vector<GuardCase> guard_cases = {
    // Host: the bound address or a loopback name on the server's port.
    {"the bound address", get("127.0.0.1:8080"), loopback_8080, 0},
    {"localhost", get("localhost:8080"), loopback_8080, 0},
    {"localhost in capitals", get("LOCALHOST:8080"), loopback_8080, 0},
    {"the IPv6 loopback", get("[::1]:8080"), loopback_8080, 0},
    {"another loopback address", get("127.0.0.2:8080"), loopback_8080, 0},
    {"blanks around the value", get(" 127.0.0.1:8080 "), loopback_8080, 0},
    {"a rebinding name", get("evil.example:8080"), loopback_8080, 403},
    {"a rebinding name, no port", get("evil.example"), loopback_8080, 403},
    {"the right name, another port", get("127.0.0.1:8081"), loopback_8080, 403},
    {"no port: 80, not the server's", get("127.0.0.1"), loopback_8080, 403},
    {"no port on port 80", get("localhost"), GuardConfig{"127.0.0.1", 80, {}}, 0},
    {"a port out of range", get("127.0.0.1:99999"), loopback_8080, 403},
    {"a port of letters", get("127.0.0.1:http"), loopback_8080, 403},
    {"an empty port", get("127.0.0.1:"), loopback_8080, 403},
    {"a user's part", get("evil.example@127.0.0.1:8080"), loopback_8080, 403},
    {"a name with a path", get("127.0.0.1:8080/x"), loopback_8080, 403},
    {"IPv6 without brackets", get("::1:8080"), loopback_8080, 403},
    {"brackets round a name", get("[localhost]:8080"), loopback_8080, 403},
    {"a suffix of a loopback name", get("localhost.evil.example:8080"), loopback_8080, 403},
    {"no Host", get(none), loopback_8080, 400},
    {"an empty Host", get(""), loopback_8080, 400},
    {"the bound IPv6 address", get("[::1]:8080"), v6_loopback, 0},
    {"the bound name", get("Shower.LAN:8080"), named, 0},
    {"another name of a named server", get("other.lan:8080"), named, 403},
    {"every network: an address", get("192.168.1.20:8080"), every_network, 0},
    {"every network: an IPv6 address", get("[fe80::1]:8080"), every_network, 0},
    {"every network: a name", get("evil.example:8080"), every_network, 403},
    {"an allowed name, any port", get("shower.example.org"), proxied, 0},
    {"an allowed name, capitals", get("SHOWER.example.org:443"), proxied, 0},
    {"an allowed name with its port", get("other.example:9000"), proxied, 0},
    {"an allowed name, another port", get("other.example:9001"), proxied, 403},
    {"a name not allowed", get("third.example"), proxied, 403},

    // Origin: absent (not a browser, or a same-origin GET), or the server's own.
    {"the page's own origin", get("127.0.0.1:8080", "http://127.0.0.1:8080"), loopback_8080, 0},
    {"own origin by localhost", get("localhost:8080", "http://localhost:8080"), loopback_8080, 0},
    {"own origin, capitals", get("localhost:8080", "HTTP://LocalHost:8080"), loopback_8080, 0},
    {"own origin over IPv6", get("[::1]:8080", "http://[::1]:8080"), loopback_8080, 0},
    {"another site", get("127.0.0.1:8080", "http://evil.example"), loopback_8080, 403},
    {"another site on our port", get("127.0.0.1:8080", "http://evil.example:8080"), loopback_8080, 403},
    {"our host, another port", get("127.0.0.1:8080", "http://127.0.0.1:3000"), loopback_8080, 403},
    {"our host and port over https", get("127.0.0.1:8080", "https://127.0.0.1:8080"), loopback_8080, 403},
    {"another scheme", get("127.0.0.1:8080", "file://127.0.0.1:8080"), loopback_8080, 403},
    {"the opaque origin", get("127.0.0.1:8080", "null"), loopback_8080, 403},
    {"an empty origin", get("127.0.0.1:8080", ""), loopback_8080, 403},
    {"an origin with a path", get("127.0.0.1:8080", "http://127.0.0.1:8080/x"), loopback_8080, 403},
    {"an allowed origin over https", get("shower.example.org", "https://shower.example.org"), proxied, 0},
    {"an allowed origin, its port", get("127.0.0.1:8080", "http://other.example:9000"), proxied, 0},
    {"an allowed name, the wrong port", get("127.0.0.1:8080", "http://other.example:80"), proxied, 403},
    {"every network: the page by address", get("10.0.0.5:8080", "http://10.0.0.5:8080"), every_network, 0},
    {"every network: a site's name", get("10.0.0.5:8080", "http://evil.example:8080"), every_network, 403},

    // Content-Type of the JSON route.
    {"predict as JSON", predict("127.0.0.1:8080", none, "application/json"), loopback_8080, 0},
    {"predict as JSON with a charset", predict("127.0.0.1:8080", none, "application/json; charset=utf-8"),
     loopback_8080, 0},
    {"predict as JSON, capitals", predict("127.0.0.1:8080", none, "Application/JSON"), loopback_8080, 0},
    {"predict as text", predict("127.0.0.1:8080", none, "text/plain"), loopback_8080, 415},
    {"predict as a form", predict("127.0.0.1:8080", none, "application/x-www-form-urlencoded"),
     loopback_8080, 415},
    {"predict as a multipart form", predict("127.0.0.1:8080", none, "multipart/form-data; boundary=x"),
     loopback_8080, 415},
    {"predict of no type", predict("127.0.0.1:8080", none, none), loopback_8080, 415},
    {"predict of a type that only begins so", predict("127.0.0.1:8080", none, "application/jsonx"),
     loopback_8080, 415},
    {"predict with a query", {"POST", "/api/predict?x=1", "127.0.0.1:8080", none, "text/plain"},
     loopback_8080, 415},
    {"a cross-site text predict: the origin first",
     predict("127.0.0.1:8080", "http://evil.example", "text/plain"), loopback_8080, 403},
    {"the page's predict", predict("127.0.0.1:8080", "http://127.0.0.1:8080", "application/json"),
     loopback_8080, 0},
    // The scan takes a file or a form, but not from another site.
    {"a scan's body", scan("127.0.0.1:8080", none, "application/octet-stream"), loopback_8080, 0},
    {"a scan as a form", scan("127.0.0.1:8080", none, "multipart/form-data; boundary=x"), loopback_8080, 0},
    {"the page's scan", scan("127.0.0.1:8080", "http://127.0.0.1:8080", "application/octet-stream"),
     loopback_8080, 0},
    {"a cross-site form scan", scan("127.0.0.1:8080", "http://evil.example", "multipart/form-data; boundary=x"),
     loopback_8080, 403},
    {"a scan for a rebinding name", scan("evil.example:8080", none, "text/plain"), loopback_8080, 403},
};

TEST(Guard, RefusesOtherSitesHostsAndTypes) {
  for (const GuardCase& c : guard_cases) {
    SCOPED_TRACE(c.what);
    const auto refused = shower::server::guard_request(c.head, c.config);
    ASSERT_EQ(refused ? refused->status : 0, c.status);
    if (refused) {
      ASSERT_TRUE(refused->body.contains("error"));
      EXPECT_TRUE(refused->body["error"].is_string());
      EXPECT_FALSE(refused->body["error"].get<std::string>().empty());
    }
  }
}

TEST(Guard, NamesTheHeaderRefusedAndItsValue) {
  const auto refused =
      shower::server::guard_request(get("127.0.0.1:8080", "http://evil.example"), loopback_8080);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->body["header"], "Origin");
  EXPECT_EQ(refused->body["value"], "http://evil.example");
  const auto type = shower::server::guard_request(predict("127.0.0.1:8080", none, "text/plain"), loopback_8080);
  ASSERT_TRUE(type);
  EXPECT_EQ(type->body["header"], "Content-Type");
  EXPECT_NE(type->body["error"].get<std::string>().find("application/json"), std::string::npos);
}

struct AddressCase {
  const char* address;
  bool loopback;
};

TEST(Guard, TellsLoopbackAddresses) {
  const AddressCase cases[] = {
      {"127.0.0.1", true},         {"127.0.0.2", true},   {"127.255.255.254", true},
      {"::1", true},               {"[::1]", true},       {"::ffff:127.0.0.1", true},
      {"0:0:0:0:0:0:0:1", true},   {"128.0.0.1", false},  {"0.0.0.0", false},
      {"::", false},               {"::ffff:10.0.0.1", false}, {"192.168.1.1", false},
      {"localhost", false},        {"", false},           {"126.255.255.255", false},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(shower::server::is_loopback_address(c.address), c.loopback) << c.address;
  }
}

TEST(Guard, TellsAServerReachableFromElsewhereByTheAddressBound) {
  const AddressCase cases[] = {
      // address, reachable from other machines
      {"127.0.0.1", false}, {"127.0.0.2", false},        {"127.1", false},
      {"::1", false},       {"::ffff:127.0.0.1", false}, {"localhost", false},
      {"LOCALHOST", false}, {"0.0.0.0", true},           {"::", true},
      {"", true},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(shower::server::serve_reachable_elsewhere(c.address), c.loopback) << c.address;
  }
}

// Through the server: what another site's page can send is refused before
// any computation, and the page's own requests are taken.
httplib::Result send(int port, const std::string& method, const std::string& path, const httplib::Headers& headers,
                     const std::string& body, const std::string& type) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60);
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.headers = headers;
  req.body = body;
  if (!type.empty()) req.set_header("Content-Type", type);
  return client.send(req);
}

TEST(Guard, TheServerRefusesOtherSitesAndTakesItsOwnPage) {
  RunningServer s;
  const std::string own = "http://127.0.0.1:" + std::to_string(s.port());
  const std::string catalogue = support::slurp(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  struct Row {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    std::string body, type;
    int status;
  };
  const std::vector<Row> rows = {
      {"a cross-site JSON predict", "POST", "/api/predict", {{"Origin", "http://evil.example"}},
       perseids().body(), "application/json", 403},
      {"a cross-site text predict", "POST", "/api/predict", {{"Origin", "http://evil.example"}},
       perseids().body(), "text/plain", 403},
      {"a text predict of no origin", "POST", "/api/predict", {}, perseids().body(), "text/plain", 415},
      {"a form predict", "POST", "/api/predict", {}, "q=1", "application/x-www-form-urlencoded", 415},
      {"a cross-site form scan", "POST", "/api/scan?year=2026", {{"Origin", "http://evil.example"}},
       catalogue, "multipart/form-data; boundary=x", 403},
      {"a predict for a rebinding name", "POST", "/api/predict", {{"Host", "evil.example"}},
       perseids().body(), "application/json", 403},
      {"the page for a rebinding name", "GET", "/", {{"Host", "evil.example:" + std::to_string(s.port())}},
       "", "", 403},
      {"the page's predict", "POST", "/api/predict", {{"Origin", own}}, perseids().body(),
       "application/json", 200},
      {"the page's scan", "POST", "/api/scan?year=2026", {{"Origin", own}}, catalogue,
       "application/octet-stream", 200},
      {"the page's version", "GET", "/api/version", {{"Origin", own}}, "", "", 200},
      {"a predict by localhost", "POST", "/api/predict",
       {{"Host", "localhost:" + std::to_string(s.port())}, {"Origin", "http://localhost:" + std::to_string(s.port())}},
       perseids().body(), "application/json; charset=utf-8", 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto res = send(s.port(), r.method, r.path, r.headers, r.body, r.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status) << res->body;
    const auto body = parsed(res->body);
    if (r.status != 200) {
      ASSERT_TRUE(body.is_object()) << res->body;
      EXPECT_TRUE(body.contains("error"));
      EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    }
  }
}

TEST(Guard, TakesTheNamesOfAllowHost) {
  ServeOptions o = loopback();
  o.allow_hosts = {"shower.example.org"};
  RunningServer s(o);
  auto res = send(s.port(), "POST", "/api/predict",
                  {{"Host", "shower.example.org"}, {"Origin", "https://shower.example.org"}}, perseids().body(),
                  "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->body, cli_json(perseids()));
}

}  // namespace
