// A whole session fed from arbitrary bytes, with a bound on its work: the
// bytes are the typed lines, and after a fixed number of computations the
// input ends (the next read then ends the session by the input diagnostic).
// Shared by the session fuzzer and by the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "dialogue/console.hpp"
#include "dialogue/session.hpp"
#include "../tests/support/session_check.hpp"

namespace fuzzing {

// Standard output of the session, kept whole, with a count of the waiting
// messages written so far (one per computation started).
class WatchedOutput : public std::streambuf {
 public:
  const std::string& text() const { return text_; }
  int computations() const { return computations_; }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      const char ch = static_cast<char>(c);
      append(std::string_view(&ch, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    append(std::string_view(s, static_cast<size_t>(n)));
    return n;
  }

 private:
  void append(std::string_view s) {
    static constexpr std::string_view MARK = "THE COMPUTATION IS EXECUTED.";
    const size_t from = text_.size() >= MARK.size() ? text_.size() - MARK.size() + 1 : 0;
    text_.append(s);
    for (size_t at = text_.find(MARK, from); at != std::string::npos;
         at = text_.find(MARK, at + 1)) {
      ++computations_;
    }
  }
  std::string text_;
  int computations_ = 0;
};

// The typed lines, handed out one line at a time, so that every read of the
// console comes back here; once `limit` computations have started, the input
// is at its end.
class LimitedInput : public std::streambuf {
 public:
  LimitedInput(std::string_view bytes, const WatchedOutput& out, int limit)
      : bytes_(bytes), out_(out), limit_(limit) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (pos_ >= bytes_.size() || out_.computations() >= limit_) return traits_type::eof();
    const size_t end = bytes_.find('\n', pos_);
    const size_t next = end == std::string_view::npos ? bytes_.size() : end + 1;
    char* begin = const_cast<char*>(bytes_.data()) + pos_;
    setg(begin, begin, begin + (next - pos_));
    pos_ = next;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  const WatchedOutput& out_;
  int limit_;
};

// Computations allowed per input. One takes about 2 ms near the present and
// up to about 150 ms in the years near -9999 or 9999 (the Earth's mean
// longitude is reduced by single turns), several times that under the
// sanitizers, and the fuzzer must get through many inputs a second.
inline constexpr int MAX_COMPUTATIONS = 2;

struct Outcome {
  std::string out;
  bool stopped = false;        // ended by the ordinary stop
  bool inputFailure = false;   // ended by the input diagnostic
  std::string unexpected;      // any other end: what ended it
  support::SessionReport report;
};

inline Outcome runBounded(std::string_view bytes, int limit = MAX_COMPUTATIONS) {
  WatchedOutput outBuf;
  LimitedInput inBuf(bytes, outBuf, limit);
  std::istream in(&inBuf);
  std::ostream out(&outBuf);
  shower::Console con(in, out);
  Outcome o;
  try {
    shower::SESSION(con);
    o.stopped = true;
  } catch (const shower::ProgramStop&) {
    o.stopped = true;
  } catch (const shower::InputFailure&) {
    o.inputFailure = true;
  } catch (const std::exception& e) {
    o.unexpected = e.what();
  } catch (...) {
    o.unexpected = "an exception of unknown type";
  }
  out.flush();
  o.out = outBuf.text();
  o.report = support::checkSession(o.out);
  return o;
}

// Everything that must hold whatever the bytes: the session ends by the stop
// or by the input diagnostic, every line it wrote is one of the program's
// records with sound fields, and a stop is the last thing written.
inline std::string judge(const Outcome& o) {
  if (!o.unexpected.empty()) return "the session ended by an exception: " + o.unexpected;
  if (!o.report.problems.empty()) return o.report.problems.front();
  if (o.stopped != o.report.stopped) {
    return o.stopped ? "the stop without its message" : "the stop message without the stop";
  }
  if (o.report.endings.size() > static_cast<size_t>(MAX_COMPUTATIONS)) {
    return "more computations than the input allows";
  }
  return "";
}

}  // namespace fuzzing
