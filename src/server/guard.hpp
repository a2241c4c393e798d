// The guard of the server's door: which requests may be taken at all, decided
// from the request's head alone, before its body is read.
//
// A page of another site open in the user's browser can send requests to a
// server on the loopback address: a form or a fetch of a "simple" content
// type (text/plain, a form) goes out without asking the server first, and
// the browser then carries the page's Origin. A page whose own name was
// made to resolve to 127.0.0.1 (DNS rebinding) can even read the answers,
// but its requests then carry that name as Host. So a request is refused
//  - when it has an Origin that is not the server's own (403),
//  - when its Host is not the address the server listens on, a loopback
//    name or address, or a name allowed by serve --allow-host (403),
//  - on the JSON routes, when its body is not declared application/json
//    (415): no form of another page can send that type without the
//    browser asking the server first, which it does not answer.
// Pure: no state, safe on any number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace shower::server {

// What the guard reads of a request: the method, the path (without the
// query) and the values of three headers, each absent or as received.
struct RequestHead {
  std::string method;
  std::string target;
  std::optional<std::string> host;
  std::optional<std::string> origin;
  std::optional<std::string> content_type;
};

// The server as its clients name it: the address it was bound to (as given
// to --host: a numeric address, a name, or a wildcard such as 0.0.0.0 or
// ::), the port it listens on, and the further names of --allow-host, each a
// name or an address, alone (any port) or as NAME:PORT.
struct GuardConfig {
  std::string bound_address = "127.0.0.1";
  int port = 8080;
  std::vector<std::string> allowed_hosts;
};

// A request refused: its status and the API's JSON error object,
// {"error": message, ...} with the header refused and its value.
struct GuardRefusal {
  int status = 403;
  nlohmann::json body;
};

// True for a host as Host and --allow-host give it: a name or an IPv4
// address, or an IPv6 address in brackets, each optionally with ":PORT".
bool is_host(std::string_view text);

// Nothing when the request may go on; otherwise why not.
std::optional<GuardRefusal> guard_request(const RequestHead& head, const GuardConfig& config);

// True for a numeric address of this machine alone: 127.0.0.0/8, ::1 and
// ::ffff:127.x.y.z (IPv4 in IPv6). Names and wildcards are not loopback
// addresses (a name is resolved first: see serve_reachable_elsewhere).
bool is_loopback_address(std::string_view address);

// True when listening on the address serves other machines: every address
// it resolves to (a name such as LOCALHOST is resolved as the server
// resolves it) is checked, and an address that does not resolve counts as
// reachable.
bool serve_reachable_elsewhere(const std::string& address);

}  // namespace shower::server
