// What one connection may hold of the server: slow connections do not
// starve the others, connections beyond the cap are refused at once, a head
// of endless small fields is refused without being kept in memory, an idle
// kept-alive connection is closed after its idle time, and the requests
// whose body's length is in doubt are answered at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"

using namespace server_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A connection of the test's own to the server, sending raw bytes.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send_all(const std::string& bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
  }
  void half_close() { shutdown(fd_, SHUT_WR); }

  // What arrives until the server closes the connection, an answer with a
  // Content-Length is complete, or the time passes.
  std::string receive(milliseconds within) {
    std::string answer;
    const auto until = Clock::now() + within;
    char buf[4096];
    while (!complete(answer)) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      answer.append(buf, static_cast<size_t>(n));
    }
    return answer;
  }
  // True when the server closes the connection within the time; what
  // arrives before the end (a last answer) is read and set aside.
  bool closed_within(milliseconds within) {
    const auto until = Clock::now() + within;
    char buf[4096];
    while (!closed_) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      if (recv(fd_, buf, sizeof buf, 0) <= 0) closed_ = true;
    }
    return closed_;
  }

 private:
  static bool complete(const std::string& answer) {
    const size_t head = answer.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    if (answer.rfind("HTTP/1.1 1", 0) == 0) return true;  // an interim answer: its head alone
    std::smatch m;
    const std::string headers = answer.substr(0, head);
    if (!std::regex_search(headers, m, std::regex("Content-Length: (\\d+)", std::regex::icase)))
      return false;
    return answer.size() >= head + 4 + std::stoul(m[1]);
  }

  int fd_ = -1;
  bool closed_ = false;
};

int status_of(const std::string& answer) {
  std::smatch m;
  if (std::regex_search(answer, m, std::regex("^HTTP/1\\.[01] (\\d{3})"))) return std::stoi(m[1]);
  return 0;
}

std::string header_of(const std::string& answer, const std::string& name) {
  std::smatch m;
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  if (std::regex_search(head, m, std::regex("\r\n" + name + ": ([^\r]*)", std::regex::icase)))
    return m[1];
  return "";
}

// The server's own name as a client gives it.
std::string host_line(int port) {
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// The body of an answer; "" when no head came.
std::string body_of(const std::string& answer) {
  const size_t head = answer.find("\r\n\r\n");
  return head == std::string::npos ? "" : answer.substr(head + 4);
}

// The resident memory of this process, the server's included [bytes].
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Many connections sending their heads a byte at a time (a byte every
// 200 ms, so that no wait for one byte is long) hold the server neither from
// answering another client nor beyond the deadline of a whole head.
TEST(ServerBounds, SlowConnectionsDoNotStarveOthersAndEndAtTheHeadDeadline) {
  ServeOptions o = loopback();
  o.workers = 2;
  o.queue = 4;
  o.head_timeout = 1.5;
  RunningServer s(o);
  constexpr int slow_count = 200;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int k = 0; k < slow_count; ++k) {
    slow.push_back(std::make_unique<RawConnection>(s.port()));
    ASSERT_TRUE(slow.back()->connected()) << k;
  }
  const std::string head =
      "GET /api/version HTTP/1.1\r\n" + host_line(s.port()) + "X-Slow: " + std::string(100, 'a');
  std::atomic<bool> done{false};
  const auto begin = Clock::now();
  std::thread drip([&] {
    for (std::size_t at = 0; at < head.size() && !done; ++at) {
      for (auto& c : slow) c->send_all(head.substr(at, 1));
      std::this_thread::sleep_for(milliseconds(200));
    }
  });
  std::this_thread::sleep_for(milliseconds(400));
  auto client = s.client();
  const auto asked = Clock::now();
  auto res = client->Post("/api/predict", perseids().body(), "application/json");
  const double answered = seconds_since(asked);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, cli_json(perseids()));
  EXPECT_LT(answered, 1.0) << "a predict waited behind " << slow_count << " slow connections";

  // Each slow connection is ended at the deadline of its head (1.5 s from
  // its opening), although a byte came every 200 ms.
  int ended = 0;
  for (auto& c : slow)
    ended += c->closed_within(milliseconds(3000) -
                              std::chrono::duration_cast<milliseconds>(Clock::now() - begin))
                 ? 1
                 : 0;
  done = true;
  drip.join();
  EXPECT_EQ(ended, slow_count);
  EXPECT_LT(seconds_since(begin), 3.5);
}

// Beyond the cap of open connections a new one is answered 503 and closed
// at once, and a place freed is taken again.
TEST(ServerBounds, ConnectionsBeyondTheCapAreRefusedAtOnce) {
  ServeOptions o = loopback();
  o.max_connections = 20;
  o.workers = 2;
  o.queue = 2;
  RunningServer s(o);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int k = 0; k < 20; ++k) idle.push_back(std::make_unique<RawConnection>(s.port()));
  // The server has taken them all before the next one knocks.
  for (int tries = 0; tries < 100 && s.server().counts().open_connections < 20; ++tries) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(s.server().counts().open_connections, 20u);

  for (int k = 0; k < 3; ++k) {
    RawConnection extra(s.port());
    ASSERT_TRUE(extra.connected());
    extra.send_all("GET /api/version HTTP/1.1\r\n" + host_line(s.port()) + "\r\n");
    const auto asked = Clock::now();
    const std::string answer = extra.receive(milliseconds(2000));
    EXPECT_LT(seconds_since(asked), 0.5) << answer;
    EXPECT_EQ(status_of(answer), 503) << answer;
    EXPECT_EQ(header_of(answer, "Retry-After"), "1") << answer;
    EXPECT_TRUE(extra.closed_within(milliseconds(500)));
  }
  EXPECT_EQ(s.server().counts().refused_connections, 3u);

  idle.pop_back();
  for (int tries = 0; tries < 100 && s.server().counts().open_connections >= 20; ++tries) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  auto client = s.client();
  auto res = client->Get("/api/version");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// 50 MB of small header fields on one connection: refused once the head
// passes its limit, and what follows is read and thrown away, not kept.
TEST(ServerBounds, AnEndlessHeadIsRefusedWithoutBeingKeptInMemory) {
  ServeOptions o = loopback();
  o.max_body = 1 << 20;
  RunningServer s(o);
  RawConnection c(s.port());
  ASSERT_TRUE(c.connected());
  const long before = resident_bytes();
  std::atomic<long> peak{before};
  std::atomic<bool> sending{true};
  std::thread watch([&] {
    while (sending) {
      peak = std::max(peak.load(), resident_bytes());
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
  std::string fields;
  while (fields.size() < 64 * 1024) fields += "X-A: b\r\n";
  std::thread sender([&] {
    c.send_all("GET /api/version HTTP/1.1\r\n" + host_line(s.port()));
    for (std::size_t sent = 0; sent < (std::size_t{50} << 20) && c.send_all(fields);
         sent += fields.size()) {
    }
  });
  const std::string answer = c.receive(milliseconds(10000));
  sender.join();
  sending = false;
  watch.join();
  const int status = status_of(answer);
  EXPECT_TRUE(status == 431 || status == 400) << answer.substr(0, 300);
  EXPECT_TRUE(parsed(body_of(answer)).contains("error")) << answer.substr(0, 300);
  EXPECT_LT(peak - before, 16L << 20)
      << "resident memory grew by " << (peak - before) / (1 << 20) << " MiB";
  auto client = s.client();
  auto res = client->Get("/api/version");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A kept-alive connection serves its next request within the idle time and
// is closed when none comes.
TEST(ServerBounds, AnIdleKeptAliveConnectionIsClosedAfterItsIdleTime) {
  ServeOptions o = loopback();
  o.idle_timeout = 0.3;
  RunningServer s(o);
  RawConnection c(s.port());
  const std::string get = "GET /api/version HTTP/1.1\r\n" + host_line(s.port()) + "\r\n";
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(c.send_all(get));
    const std::string answer = c.receive(milliseconds(2000));
    EXPECT_EQ(status_of(answer), 200) << k << ": " << answer;
    EXPECT_NE(header_of(answer, "Connection"), "close") << k;
    std::this_thread::sleep_for(milliseconds(100));
  }
  const auto idle = Clock::now();
  EXPECT_TRUE(c.closed_within(milliseconds(3000)));
  const double after = seconds_since(idle);
  EXPECT_GT(after, 0.1);
  EXPECT_LT(after, 1.0);
}

// A body that stops arriving holds its connection no longer than the
// head's deadline, although the request's time limit is far off.
TEST(ServerBounds, ABodyThatStopsArrivingEndsItsConnectionAtTheHeadDeadline) {
  ServeOptions o = loopback();
  o.head_timeout = 0.5;
  RunningServer s(o);
  RawConnection c(s.port());
  ASSERT_TRUE(c.send_all("POST /api/predict HTTP/1.1\r\n" + host_line(s.port()) +
                         "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"q\":"));
  const auto asked = Clock::now();
  EXPECT_TRUE(c.closed_within(milliseconds(5000)));
  EXPECT_GT(seconds_since(asked), 0.3);
  EXPECT_LT(seconds_since(asked), 1.5);
}

// A client that asks before it sends its body (Expect: 100-continue, as
// curl does for a large file) is told to go on, and answered.
TEST(ServerBounds, AClientThatWaitsToSendItsBodyIsToldToGoOn) {
  RunningServer s;
  RawConnection c(s.port());
  const std::string body = perseids().body();
  ASSERT_TRUE(
      c.send_all("POST /api/predict HTTP/1.1\r\n" + host_line(s.port()) +
                 "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n"));
  const std::string go_on = c.receive(milliseconds(2000));
  EXPECT_EQ(go_on, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(c.send_all(body));
  const std::string answer = c.receive(milliseconds(5000));
  EXPECT_EQ(status_of(answer), 200) << answer.substr(0, 300);
  EXPECT_EQ(body_of(answer), cli_json(perseids()));
}

// A scan streaming to a client that reads nothing: once the server stops,
// the scan is cut short and its last piece waits a moment, not the write
// timeout of a client that reads slowly (30 s), before the connection is
// dropped.
TEST(ServerBounds, StoppingDoesNotWaitForAClientThatReadsNothing) {
  ServeOptions o = loopback();
  RunningServer s(o);
  RawConnection c(s.port());
  const std::string comets = support::slurp(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  ASSERT_TRUE(c.send_all("POST /api/scan?year=2000&to=2025&all_methods=1 HTTP/1.1\r\n" +
                         host_line(s.port()) + "Content-Length: " + std::to_string(comets.size()) +
                         "\r\n\r\n" + comets));
  // Long enough for the records to fill the connection's buffers.
  std::this_thread::sleep_for(milliseconds(1500));
  const auto stopping = Clock::now();
  s.stop();
  EXPECT_LT(seconds_since(stopping), 4.0);
}

// Requests whose body's length is in doubt, or that no route takes, each
// answered at once and the connection closed where its body cannot be
// found.
TEST(ServerBounds, RequestsOfADoubtfulLengthOrMethodAreAnsweredAtOnce) {
  ServeOptions o = loopback();
  o.max_body = 4096;
  RunningServer s(o);
  const std::string predict =
      "POST /api/predict HTTP/1.1\r\n" + host_line(s.port()) + "Content-Type: application/json\r\n";
  std::string many_fields = "GET /api/version HTTP/1.1\r\n" + host_line(s.port());
  for (int k = 0; k < 150; ++k) many_fields += "X-" + std::to_string(k) + ": 1\r\n";
  const struct {
    const char* what;
    std::string bytes;
    bool half_close;
    int status;
    std::string allow;
  } cases[] = {
      {"a negative length", predict + "Content-Length: -1\r\n\r\n", false, 413, ""},
      {"a length beyond any count", predict + "Content-Length: 99999999999999999999999\r\n\r\n",
       false, 413, ""},
      {"a length over the limit", predict + "Content-Length: 1000000000000\r\n\r\n", false, 413,
       ""},
      {"two different lengths", predict + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", false,
       400, ""},
      {"a length and then chunks",
       predict + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", false, 400, ""},
      {"chunks and then a length",
       predict + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}", false, 400, ""},
      {"a short body and a half-close", predict + "Content-Length: 100\r\n\r\n{\"q\":", true, 400,
       ""},
      {"a length that is no number", predict + "Content-Length: nonsense\r\n\r\n{}", false, 400,
       ""},
      {"more header fields than allowed", many_fields + "\r\n", false, 431, ""},
      {"TRACE of the page", "TRACE / HTTP/1.1\r\n" + host_line(s.port()) + "\r\n", false, 405,
       "GET, HEAD"},
      {"TRACE of the API", "TRACE /api/predict HTTP/1.1\r\n" + host_line(s.port()) + "\r\n", false,
       405, "POST"},
      {"a method of no one", "BREW /api/scan HTTP/1.1\r\n" + host_line(s.port()) + "\r\n", false,
       405, "POST"},
  };
  for (const auto& c : cases) {
    RawConnection connection(s.port());
    ASSERT_TRUE(connection.send_all(c.bytes)) << c.what;
    if (c.half_close) connection.half_close();
    const auto asked = Clock::now();
    const std::string answer = connection.receive(milliseconds(5000));
    EXPECT_LT(seconds_since(asked), 1.0) << c.what;
    EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 300);
    EXPECT_EQ(header_of(answer, "Allow"), c.allow) << c.what;
    EXPECT_TRUE(parsed(body_of(answer)).contains("error"))
        << c.what << ": " << answer.substr(0, 300);
  }
}

}  // namespace
