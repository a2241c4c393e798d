#include "server/guard.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace shower::server {

namespace {

using json = nlohmann::json;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A host as a request names it: the name or address (lower case, an IPv6
// address without its brackets) and the port, or none when not given.
struct HostPort {
  std::string name;
  std::optional<int> port;
};

std::optional<int> port_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// "name", "name:port", "[v6]" or "[v6]:port"; nothing for any other text
// (an empty name, a bad port, an IPv6 address without brackets, a user's
// part "a@b", a path).
std::optional<HostPort> parse_host_port(std::string_view text) {
  HostPort hp;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    hp.name = lower(text.substr(1, close - 1));
    rest = text.substr(close + 1);
    in6_addr a6{};
    if (inet_pton(AF_INET6, hp.name.c_str(), &a6) != 1) return std::nullopt;
  } else {
    const std::size_t colon = text.find(':');
    hp.name = lower(text.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    if (hp.name.empty()) return std::nullopt;
    for (const char c : hp.name) {
      const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
      if (!ok) return std::nullopt;
    }
  }
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    hp.port = port_number(rest.substr(1));
    if (!hp.port) return std::nullopt;
  }
  return hp;
}

// The bound address as a client names it: lower case, without brackets.
std::string bound_name(const std::string& address) {
  std::string name = lower(address);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  return name;
}

bool is_wildcard(const std::string& name) {
  return name.empty() || name == "0.0.0.0" || name == "::" || name == "0:0:0:0:0:0:0:0";
}

bool is_numeric_address(const std::string& name) {
  in_addr a4{};
  in6_addr a6{};
  return inet_pton(AF_INET, name.c_str(), &a4) == 1 || inet_pton(AF_INET6, name.c_str(), &a6) == 1;
}

// A name of the server itself on its own port: the bound address, a
// loopback name or address, or, when it listens on every address, any
// numeric address (an address cannot be made to point elsewhere, as a name
// can).
bool own_name(const std::string& name, const GuardConfig& config) {
  const std::string bound = bound_name(config.bound_address);
  if (name == "localhost" || is_loopback_address(name)) return true;
  if (is_wildcard(bound)) return is_numeric_address(name);
  return name == bound;
}

// A name of --allow-host, with the port it was given with (any port when it
// was given alone).
bool allowed_name(const HostPort& hp, const GuardConfig& config, int port) {
  for (const std::string& allowed : config.allowed_hosts) {
    const std::optional<HostPort> a = parse_host_port(allowed);
    if (a && a->name == hp.name && (!a->port || *a->port == port)) return true;
  }
  return false;
}

GuardRefusal refusal(int status, const std::string& header, const std::string& value,
                     const std::string& message) {
  return {status, json{{"error", message}, {"header", header}, {"value", value}}};
}

// The path of a request target, without its query.
std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

}  // namespace

bool is_host(std::string_view text) { return parse_host_port(text).has_value(); }

bool is_loopback_address(std::string_view address) {
  const std::string name = bound_name(std::string(address));
  in_addr a4{};
  if (inet_pton(AF_INET, name.c_str(), &a4) == 1) {
    return (ntohl(a4.s_addr) >> 24) == 127;
  }
  in6_addr a6{};
  if (inet_pton(AF_INET6, name.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
  }
  return false;
}

bool serve_reachable_elsewhere(const std::string& address) {
  // Resolved as the server resolves its --host: passive, any family.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (address.empty() || getaddrinfo(address.c_str(), "0", &hints, &found) != 0 || !found) return true;
  bool elsewhere = false;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = a->ai_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    if (!inet_ntop(a->ai_family, raw, text, sizeof text) || !is_loopback_address(text)) elsewhere = true;
  }
  freeaddrinfo(found);
  return elsewhere;
}

std::optional<GuardRefusal> guard_request(const RequestHead& head, const GuardConfig& config) {
  // The Host: the server under one of its own names, or a name allowed.
  if (!head.host || trimmed(*head.host).empty()) {
    return GuardRefusal{400, json{{"error", "the request has no Host header"}, {"header", "Host"}}};
  }
  const std::string host(trimmed(*head.host));
  const std::optional<HostPort> hp = parse_host_port(host);
  const int host_port = hp && hp->port ? *hp->port : 80;
  if (!hp || !((own_name(hp->name, config) && host_port == config.port) ||
               allowed_name(*hp, config, host_port))) {
    return refusal(403, "Host", host,
                   "the request is for host \"" + host +
                       "\", not this server's address (serve --allow-host NAME allows another name)");
  }

  // The Origin, when a browser sends one: this server's own page, served
  // over http from the same host and port, or a name allowed (also over
  // https, as behind a proxy).
  if (head.origin) {
    const std::string origin(trimmed(*head.origin));
    bool own = false;
    const std::size_t sep = origin.find("://");
    if (sep != std::string::npos) {
      const std::string scheme = lower(std::string_view(origin).substr(0, sep));
      const std::optional<HostPort> o = parse_host_port(std::string_view(origin).substr(sep + 3));
      if (o && (scheme == "http" || scheme == "https")) {
        const int port = o->port ? *o->port : scheme == "https" ? 443 : 80;
        own = (scheme == "http" && own_name(o->name, config) && port == config.port) ||
              allowed_name(*o, config, port);
      }
    }
    if (!own) {
      return refusal(403, "Origin", origin,
                     "requests from the page at \"" + origin + "\" are not answered: only this server's "
                     "own page may use its API");
    }
  }

  // The JSON routes take JSON only (parameters such as charset allowed).
  if (head.method == "POST" && (path_of(head.target) == "/api/predict" || path_of(head.target) == "/api/clones")) {
    const std::string given = head.content_type ? std::string(trimmed(*head.content_type)) : "";
    const std::string media = lower(trimmed(std::string_view(given).substr(0, given.find(';'))));
    if (media != "application/json") {
      return refusal(415, "Content-Type", given,
                     "the body of " + std::string(path_of(head.target)) + " must be sent as "
                     "Content-Type: application/json" + (given.empty() ? "" : ", not " + given));
    }
  }
  return std::nullopt;
}

}  // namespace shower::server
