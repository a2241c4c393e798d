// Lines of a bounded length: each line without its line end; a line beyond
// the limit reported at once, its rest dropped without being held, and the
// next line read; the end of the input and a read error told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "text/text.hpp"

namespace shower::text {
namespace {

using Got = LineReader::Got;

// What the reader makes of a text: each line as itself, a line too long as
// "<too long>".
std::vector<std::string> linesOf(const std::string& text, std::size_t limit) {
  std::istringstream in(text);
  LineReader reader(in, limit);
  std::vector<std::string> got;
  std::string line;
  for (;;) {
    const Got g = reader.next(line);
    if (g == Got::End) break;
    got.push_back(g == Got::TooLong ? "<too long>" : line);
    if (got.size() > 100) break;
  }
  EXPECT_FALSE(in.bad());
  return got;
}

TEST(LineReader, LinesAndTheLimit) {
  using V = std::vector<std::string>;
  const struct {
    const char* label;
    std::string text;
    std::size_t limit;
    V lines;
  } cases[] = {
      {"lines", "a\nbc\n\nd", 4, V{"a", "bc", "", "d"}},
      {"CR LF", "a\r\nbc\r\n", 4, V{"a", "bc"}},
      {"empty", "", 4, V{}},
      {"a line end only", "\n", 4, V{""}},
      {"at the limit", "abcd\nabcd", 4, V{"abcd", "abcd"}},
      {"at the limit with CR LF", "abcd\r\nx", 4, V{"abcd", "x"}},
      {"one over", "abcde\nx\n", 4, V{"<too long>", "x"}},
      {"one over with CR LF", "abcde\r\nx\n", 4, V{"<too long>", "x"}},
      {"a CR at the end of the input, at the limit", "abcd\r", 4, V{"abcd"}},
      {"a CR within the line counts", "abcd\rx\ny", 4, V{"<too long>", "y"}},
      {"too long at the end", "x\nabcdefgh", 4, V{"x", "<too long>"}},
      {"two too long", "abcdefgh\nijklmnop\nq", 4, V{"<too long>", "<too long>", "q"}},
      // Lines longer than the piece the reader takes at a time (64 KiB).
      {"long lines", std::string(200000, 'a') + "\n" + std::string(70000, 'b') + "\n", 300000,
       V{std::string(200000, 'a'), std::string(70000, 'b')}},
      {"a long line too long", std::string(200000, 'a') + "\nz", 150000, V{"<too long>", "z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(linesOf(c.text, c.limit), c.lines);
  }
}

// One endless line of zeros (a catalogue that is /dev/zero), made up as it
// is read, then a line end and one more line.
class Endless : public std::streambuf {
 public:
  explicit Endless(long long zeros) : left_(zeros) { std::memset(piece_, '0', sizeof piece_); }
  long long delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    if (left_ > 0) {
      const long long n = std::min<long long>(left_, sizeof piece_);
      left_ -= n;
      delivered_ += n;
      setg(piece_, piece_, piece_ + n);
    } else if (!tailGiven_) {
      tailGiven_ = true;
      setg(tail_, tail_, tail_ + 6);
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  long long left_, delivered_ = 0;
  bool tailGiven_ = false;
  char tail_[7] = "\nnext\n";
  char piece_[1 << 16];
};

TEST(LineReader, AnEndlessLineIsNeverHeld) {
  // 64 MiB in one line.
  Endless source(64LL << 20);
  std::istream in(&source);
  LineReader reader(in);
  std::string line;
  ASSERT_EQ(reader.next(line), Got::TooLong);
  EXPECT_LE(source.delivered(), static_cast<long long>(2 * LINE_LIMIT)) << "reported as soon as it passes the limit";
  EXPECT_TRUE(line.empty());
  EXPECT_LE(line.capacity(), 2 * LINE_LIMIT + 64);
  ASSERT_EQ(reader.next(line), Got::Line);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(source.delivered(), 64LL << 20);
  EXPECT_LE(line.capacity(), 2 * LINE_LIMIT + 64) << "the rest of the long line was dropped, not held";
  EXPECT_EQ(reader.next(line), Got::End);
  EXPECT_FALSE(in.bad());
}

// A stream whose reading fails after its first line (a disk error).
class Failing : public std::streambuf {
 protected:
  int_type underflow() override {
    if (given_) throw std::ios_base::failure("error reading the file");
    given_ = true;
    setg(text_, text_, text_ + 6);
    return traits_type::to_int_type(*gptr());
  }

 private:
  bool given_ = false;
  char text_[7] = "first\n";
};

TEST(LineReader, AReadErrorEndsTheInput) {
  Failing source;
  std::istream in(&source);
  LineReader reader(in);
  std::string line;
  ASSERT_EQ(reader.next(line), Got::Line);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(reader.next(line), Got::End);
  EXPECT_TRUE(in.bad());
}

}  // namespace
}  // namespace shower::text
