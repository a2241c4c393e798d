// A server of the tests: started in this process on a free port of the
// loopback address, stopped at the end of its scope; and the requests the
// tests send to it, with the command line's answers to compare with.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/program.hpp"
#include "server/server.hpp"

namespace server_test {

using shower::server::ServeOptions;

inline ServeOptions loopback() {
  ServeOptions o;
  o.host = "127.0.0.1";
  o.port = 0;
  return o;
}

class RunningServer {
 public:
  explicit RunningServer(const ServeOptions& options = loopback()) : server_(options) {
    port_ = server_.bind();
    thread_ = std::thread([this] { ran_ = server_.run(); });
  }
  ~RunningServer() { stop(); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  bool ran() const { return ran_; }
  shower::server::Server& server() { return server_; }

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(120);
    c->set_write_timeout(60);
    c->set_connection_timeout(10);
    return c;
  }

 private:
  shower::server::Server server_;
  int port_ = 0;
  bool ran_ = false;
  std::thread thread_;
};

// The options of predict as a request's members and as the command line's
// arguments, from the same texts.
struct Options {
  std::vector<std::pair<std::string, std::string>> members;  // name, text (a JSON number or string)

  std::string body() const {
    std::string s = "{";
    for (const auto& [name, text] : members) {
      if (s.size() > 1) s += ",";
      const bool number = name != "perihelion";
      s += "\"" + name + "\":" + (number ? text : "\"" + text + "\"");
    }
    return s + "}";
  }
  std::vector<std::string> arguments() const {
    std::vector<std::string> a = {"predict"};
    for (const auto& [name, text] : members) {
      a.push_back("--" + name);
      a.push_back(text);
    }
    a.push_back("--format");
    a.push_back("json");
    return a;
  }
};

inline Options perseids() {
  return {{{"q", "0.95951616"},
           {"e", "0.96322576"},
           {"peri", "152.98217"},
           {"node", "139.38119"},
           {"incl", "113.45382"},
           {"perihelion", "1992-12-11.99978"},
           {"year", "2026"}}};
}

// A JSON object's text with more members at its end ("a":1,"b":2).
inline std::string withMembers(const std::string& body, const std::string& more) {
  return body.substr(0, body.size() - 1) + "," + more + "}";
}

// The command line's answer (standard output) to the same options.
inline std::string cli_json(const Options& o) { return support::runWith(o.arguments()).out; }

// POST with the answer's body handed to receive as it arrives (false from
// receive: the client goes away).
inline httplib::Result post_streaming(httplib::Client& client, const std::string& path, const std::string& body,
                                      std::function<bool(const char*, size_t)> receive) {
  httplib::Request req;
  req.method = "POST";
  req.path = path;
  req.body = body;
  req.set_header("Content-Type", "text/plain");
  req.content_receiver = [receive](const char* data, size_t n, uint64_t, uint64_t) { return receive(data, n); };
  return client.send(req);
}

inline nlohmann::json parsed(const std::string& text) {
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace server_test
