// The whole dialogue as the program runs it: its exit status and its
// one-line diagnostics. An answer that cannot be read names the question in
// words and shows the line as typed; the end of the input names the question
// it came at; a consistency stop ends with status 3; an output that cannot
// be written with status 1.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "dialogue/session.hpp"

namespace shower {
namespace {

// The Perseids' parent, 2026, one answer a line, then the mean-orbit screen
// and the stop.
const std::vector<std::string> ANSWERS = {"0.95951616", "0.96322576", "152.98217", "139.38119", "113.45382",
                                          "1992",       "12",         "11.99978",  "2026",      "E",
                                          "Q"};
const char* const QUESTIONS[] = {"perihelion distance",
                                 "eccentricity",
                                 "argument of perihelion",
                                 "longitude of the ascending node",
                                 "inclination",
                                 "year of perihelion passage",
                                 "month of perihelion passage",
                                 "day of perihelion passage",
                                 "year of investigation",
                                 "menu choice",
                                 "menu choice"};

struct Outcome {
  int status;
  std::string out, err;
};

Outcome dialogue(const std::string& script, std::streambuf* outBuffer = nullptr) {
  std::istringstream in(script);
  std::ostringstream out, err;
  std::ostream failing(outBuffer);
  const int status = runDialogue(in, outBuffer ? failing : out, err);
  return {status, out.str(), err.str()};
}

std::string script(size_t replaced, const std::string& with, size_t answers = ANSWERS.size()) {
  std::string s;
  for (size_t k = 0; k < answers; ++k) s += (k == replaced ? with : ANSWERS[k]) + "\n";
  return s;
}

TEST(Dialogue, QuitsWithStatusZero) {
  const Outcome r = dialogue(script(99, ""));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);
}

// The user's quit returns from the session, the stop message written: no
// exception is thrown, whose unwinding would read tables of the program that
// a session otherwise never touches.
TEST(Dialogue, TheUsersQuitThrowsNoException) {
  std::istringstream in(script(99, ""));
  std::ostringstream out;
  Console con(in, out);
  EXPECT_NO_THROW(SESSION(con));
  EXPECT_TRUE(out.str().ends_with("\nStop - Program terminated.\n")) << out.str();
}

// At every numeric question, a line whose field is not a number: the
// diagnostic names the question and shows the whole line, what lies beyond
// the field and control characters included.
TEST(Dialogue, AnAnswerThatCannotBeReadNamesItsQuestion) {
  for (size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE(QUESTIONS[k]);
    const bool whole = k == 5 || k == 6 || k == 8;  // read through I5
    const std::string line = whole ? "19x2 and the rest" : "0.9x951616 typed\tbeyond the field";
    const Outcome r = dialogue(script(k, line));
    EXPECT_EQ(r.status, 1);
    const std::string shown = whole ? line : "0.9x951616 typed\\x09beyond the field";
    EXPECT_EQ(r.err, std::string("shower: invalid answer to the ") + QUESTIONS[k] + ": \"" + shown + "\" is not " +
                         (whole ? "a whole number" : "a number") + "\n");
    EXPECT_EQ(r.out.find("Stop"), std::string::npos);
  }
}

// The input ends before each answer in turn.
TEST(Dialogue, TheEndOfTheInputNamesItsQuestion) {
  for (size_t k = 0; k < ANSWERS.size(); ++k) {
    SCOPED_TRACE(QUESTIONS[k]);
    const Outcome r = dialogue(script(99, "", k));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("shower: the input ended before the answer to the ") + QUESTIONS[k] + "\n");
  }
}

// The stop after a failed consistency test writes its records and the stop
// message as before, then ends with status 3 and one line on the error
// stream; a year that computes leaves the earlier stop behind.
TEST(Dialogue, AConsistencyStopEndsWithStatusThree) {
  const std::string stop = "0.0503\n1.0\n180.01\n324.91\n54.97\n2000\n11\n11.46\n2026\n";
  const Outcome r = dialogue(stop);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "shower: stopped by a failed consistency test: ERROR IN SUBROUTINE `RADIANT` "
                   "(ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)\n");
  const std::string tail = "\n\n ERROR IN SUBROUTINE `RADIANT` (ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)\nStop - Program terminated.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// An output whose writes fail from a given byte on.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(size_t capacity) : left_(capacity) {}

 protected:
  int_type overflow(int_type c) override {
    if (left_ == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    --left_;
    return c;
  }

 private:
  size_t left_;
};

TEST(Dialogue, AnOutputThatCannotBeWrittenEndsWithStatusOne) {
  const size_t whole = dialogue(script(99, "")).out.size();
  for (const size_t capacity : {size_t{0}, size_t{100}, whole - 10}) {
    SCOPED_TRACE(capacity);
    FailingBuffer buffer(capacity);
    const Outcome r = dialogue(script(99, ""), &buffer);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "shower: the output could not be written\n");
  }
  FailingBuffer enough(whole);
  EXPECT_EQ(dialogue(script(99, ""), &enough).status, 0);
}

}  // namespace
}  // namespace shower
