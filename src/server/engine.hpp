// The HTTP engine of `shower serve`: event-driven on Boost.Beast over
// Boost.Asio, a few threads serving every connection (a connection costs no
// thread), and bounds on what a connection may hold:
//   - the whole request head must arrive within a deadline (not per byte),
//   - the head is limited in size and in its number of fields,
//   - the body is limited in size (a declared length over it is refused at
//     once) and must arrive within the request's time limit,
//   - at most so many connections are open; one beyond is answered 503 and
//     closed at once,
//   - a kept-alive connection idle for a short time is closed.
// The engine reads each request whole and hands it to the server's
// dispatcher, which answers on any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_message.hpp"

namespace shower::server {

struct EngineLimits {
  std::chrono::milliseconds head_timeout{
      10000};  // the whole head, from the connection or its first byte
  std::chrono::milliseconds idle_timeout{
      5000};  // a kept-alive connection waiting for its next request
  std::chrono::milliseconds write_timeout{30000};  // each piece of an answer written
  std::size_t max_head = 16384;                    // request line and header fields [bytes]
  std::size_t max_fields = 100;                    // header fields of one request
  std::size_t max_body = std::size_t{32} << 20;    // request body [bytes]
  std::size_t max_connections = 1000;              // open at once
  double time_limit = 300.0;                       // a request's whole time [s]
  int threads = 2;                                 // threads serving the connections
  HeaderList common_headers;                       // written on every answer
};

// One request read by the engine, and the way back to its client. respond()
// and the stream's calls may come from any thread; each at most once per
// request, respond() or begin_stream()...end_stream().
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual HttpRequest& request() = 0;
  virtual void respond(HttpResponse response) = 0;
  // Writes the status and header fields of a streamed answer and waits for
  // them to be sent; false when the client has gone.
  virtual bool begin_stream(const HttpResponse& head) = 0;
  // Sends one piece and waits for it to be written; false when the client
  // has gone (or stopped reading for longer than the write timeout).
  virtual bool write(std::string_view piece) = 0;
  virtual void end_stream() = 0;
};

class HttpEngine {
 public:
  using Dispatch = std::function<void(std::shared_ptr<Exchange>)>;
  // Asked of every request once its head is read, before its body: an
  // answer refuses it (the connection is then closed), nothing lets it on.
  using HeadCheck = std::function<std::optional<HttpResponse>(const HttpRequest& head)>;
  HttpEngine(const EngineLimits& limits, HeadCheck check, Dispatch dispatch);
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // Listens on host:port (0: a free port); returns the port. Throws
  // std::runtime_error when the address cannot be bound.
  int bind(const std::string& host, int port);
  // Serves until stop() and until every answer in progress is written.
  void run();
  // Stops accepting, closes every connection waiting for a request; those
  // being answered are closed after their answer.
  void stop();
  // Connections open now, and those refused because the cap was reached.
  std::size_t open_connections() const;
  unsigned long long refused_connections() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shower::server
