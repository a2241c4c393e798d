// A request and its answer as the routes of the server see them, whatever
// engine reads and writes the bytes: the method, the path and query already
// decoded, the header fields, the body read whole (or its form's parts), and
// an answer that is either a body of text or one written in pieces as it is
// computed (sent with chunked transfer encoding).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/api.hpp"

namespace shower::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // as sent, e.g. "GET", "POST", "TRACE"
  std::string path;    // percent-decoded, without the query
  HeaderList query;    // the query's names and values, decoded, in their order
  HeaderList headers;  // the header fields as sent
  Body body;           // the body's text, or the parts of a multipart form
  // The time by which the answer is due: the time limit counted from the
  // arrival of the request's head.
  std::chrono::steady_clock::time_point deadline{};

  // The value of the first field of this name (compared without case), or
  // "" when there is none.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  bool is_multipart() const;
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;
  std::string content_type;
  std::string body;
  // When set, the body is written by this function, piece by piece, on a
  // computing thread: write(piece) returns false when the client has gone.
  std::function<void(const std::function<bool(std::string_view)>& write)> stream;
  bool close = false;  // the connection is not to be used again

  void set_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
};

// Decodes %XX escapes (and '+' as a blank where plus_is_space).
std::string percent_decode(std::string_view text, bool plus_is_space);
// The names and values of a query string "a=1&b=2".
HeaderList parse_query(std::string_view query);
// Splits a multipart/form-data body into its parts; false when it is not one.
bool parse_multipart(std::string_view content_type, std::string_view body, Body& into);

}  // namespace shower::server
