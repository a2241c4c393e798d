// The reader's bounds: a stray quote in a CSV costs its own line and no
// more (the lines after it are all read, in time linear in the file); a
// line beyond 1 MiB is passed over without being held; memory that runs out
// and a read error each end the reading with a reason that says so; and
// line numbers beyond 2^31.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <vector>

#include "catalogue/reading.hpp"
#include "shower/catalogue.hpp"

namespace shower {
namespace {

const std::string HEADER = "name,q,e,peri,node,incl,tp\n";

std::string goodLines(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    s += 'c';
    s += std::to_string(k);
    s += ",1,0.5,10,20,30,2451545\n";
  }
  return s;
}

Catalogue readText(const std::string& text) {
  std::istringstream in(text);
  return read_catalogue(in, "test");
}

// One quote opened and never closed, then 200,000 good lines: the quote's
// line is reported and every line after it read. (Each line is looked at a
// bounded number of times: recounting the open record for every line
// appended took 7 s for 40,000 lines, and the lines were lost.)
TEST(CsvQuotes, AStrayQuoteCostsItsLineAlone) {
  constexpr int N = 200000;
  const Catalogue c = readText(HEADER + "\"open,0.5,0.5,1,1,1,2451545\n" + goodLines(N));
  ASSERT_EQ(c.entries.size(), static_cast<size_t>(N));
  EXPECT_EQ(c.entries.front().name, "c0");
  EXPECT_EQ(c.entries.front().line, 3);
  EXPECT_EQ(c.entries.back().name, "c" + std::to_string(N - 1));
  EXPECT_EQ(c.entries.back().line, N + 2);
  ASSERT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.problems[0].line, 2);
  EXPECT_TRUE(c.problems[0].unreadable);
  EXPECT_EQ(c.problems[0].reason.rfind("unterminated quote: ", 0), 0u) << c.problems[0].reason;
}

// A stray quote that a later line's quote seems to close: a quoted field
// ends at a quote followed by a comma or the record's end, and a quote
// inside an unquoted field is an ordinary character, so that the stray
// quote's line alone is lost (regression: the lines up to the next quote
// were swallowed into one record, without a word).
TEST(CsvQuotes, AStrayQuoteIsNotClosedByALaterOne) {
  const std::string good = ",0.5,0.5,1,1,1,2451545\n";
  const struct {
    const char* label;
    std::string text;  // after the header
    std::vector<std::string> names;
    std::vector<std::pair<std::int64_t, std::string>> problems;  // line, start of the reason
  } cases[] = {
      {"a quote in a later name", "\"open" + good + "good" + good + "O\"Brien" + good,
       {"good", "O\"Brien"}, {{2, "quote out of place: "}}},
      {"a doubled quote, then a quote in a later name", "\"bad \"\"x" + good + "b\"ad" + good + "c" + good,
       {"b\"ad", "c"}, {{2, "quote out of place: "}}},
      {"quotes inside unquoted fields", "x\"y" + good + "Ha\"l\"ley" + good, {"x\"y", "Ha\"l\"ley"}, {}},
      {"text after a closing quote", "\"a\"b" + good + "c" + good, {"c"}, {{2, "quote out of place: "}}},
      {"blanks around a quoted field", "  \"spaced\"  " + good, {"spaced"}, {}},
      {"a quoted field over two lines", "\"two\nlines\"" + good + "c" + good, {"two\nlines", "c"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Catalogue cat = readText(HEADER + c.text);
    std::vector<std::string> names;
    for (const CatalogueEntry& e : cat.entries) names.push_back(e.name);
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(cat.problems.size(), c.problems.size());
    for (size_t k = 0; k < c.problems.size(); ++k) {
      EXPECT_EQ(cat.problems[k].line, c.problems[k].first);
      EXPECT_EQ(cat.problems[k].reason.rfind(c.problems[k].second, 0), 0u) << cat.problems[k].reason;
      EXPECT_TRUE(cat.problems[k].unreadable);
    }
  }
}

// A quoted field may run over eight lines at most: closed on its eighth line
// it is read, on its ninth it is not (and the lines after the quote's are
// read on their own: here the seven continuation lines, which are no
// records, and the closing line, an object whose name holds the quote as an
// ordinary character).
TEST(CsvQuotes, AQuotedFieldRunsOverEightLinesAtMost) {
  for (const int lines : {2, 7, 8, 9}) {
    SCOPED_TRACE(lines);
    std::string record = "\"a name";
    for (int k = 1; k < lines; ++k) record += "\npart " + std::to_string(k);
    record += "\",1,0.5,10,20,30,2451545\n";
    const Catalogue c = readText(HEADER + record + "last,1,0.5,10,20,30,2451545\n");
    if (lines <= 8) {
      ASSERT_EQ(c.entries.size(), 2u);
      EXPECT_EQ(c.entries[0].name.substr(0, 11), "a name\npart");
      EXPECT_EQ(std::count(c.entries[0].name.begin(), c.entries[0].name.end(), '\n'), lines - 1);
      EXPECT_EQ(c.entries[1].line, lines + 2);
      EXPECT_TRUE(c.problems.empty());
    } else {
      ASSERT_EQ(c.entries.size(), 2u);
      EXPECT_EQ(c.entries[0].name, "part 8\"");
      EXPECT_EQ(c.entries[0].line, lines + 1);
      EXPECT_EQ(c.entries[1].name, "last");
      ASSERT_EQ(c.problems.size(), 8u);  // the quote's line and the seven continuation lines
      EXPECT_EQ(c.problems[0].line, 2);
      EXPECT_EQ(c.problems[0].reason.rfind("unterminated quote: ", 0), 0u);
      EXPECT_EQ(c.problems.back().line, lines);
    }
  }
}

// A line of zeros with no end (the catalogue /dev/zero), then a line end
// and good lines: made up as it is read.
class Zeros : public std::streambuf {
 public:
  Zeros(long long zeros, std::string tail) : left_(zeros), tail_(std::move(tail)) {
    std::memset(piece_, '0', sizeof piece_);
  }

 protected:
  int_type underflow() override {
    if (left_ > 0) {
      const long long n = std::min<long long>(left_, sizeof piece_);
      left_ -= n;
      setg(piece_, piece_, piece_ + n);
    } else if (!tailGiven_ && !tail_.empty()) {
      tailGiven_ = true;
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  long long left_;
  std::string tail_;
  bool tailGiven_ = false;
  char piece_[1 << 16];
};

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A first line of 256 MiB: reported as too long at once, passed over
// without its bytes being held (the peak of memory grows by far less than
// the line), and the catalogue after it read.
TEST(LongLines, PassedOverWithoutBeingHeld) {
  Zeros source(256LL << 20, "\n" + HEADER + goodLines(3));
  std::istream in(&source);
  CatalogueReader reader(in, "zeros");
  std::vector<CatalogueProblem> problems;
  reader.on_problem([&](const CatalogueProblem& p) { problems.push_back(p); });
  const long before = peakKilobytes();
  CatalogueEntry e;
  std::vector<std::string> names;
  while (reader.next(e)) names.push_back(e.name);
  EXPECT_LT(peakKilobytes() - before, 64L * 1024) << "kilobytes";
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c1", "c2"}));
  EXPECT_EQ(reader.format(), CatalogueFormat::Csv);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 1);
  EXPECT_EQ(problems[0].reason,
            "line too long: more than 1048576 characters (1 MiB), the longest line read; it is passed over");
  EXPECT_EQ(reader.unreadable(), 1);
}

// A line of 900 kB, within the limit, read under a limit of the address
// space that leaves no room for it: the reader says that memory ran out
// (std::bad_alloc), not that the file could not be read. In a child
// process, whose address space alone is limited.
TEST(LongLines, MemoryThatRunsOutIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator does not return a failed allocation";
#else
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string text = HEADER + goodLines(2) + "big," + std::string(900000, '1') + ",0.5,10,20,30,2451545\n";
  const auto readUnderALimit = [&] {
    std::istringstream in(text);
    CatalogueReader reader(in, "big.csv");
    std::string reason = "(no problem)";
    long problems = 0;
    reader.on_problem([&](const CatalogueProblem& p) {
      if (problems++ == 0) reason = std::to_string(p.line) + ": " + p.reason;
    });
    CatalogueEntry e;
    long read = 0;
    // The address space in use now, and 256 KiB more.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    if (pages <= 0) _exit(3);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256 << 10);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
    while (reader.next(e)) ++read;
    std::fprintf(stderr, "%ld read; %s\n", read, reason.c_str());
    _exit(0);
  };
  EXPECT_EXIT(readUnderALimit(), testing::ExitedWithCode(0),
              "2 read; 4: memory ran out: the rest of the file was not read");
#endif
}

// A stream whose reading fails after its first lines (a disk error).
class Failing : public std::streambuf {
 public:
  explicit Failing(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (given_) throw std::ios_base::failure("error reading the file");
    given_ = true;
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  bool given_ = false;
};

TEST(LongLines, AReadErrorIsSaidAsSuch) {
  Failing source(HEADER + goodLines(2));
  std::istream in(&source);
  std::istream& stream = in;
  const Catalogue c = read_catalogue(stream, "disk");
  EXPECT_EQ(c.entries.size(), 2u);
  ASSERT_EQ(c.problems.size(), 1u);
  EXPECT_EQ(c.problems[0].line, 4);
  EXPECT_EQ(c.problems[0].reason, "read error: the rest of the file could not be read");
}

// Line numbers and counts in 64 bits: a reading whose count starts just
// below 2^31 (as if that many lines had come before) numbers the lines
// after it past 2^31, positive and in order.
TEST(LineNumbers, PastTwoToTheThirtyFirst) {
  static_assert(std::is_same_v<decltype(CatalogueEntry::line), std::int64_t>);
  static_assert(std::is_same_v<decltype(CatalogueProblem::line), std::int64_t>);
  static_assert(std::is_same_v<decltype(std::declval<CatalogueReader>().entries()), std::int64_t>);
  constexpr std::int64_t BEFORE = std::numeric_limits<int32_t>::max() - 1;  // 2^31 - 2
  std::istringstream in(HEADER + "a,1,0.5,10,20,30,2451545\nb,1,x,10,20,30,2451545\nc,1,0.5,10,20,30,2451545\n");
  catalogue::Reading reading(in, "many");
  catalogue::detail::countLinesFrom(reading, BEFORE);
  std::vector<std::int64_t> problemLines;
  reading.onProblem([&](const CatalogueProblem& p) { problemLines.push_back(p.line); });
  CatalogueEntry e;
  std::vector<std::int64_t> lines;
  while (reading.next(e)) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<std::int64_t>{BEFORE + 2, BEFORE + 4}));
  EXPECT_EQ(problemLines, (std::vector<std::int64_t>{BEFORE + 3}));
  EXPECT_GT(BEFORE + 3, std::int64_t{std::numeric_limits<int32_t>::max()});
}

}  // namespace
}  // namespace shower
