// `shower serve` as a program: it says where it listens, answers requests
// that are not HTTP at all with a 4xx and goes on serving, refuses a port in
// use, and ends cleanly on SIGINT and SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"

using namespace server_test;

namespace {

// The program serving on a port of its choice; its standard error is read
// until it names the address.
class ServeProcess {
 public:
  // address_space: a limit of the program's address space [bytes], 0: none.
  explicit ServeProcess(std::vector<std::string> args = {}, rlim_t address_space = 0) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (address_space > 0) {
        const rlimit limit{address_space, address_space};
        setrlimit(RLIMIT_AS, &limit);
      }
      dup2(pipe_fds[1], STDERR_FILENO);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      std::vector<std::string> all = {SHOWER_PROGRAM, "serve"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(SHOWER_PROGRAM, argv.data());
      _exit(127);
    }
    close(pipe_fds[1]);
    err_ = pipe_fds[0];
    const std::regex address("serving http://[^ ]+:(\\d+)/");
    std::smatch m;
    while (read_some(std::chrono::seconds(10))) {
      if (std::regex_search(stderr_, m, address)) {
        port_ = std::stoi(m[1]);
        break;
      }
    }
  }
  ~ServeProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
  }

  int port() const { return port_; }
  const std::string& stderr_text() const { return stderr_; }

  // Sends the signal; the exit status, or -1 when the program did not end
  // within the time.
  int end_with(int signal, std::chrono::seconds within) {
    kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        while (read_some(std::chrono::seconds(1))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Waits for the program to end by itself.
  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    while (read_some(std::chrono::seconds(1))) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool read_some(std::chrono::seconds timeout) {
    pollfd p{err_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count() * 1000)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(err_, buf, sizeof buf);
    if (n <= 0) return false;
    stderr_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int err_ = -1;
  int port_ = 0;
  bool ended_ = false;
  std::string stderr_;
};

// Bytes sent on a connection of their own; what came back before the
// server closed it (or within the time). The sending side stays open, as a
// browser's does: a connection half closed is taken for one gone.
std::string raw_exchange(int port, const std::string& bytes, int wait_ms = 3000) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return "";
  }
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  // Until the server closes the connection or the answer is complete (the
  // library keeps a connection open after some of its 4xx answers).
  const auto complete = [&] {
    const size_t head = answer.find("\r\n\r\n");
    std::smatch m;
    const std::string headers = answer.substr(0, head);
    if (head == std::string::npos || !std::regex_search(headers, m, std::regex("Content-Length: (\\d+)"))) return false;
    return answer.size() >= head + 4 + std::stoul(m[1]);
  };
  while (!complete() && poll(&p, 1, wait_ms) > 0) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

int status_of(const std::string& answer) {
  std::smatch m;
  if (std::regex_search(answer, m, std::regex("^HTTP/1\\.[01] (\\d{3})"))) return std::stoi(m[1]);
  return 0;
}

TEST(ServeProgram, AnswersWhatIsNotHttpWithA4xxAndGoesOn) {
  ServeProcess p({"--port", "0", "--max-body", "4k"});
  ASSERT_GT(p.port(), 0) << p.stderr_text();
  // Each request names the server as its host and sends JSON where JSON is
  // asked for, so that what is refused is the fault in it.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(p.port()) + "\r\nContent-Type: application/json\r\n";
  // A body cut short keeps the server waiting for the rest (up to its read
  // timeout): the test does not wait for that.
  const std::string cut_short = "POST /api/predict HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Length: 100\r\n\r\n{\"q\":";
  const std::vector<std::pair<const char*, std::string>> requests = {
      {"garbage", "\x01\x02\x03 not http at all\r\n\r\n"},
      {"no version", "GET /\r\n\r\n"},
      {"a bad length", "POST /api/predict HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Length: nonsense\r\n\r\n{}"},
      {"a body over the limit", "POST /api/predict HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, ' ')},
      {"a broken chunk", "POST /api/scan?year=2026 HTTP/1.1\r\n" + host + "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"a header too long", "GET / HTTP/1.1\r\n" + host + "Connection: close\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n"},
      {"a path too long", "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
      {"a body cut short", cut_short},
      {"bytes that are not UTF-8", "POST /api/predict HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Length: 4\r\n\r\n\xff\xfe\xfd\xfc"},
  };
  for (const auto& [what, bytes] : requests) {
    const std::string answer = raw_exchange(p.port(), bytes, bytes == cut_short ? 300 : 3000);
    const int status = status_of(answer);
    // Either a 4xx, or (where the request never became one) the connection
    // closed without an answer; never a 5xx, never a crash.
    EXPECT_TRUE(status == 0 || (status >= 400 && status < 500)) << what << ": " << answer.substr(0, 200);
    if (status >= 400) {
      const size_t body = answer.find("\r\n\r\n");
      EXPECT_TRUE(parsed(answer.substr(body + 4)).contains("error")) << what << ": " << answer;
    }
    // Still serving.
    httplib::Client client("127.0.0.1", p.port());
    auto res = client.Get("/api/version");
    ASSERT_TRUE(res) << "after " << what;
    EXPECT_EQ(res->status, 200) << "after " << what;
  }
  EXPECT_EQ(status_of(raw_exchange(p.port(), requests[3].second)), 413);
  EXPECT_EQ(status_of(raw_exchange(p.port(), requests.back().second)), 400);
  EXPECT_EQ(p.end_with(SIGTERM, std::chrono::seconds(10)), 0) << p.stderr_text();
}

TEST(ServeProgram, EndsCleanlyOnSigintAndSigterm) {
  for (const int signal : {SIGINT, SIGTERM}) {
    ServeProcess p({"--port", "0"});
    ASSERT_GT(p.port(), 0) << p.stderr_text();
    // A browser's way: a connection kept open after its answer.
    httplib::Client client("127.0.0.1", p.port());
    client.set_keep_alive(true);
    auto res = client.Post("/api/predict", perseids().body(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, cli_json(perseids()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(p.end_with(signal, std::chrono::seconds(10)), 0) << p.stderr_text();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(p.stderr_text().find("stopped"), std::string::npos) << p.stderr_text();
  }
}

TEST(ServeProgram, RefusesAPortInUse) {
  ServeProcess first({"--port", "0"});
  ASSERT_GT(first.port(), 0);
  ServeProcess second({"--port", std::to_string(first.port())});
  EXPECT_EQ(second.wait_exit(), 1);
  EXPECT_NE(second.stderr_text().find("cannot listen"), std::string::npos) << second.stderr_text();
  EXPECT_EQ(first.end_with(SIGINT, std::chrono::seconds(10)), 0);
}

// Threads that cannot be had (each holds a stack of 8 MiB of address space):
// the program ends with a message and status 1 (regression: "terminate
// called" and SIGABRT, as the pool's threads failed to start).
TEST(ServeProgram, ThreadsThatCannotStartEndItWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a limited address space";
#else
  ServeProcess p({"--port", "0", "--workers", "512", "--queue", "1024"}, rlim_t{400} << 20);
  EXPECT_EQ(p.wait_exit(), 1) << p.stderr_text();
  EXPECT_NE(p.stderr_text().find("shower serve: cannot start its threads: "), std::string::npos) << p.stderr_text();
  EXPECT_EQ(p.stderr_text().find("terminate called"), std::string::npos) << p.stderr_text();
#endif
}

TEST(ServeProgram, ListensOnTheLoopbackAddressByDefault) {
  // The help names the default; the address it serves on says so too.
  const support::ProgramRun help = support::runWith({"serve", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("default 127.0.0.1"), std::string::npos) << help.out;
  // Every route of the API, with the search's query.
  for (const char* route : {"POST /api/predict", "POST /api/scan?year=", "GET /api/comets?name=",
                            "POST /api/objects?name=", "GET /api/version", "GET /api/ranges"}) {
    EXPECT_NE(help.out.find(route), std::string::npos) << route << "\n" << help.out;
  }
  ServeProcess p({"--port", "0"});
  EXPECT_GT(p.port(), 0) << p.stderr_text();
  EXPECT_EQ(p.end_with(SIGINT, std::chrono::seconds(10)), 0);
}

// Values of serve's options that cannot stand: each refused with the
// option's name and status 2, before anything is listened on.
TEST(ServeProgram, RefusesValuesOfOptionsThatCannotStand) {
  struct Row {
    std::vector<std::string> args;
    std::string option;
  };
  const std::vector<Row> rows = {
      {{"--time-limit", "nan"}, "--time-limit"},   {{"--time-limit", "inf"}, "--time-limit"},
      {{"--time-limit", "-1"}, "--time-limit"},    {{"--time-limit", "0"}, "--time-limit"},
      {{"--time-limit", "1e400"}, "--time-limit"}, {{"--time-limit", "604801"}, "--time-limit"},
      {{"--time-limit", "3s"}, "--time-limit"},    {{"--max-body", "-1"}, "--max-body"},
      {{"--max-body", "0"}, "--max-body"},         {{"--max-body", "0k"}, "--max-body"},
      {{"--max-body", "1x"}, "--max-body"},        {{"--max-body", "1.5M"}, "--max-body"},
      {{"--max-body", "99999999999999999999"}, "--max-body"},
      {{"--max-body", "17179869184G"}, "--max-body"},
      {{"--host", ""}, "--host"},
      {{"--allow-host", ""}, "--allow-host"},      {{"--allow-host", "a b"}, "--allow-host"},
      {{"--allow-host", "::1"}, "--allow-host"},   {{"--allow-host", "name:0"}, "--allow-host"},
      {{"--allow-host", "http://name"}, "--allow-host"},
      {{"--head-timeout", "nan"}, "--head-timeout"}, {{"--head-timeout", "inf"}, "--head-timeout"},
      {{"--head-timeout", "0"}, "--head-timeout"},   {{"--head-timeout", "3601"}, "--head-timeout"},
      {{"--idle-timeout", "nan"}, "--idle-timeout"}, {{"--idle-timeout", "-1"}, "--idle-timeout"},
      {{"--max-head", "-1"}, "--max-head"},          {{"--max-head", "100"}, "--max-head"},
      {{"--max-head", "2M"}, "--max-head"},          {{"--max-fields", "0"}, "--max-fields"},
      {{"--max-fields", "-3"}, "--max-fields"},      {{"--max-connections", "0"}, "--max-connections"},
      {{"--max-connections", "many"}, "--max-connections"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = {"--port", "0"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    ServeProcess p(args);
    // A value taken would serve: SIGTERM then ends it with status 0.
    EXPECT_EQ(p.end_with(SIGTERM, std::chrono::seconds(10)), 2) << r.args[1] << ": " << p.stderr_text();
    EXPECT_EQ(p.port(), 0) << r.args[1];
    EXPECT_NE(p.stderr_text().find("shower: " + r.option), std::string::npos) << p.stderr_text();
  }
  // The forms of a size and of a time that are taken.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--max-body", "4kib"}, {"--max-body", "1M"}, {"--max-body", "512"}, {"--time-limit", "0.5"},
           {"--allow-host", "shower.example.org"}, {"--allow-host", "[::1]:8080"}, {"--head-timeout", "0.5"},
           {"--idle-timeout", "1"}, {"--max-head", "32k"}, {"--max-fields", "50"}, {"--max-connections", "10"}}) {
    std::vector<std::string> all = {"--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    ServeProcess p(all);
    EXPECT_GT(p.port(), 0) << args[1] << ": " << p.stderr_text();
    EXPECT_EQ(p.end_with(SIGTERM, std::chrono::seconds(10)), 0) << args[1];
  }
}

// The note that other machines can reach the server is decided by the
// address bound, not by its text.
TEST(ServeProgram, SaysWhenOtherMachinesCanReachIt) {
  for (const char* host : {"127.0.0.1", "127.0.0.2", "127.1", "LOCALHOST", "localhost", "::1", "::ffff:127.0.0.1"}) {
    ServeProcess p({"--port", "0", "--host", host});
    ASSERT_GT(p.port(), 0) << host << ": " << p.stderr_text();
    EXPECT_EQ(p.end_with(SIGTERM, std::chrono::seconds(10)), 0) << host;
    EXPECT_EQ(p.stderr_text().find("reachable from other machines"), std::string::npos)
        << host << ": " << p.stderr_text();
  }
}

}  // namespace
