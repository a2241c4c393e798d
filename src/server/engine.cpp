#include "server/engine.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace shower::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::string error_body(const std::string& message) {
  return nlohmann::json{{"error", message}}.dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace) +
         "\n";
}

bool iequal_prefix(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  }
  return true;
}

// What the value of a refused Content-Length says. The parser stops at the
// field it refuses, the fields before it consumed: the text left begins with
// that field. A length refused although it is a number of bytes can only be
// one that contradicts an earlier length or a transfer coding.
enum class LengthFault { Conflict, Uncountable, NotANumber };
LengthFault length_fault(std::string_view rest) {
  constexpr std::string_view name = "content-length:";
  if (!iequal_prefix(rest, 0, name)) return LengthFault::NotANumber;
  std::string_view value = rest.substr(name.size());
  value = value.substr(0, value.find('\r'));
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  const bool negative = !value.empty() && value.front() == '-';
  if (negative) value.remove_prefix(1);
  if (value.empty() ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return LengthFault::NotANumber;
  }
  // A count of bytes beyond 2^64 - 1 (20 digits) cannot be held.
  while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
  const bool countable =
      value.size() < 20 || (value.size() == 20 && value <= "18446744073709551615");
  return negative || !countable ? LengthFault::Uncountable : LengthFault::Conflict;
}

class Session;

}  // namespace

struct HttpEngine::Impl {
  Impl(const EngineLimits& l, HeadCheck c, Dispatch d)
      : limits(l), check(std::move(c)), dispatch(std::move(d)) {}

  EngineLimits limits;
  HeadCheck check;
  Dispatch dispatch;
  // Declared before the context, whose end may destroy the last sessions.
  mutable std::mutex mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  net::io_context ioc;
  tcp::acceptor acceptor{net::make_strand(ioc)};
  net::steady_timer retry{acceptor.get_executor()};
  std::atomic<bool> stopping{false};
  std::atomic<unsigned long long> refused{0};

  void accept();
  void refuse(tcp::socket socket);
  std::size_t open() const {
    std::lock_guard lock(mutex);
    return sessions.size();
  }
};

namespace {

class Session : public Exchange, public std::enable_shared_from_this<Session> {
 public:
  Session(HttpEngine::Impl& engine, tcp::socket socket)
      : e_(engine),
        stream_(std::move(socket)),
        stop_timer_(stream_.get_executor()),
        buffer_(engine.limits.max_head + 1024) {}
  ~Session() override {
    std::lock_guard lock(e_.mutex);
    e_.sessions.erase(this);
  }

  void start() {
    {
      std::lock_guard lock(e_.mutex);
      e_.sessions.emplace(this, weak_from_this());
    }
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_head(); });
  }

  // On the connection's strand, when the server stops: closes it when it is
  // waiting for a request; an answer being written has a short while left.
  void stop_if_waiting() {
    if (state_ == State::Reading || state_ == State::Lingering) return close();
    if (state_ != State::Working) return;
    // A write in progress keeps the expiry it began with: a timer of its
    // own ends it.
    stop_timer_.expires_after(stop_write_timeout);
    stop_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->close();
    });
  }

  net::any_io_executor executor() { return stream_.get_executor(); }

  HttpRequest& request() override { return request_; }

  void respond(HttpResponse response) override {
    net::post(stream_.get_executor(),
              [self = shared_from_this(), r = std::move(response)]() mutable {
                self->write_answer(std::move(r), false);
              });
  }

  bool begin_stream(const HttpResponse& r) override {
    std::promise<bool> sent;
    net::post(stream_.get_executor(), [self = shared_from_this(), &r, &sent] {
      if (self->state_ == State::Closed) return sent.set_value(false);
      self->head_.emplace();
      auto& head = *self->head_;
      head.version(self->version_);
      head.result(static_cast<unsigned>(r.status));
      self->fill_fields(head, r);
      head.chunked(true);
      head.keep_alive(self->keep_alive_ && !r.close && !self->e_.stopping);
      self->serializer_.emplace(head);
      self->arm_write();
      http::async_write_header(self->stream_, *self->serializer_,
                               [self, &sent](beast::error_code ec, std::size_t) {
                                 if (ec) self->close();
                                 sent.set_value(!ec);
                               });
    });
    const bool ok = sent.get_future().get();
    broken_ = !ok;
    return ok;
  }

  bool write(std::string_view piece) override {
    if (broken_) return false;
    if (piece.empty()) return true;  // an empty chunk would end the answer
    std::promise<bool> sent;
    net::post(stream_.get_executor(), [self = shared_from_this(), piece, &sent] {
      if (self->state_ == State::Closed) return sent.set_value(false);
      self->arm_write();
      net::async_write(self->stream_,
                       http::make_chunk(net::const_buffer(piece.data(), piece.size())),
                       [self, &sent](beast::error_code ec, std::size_t) {
                         if (ec) self->close();
                         sent.set_value(!ec);
                       });
    });
    broken_ = !sent.get_future().get();
    return !broken_;
  }

  void end_stream() override {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->state_ == State::Closed || self->broken_) return self->close();
      self->arm_write();
      net::async_write(self->stream_, http::make_chunk_last(),
                       [self](beast::error_code ec, std::size_t) {
                         if (ec) return self->close();
                         self->after_answer(self->head_->keep_alive(), false);
                       });
    });
  }

 private:
  enum class State { Reading, Working, Lingering, Closed };
  static constexpr std::chrono::seconds stop_write_timeout{2};

  // The time a piece of an answer may take to be written: once the server
  // stops, a client that does not read keeps it no longer than a moment.
  void arm_write() {
    stream_.expires_after(e_.stopping ? stop_write_timeout : e_.limits.write_timeout);
  }

  // Waits for the next request of a kept-alive connection: at most the idle
  // time for its first byte, then the head's deadline for the rest.
  void wait_next() {
    if (buffer_.size() > 0) return read_head();
    state_ = State::Reading;
    stream_.expires_after(e_.limits.idle_timeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (self->state_ == State::Closed) return;
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->read_head();
                            });
  }

  void read_head() {
    if (e_.stopping) return close();
    state_ = State::Reading;
    parser_.emplace();
    parser_->header_limit(
        static_cast<std::uint32_t>(std::min<std::size_t>(e_.limits.max_head, UINT32_MAX)));
    parser_->body_limit(e_.limits.max_body);
    stream_.expires_after(e_.limits.head_timeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
  }

  void on_head(beast::error_code ec) {
    if (state_ == State::Closed) return;
    if (ec) {
      if (ec == http::error::end_of_stream || ec == net::error::eof ||
          ec == net::error::operation_aborted || ec == net::error::connection_reset) {
        return close();
      }
      // A head not whole by its deadline: the stream has closed the
      // connection already, with no word possible.
      if (ec == beast::error::timeout) return close();
      if (ec == http::error::header_limit) {
        return refuse(431, "the request head is larger than the limit of " +
                               std::to_string(e_.limits.max_head) + " bytes (serve --max-head)");
      }
      if (ec == http::error::body_limit) return refuse_body_size();
      if (ec == http::error::bad_transfer_encoding) {
        // A transfer coding beside a length, or given twice: the body's end
        // is in doubt.
        return refuse(400, "the request gives Transfer-Encoding beside Content-Length, or twice");
      }
      if (ec == http::error::bad_content_length) {
        const auto data = buffer_.cdata();
        switch (
            length_fault(std::string_view(static_cast<const char*>(data.data()), data.size()))) {
          case LengthFault::Uncountable:
            return refuse_body_size();  // negative, or beyond any count
          case LengthFault::Conflict:
            return refuse(400,
                          "the request gives Content-Length twice with different values, or beside "
                          "Transfer-Encoding");
          case LengthFault::NotANumber:
            return refuse(400, "the request's Content-Length is not a number of bytes");
        }
      }
      return refuse(400, "bad request: " + ec.message());
    }
    const auto& head = parser_->get();
    std::size_t fields = 0;
    for (auto it = head.begin(); it != head.end(); ++it) ++fields;
    if (fields > e_.limits.max_fields) {
      return refuse(431, "the request has more than " + std::to_string(e_.limits.max_fields) +
                             " header fields (serve --max-fields)");
    }
    request_ = HttpRequest{};
    request_.method = std::string(head.method_string());
    const std::string_view target(head.target().data(), head.target().size());
    const std::size_t question = target.find('?');
    request_.path = percent_decode(target.substr(0, question), false);
    if (question != std::string_view::npos)
      request_.query = parse_query(target.substr(question + 1));
    for (const auto& field : head) {
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request_.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(e_.limits.time_limit));
    version_ = head.version();
    keep_alive_ = head.keep_alive();
    head_only_ = head.method() == http::verb::head;
    if (e_.check) {
      if (std::optional<HttpResponse> refusal = e_.check(request_)) {
        // Refused before its body is read: the connection is not kept.
        keep_alive_ = false;
        refusal->close = true;
        return write_answer(std::move(*refusal), true);
      }
    }
    if (parser_->is_done()) return hand_over();
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      // The client waits for a word before it sends its body (curl does,
      // for a large file).
      static const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
      arm_write();
      return net::async_write(stream_, net::buffer(go_on),
                              [self = shared_from_this()](beast::error_code e, std::size_t) {
                                if (self->state_ == State::Closed) return;
                                if (e) return self->close();
                                self->read_body();
                              });
    }
    read_body();
  }

  // The body within the request's time limit, and no gap between two of
  // its pieces longer than the head's deadline: a body that stops arriving
  // does not hold its connection for the whole time limit.
  void read_body() {
    stream_.expires_at(std::min(request_.deadline, Clock::now() + e_.limits.head_timeout));
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code e, std::size_t) {
                            if (self->state_ == State::Closed) return;
                            if (e || self->parser_->is_done()) return self->on_body(e);
                            self->read_body();
                          });
  }

  void on_body(beast::error_code ec) {
    if (state_ == State::Closed) return;
    if (ec) {
      if (ec == net::error::operation_aborted) return close();
      // The body not whole by the time limit, or stopped for longer than
      // the head's deadline: the stream has closed the connection.
      if (ec == beast::error::timeout) return close();
      if (ec == http::error::body_limit) return refuse_body_size();
      if (ec == http::error::partial_message || ec == http::error::end_of_stream ||
          ec == net::error::eof) {
        return refuse(400, "the request body ended before its announced length");
      }
      return refuse(400, "the request body could not be read");
    }
    request_.body.text = std::move(parser_->get().body());
    request_.body.size = request_.body.text.size();
    hand_over();
  }

  void hand_over() {
    stream_.expires_never();
    state_ = State::Working;
    // The engine runs until this request is answered, even once stopped.
    busy_.emplace(e_.ioc.get_executor());
    e_.dispatch(shared_from_this());
  }

  template <class Message>
  void fill_fields(Message& m, const HttpResponse& r) {
    for (const auto& [name, value] : e_.limits.common_headers) m.set(name, value);
    for (const auto& [name, value] : r.headers) m.insert(name, value);
    if (!r.content_type.empty()) m.set(http::field::content_type, r.content_type);
  }

  // Answers a request the engine refuses itself; the connection is closed
  // after it, without a cut under a client still sending.
  void refuse(int status, const std::string& message) {
    HttpResponse r;
    r.status = status;
    r.content_type = "application/json";
    r.body = error_body(message);
    r.close = true;
    keep_alive_ = false;
    head_only_ = false;
    write_answer(std::move(r), true);
  }
  void refuse_body_size() {
    refuse(413, "the request body is larger than the limit of " +
                    std::to_string(e_.limits.max_body) + " bytes (serve --max-body)");
  }

  void write_answer(HttpResponse r, bool linger) {
    if (state_ == State::Closed) return;
    answer_.emplace();
    auto& res = *answer_;
    res.version(version_);
    res.result(static_cast<unsigned>(r.status));
    fill_fields(res, r);
    const bool keep = keep_alive_ && !r.close && !e_.stopping;
    res.keep_alive(keep);
    const std::size_t size = r.body.size();
    if (head_only_) {
      res.content_length(size);
    } else {
      res.body() = std::move(r.body);
      res.prepare_payload();
    }
    arm_write();
    http::async_write(stream_, res,
                      [self = shared_from_this(), keep, linger](beast::error_code ec, std::size_t) {
                        if (ec) return self->close();
                        self->after_answer(keep, linger);
                      });
  }

  void after_answer(bool keep, bool linger) {
    busy_.reset();
    answer_.reset();
    serializer_.reset();
    head_.reset();
    if (keep && !e_.stopping) return wait_next();
    if (linger) return drain();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    close();
  }

  // After a refusal: what the client still sends is read and thrown away
  // for a short time, so that it reads the answer rather than a reset of
  // the connection.
  void drain() {
    state_ = State::Lingering;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    drained_ = 0;
    stream_.expires_after(std::chrono::seconds(2));
    drain_more();
  }
  void drain_more() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (self->state_ == State::Closed) return;
                              self->drained_ += n;
                              if (ec || self->drained_ > self->drain_limit()) return self->close();
                              self->drain_more();
                            });
  }

  std::size_t drain_limit() const {
    const std::size_t most = std::size_t{1} << 30;
    return std::min(most, 2 * std::min(most, e_.limits.max_body) + (std::size_t{1} << 20));
  }

  void close() {
    if (state_ == State::Closed) return;
    // The work guard stays: a computation may still hold this request,
    // and its last call must find the engine running; it ends with the
    // session.
    state_ = State::Closed;
    stop_timer_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  HttpEngine::Impl& e_;
  beast::tcp_stream stream_;
  net::steady_timer stop_timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> answer_;
  std::optional<http::response<http::empty_body>> head_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> busy_;
  HttpRequest request_;
  State state_ = State::Reading;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_only_ = false;
  std::atomic<bool> broken_{false};
  std::size_t drained_ = 0;
  std::array<char, 16384> scratch_{};
};

}  // namespace

void HttpEngine::Impl::accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
      // Out of file descriptors, or a connection gone before it was taken:
      // try again shortly rather than spin.
      retry.expires_after(std::chrono::milliseconds(50));
      retry.async_wait([this](beast::error_code) {
        if (!stopping) accept();
      });
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (open() >= limits.max_connections) {
      refuse(std::move(socket));
    } else {
      std::make_shared<Session>(*this, std::move(socket))->start();
    }
    accept();
  });
}

// A connection beyond the cap: answered 503 at once (a few hundred bytes
// into an empty send buffer), then what the client sends is read and thrown
// away for at most a second, so that it reads the answer rather than a
// reset of the connection, and closed.
void HttpEngine::Impl::refuse(tcp::socket socket) {
  ++refused;
  static const std::string answer = [] {
    const std::string body =
        error_body("the server has too many connections open: try again later");
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: "
           "1\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }();
  beast::error_code ignored;
  socket.non_blocking(true, ignored);
  socket.write_some(net::buffer(answer), ignored);
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  struct Refused {
    explicit Refused(tcp::socket s) : stream(std::move(s)) {}
    beast::tcp_stream stream;
    std::array<char, 4096> scratch{};
  };
  auto r = std::make_shared<Refused>(std::move(socket));
  r->stream.expires_after(std::chrono::seconds(1));
  struct Drain {
    std::shared_ptr<Refused> r;
    void operator()(beast::error_code ec, std::size_t) const {
      if (ec) {
        beast::error_code e;
        r->stream.socket().close(e);
        return;
      }
      r->stream.async_read_some(net::buffer(r->scratch), *this);
    }
  };
  Drain{r}(beast::error_code{}, 0);
}

HttpEngine::HttpEngine(const EngineLimits& limits, HeadCheck check, Dispatch dispatch)
    : impl_(std::make_unique<Impl>(limits, std::move(check), std::move(dispatch))) {}

HttpEngine::~HttpEngine() {
  stop();
}

int HttpEngine::bind(const std::string& host, int port) {
  beast::error_code ec;
  tcp::endpoint endpoint;
  const auto address = net::ip::make_address(host, ec);
  if (!ec) {
    endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
  } else {
    tcp::resolver resolver(impl_->ioc);
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || found.empty()) throw std::runtime_error("cannot resolve " + host);
    endpoint = found.begin()->endpoint();
  }
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code ignored;
    a.close(ignored);
    throw std::runtime_error(ec.message());
  }
  return a.local_endpoint().port();
}

void HttpEngine::run() {
  if (impl_->stopping) return;
  net::post(impl_->acceptor.get_executor(), [this] { impl_->accept(); });
  std::vector<std::thread> threads;
  try {
    for (int k = 1; k < impl_->limits.threads; ++k) threads.emplace_back([this] { impl_->ioc.run(); });
  } catch (...) {
    // A thread that cannot start: the ones started end with the I/O.
    impl_->ioc.stop();
    for (std::thread& t : threads) t.join();
    throw;
  }
  impl_->ioc.run();
  for (std::thread& t : threads) t.join();
}

void HttpEngine::stop() {
  if (impl_->stopping.exchange(true)) return;
  net::post(impl_->acceptor.get_executor(), [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->retry.cancel();
  });
  // The sessions are taken out of the lock before anything is done with
  // them: the last owner of one may be here, and its end takes the lock.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& [raw, weak] : impl_->sessions) {
      if (auto s = weak.lock()) open.push_back(std::move(s));
    }
  }
  for (const auto& s : open) net::post(s->executor(), [s] { s->stop_if_waiting(); });
}

std::size_t HttpEngine::open_connections() const {
  return impl_->open();
}
unsigned long long HttpEngine::refused_connections() const {
  return impl_->refused;
}

}  // namespace shower::server
