// Catalogues compressed with gzip: read as the same catalogue uncompressed,
// in one member or several; data cut short or damaged reported at the line
// reached, never taken for the end of the file; a gzip bomb read in bounded
// memory, and stopped when asked.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../support/gzip.hpp"
#include "shower/catalogue.hpp"

namespace shower {
namespace {

using support::gzipOf;
using support::gzipPieces;

const std::string COMETS = std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET";

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Catalogue readBytes(const std::string& bytes) {
  std::istringstream in(bytes);
  return read_catalogue(in, "test.gz");
}

void expectSameEntries(const std::vector<CatalogueEntry>& got, const std::vector<CatalogueEntry>& want,
                       std::size_t count) {
  ASSERT_GE(want.size(), count);
  ASSERT_EQ(got.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    EXPECT_EQ(got[k].name, want[k].name);
    EXPECT_EQ(got[k].line, want[k].line);
    EXPECT_EQ(got[k].orbit.perihelion_time, want[k].orbit.perihelion_time);
    EXPECT_EQ(got[k].orbit.perihelion_distance, want[k].orbit.perihelion_distance);
  }
}

TEST(Gzip, TheCometListReadAsUncompressed) {
  const std::string text = fileText(COMETS);
  const Catalogue plain = read_catalogue_file(COMETS);
  ASSERT_GT(plain.entries.size(), 3000u);
  const std::string gz = gzipOf(text);
  ASSERT_LT(gz.size(), text.size() / 2);

  // In one member, from a stream and from a file.
  const Catalogue one = readBytes(gz);
  EXPECT_EQ(one.format, CatalogueFormat::JplComets);
  expectSameEntries(one.entries, plain.entries, plain.entries.size());
  EXPECT_EQ(one.problems.size(), plain.problems.size());
  const std::string path = testing::TempDir() + "comets.gz";
  std::ofstream(path, std::ios::binary) << gz;
  const Catalogue fromFile = read_catalogue_file(path);
  expectSameEntries(fromFile.entries, plain.entries, plain.entries.size());
  std::remove(path.c_str());

  // In several members (`cat a.gz b.gz`), cut inside a line and inside the
  // two header lines.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{100}, text.size() / 3, text.size() - 2}) {
    SCOPED_TRACE(cut);
    const Catalogue two = readBytes(gzipOf(text.substr(0, cut)) + gzipOf(text.substr(cut)));
    EXPECT_EQ(two.format, CatalogueFormat::JplComets);
    expectSameEntries(two.entries, plain.entries, plain.entries.size());
    EXPECT_EQ(two.problems.size(), plain.problems.size());
  }
  // An empty member among them changes nothing.
  const Catalogue three = readBytes(gzipOf(text.substr(0, 5000)) + gzipOf("") + gzipOf(text.substr(5000)));
  expectSameEntries(three.entries, plain.entries, plain.entries.size());

  // Zero bytes after the last member (padding to a block), as gzip(1) takes
  // them: a byte, a tape block, more than the 64 KiB read at a time; after
  // one member or two.
  const std::string twoMembers = gzipOf(text.substr(0, 5000)) + gzipOf(text.substr(5000));
  for (const std::size_t zeros : {std::size_t{1}, std::size_t{512}, std::size_t{200000}}) {
    for (const std::string* members : {&gz, &twoMembers}) {
      SCOPED_TRACE(std::to_string(zeros) + " zeros after " + (members == &gz ? "one member" : "two"));
      const Catalogue padded = readBytes(*members + std::string(zeros, '\0'));
      expectSameEntries(padded.entries, plain.entries, plain.entries.size());
      EXPECT_EQ(padded.problems.size(), plain.problems.size());
    }
  }
}

// The problem that ends a reading of bad gzip data: the last one, unreadable.
const CatalogueProblem& lastProblem(const Catalogue& c) {
  static const CatalogueProblem none{"", 0, "(no problem)", false};
  return c.problems.empty() ? none : c.problems.back();
}

TEST(Gzip, DataCutShortIsReportedAtTheLineReached) {
  const std::string text = fileText(COMETS);
  const Catalogue plain = read_catalogue_file(COMETS);
  const std::string gz = gzipOf(text);
  // Cut in the header, in the compressed data, and in the 8-byte trailer
  // (the data whole, its check value and length missing).
  for (const std::size_t cut : {std::size_t{2}, std::size_t{9}, gz.size() / 2, gz.size() - 8, gz.size() - 1}) {
    SCOPED_TRACE(cut);
    const Catalogue c = readBytes(gz.substr(0, cut));
    const CatalogueProblem& p = lastProblem(c);
    EXPECT_TRUE(p.unreadable);
    EXPECT_EQ(p.reason,
              "gzip data cut short: the file ends inside its compressed stream (a download not completed?): "
              "the rest of the file could not be read");
    // The objects before the cut, each whole: a line cut short is not read.
    const std::size_t read = c.entries.size();
    expectSameEntries(c.entries, plain.entries, read);
    const std::int64_t lastLine = read == 0 ? 0 : c.entries.back().line;
    EXPECT_GT(p.line, lastLine);
  }
  // The compressed data cut in its middle: the line reached is the one after
  // the last line read whole, and there are objects before it.
  const Catalogue half = readBytes(gz.substr(0, gz.size() / 2));
  ASSERT_GT(half.entries.size(), 100u);
  EXPECT_EQ(lastProblem(half).line, half.entries.back().line + 1);
}

TEST(Gzip, DamagedDataIsReported) {
  const std::string text = fileText(COMETS);
  const std::string gz = gzipOf(text);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string flipped = gz;
  flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x55);
  std::string badCheck = gz;
  badCheck[gz.size() - 6] = static_cast<char>(badCheck[gz.size() - 6] ^ 1);  // in the CRC-32
  std::string badMethod = gz;
  badMethod[2] = 7;  // the compression method: 8 (deflate) is the only one
  const Case cases[] = {
      {"a byte of the data changed", flipped, "damaged gzip data ("},
      {"the check value changed", badCheck, "damaged gzip data (incorrect data check)"},
      {"an unknown method", badMethod, "damaged gzip data (unknown compression method)"},
      {"bytes after the member that are no member", gz + "not gzip\n", "damaged gzip data (incorrect header check)"},
      {"bytes after zero padding", gz + std::string(512, '\0') + "x",
       "damaged gzip data (bytes other than zeros in the zero padding after the compressed data)"},
      {"bytes after zero padding beyond a read", gz + std::string(100000, '\0') + "\x1f",
       "damaged gzip data (bytes other than zeros in the zero padding after the compressed data)"},
      {"gzip data gzipped again", gzipOf(gz), "compressed twice: gzip data inside gzip data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Catalogue cat = readBytes(c.bytes);
    const CatalogueProblem& p = lastProblem(cat);
    EXPECT_TRUE(p.unreadable);
    EXPECT_EQ(p.reason.rfind(c.reason, 0), 0u) << p.reason;
    EXPECT_NE(p.reason.find(": the rest of the file could not be read"), std::string::npos) << p.reason;
  }
}

TEST(Gzip, FilesBeginningLikeGzipButNotGzip) {
  // 0x1f alone, or not followed by 0x8b: no gzip, and no catalogue either.
  for (const std::string& bytes : {std::string("\x1f"), std::string("\x1f\x8c rest\n")}) {
    const Catalogue c = readBytes(bytes);
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].reason.rfind("not a catalogue of a known format", 0), 0u) << c.problems[0].reason;
  }
  // The bytes after a first 0x1f are read as they are: here a CSV whose
  // first column, named 0x1f, is not one of the elements.
  const Catalogue csv = readBytes("\x1f,name,q,e,peri,node,incl,tp\nx,c0,0.5,0.5,10,20,30,2451545\n");
  EXPECT_TRUE(csv.problems.empty()) << csv.problems.front().reason;
  ASSERT_EQ(csv.entries.size(), 1u);
  EXPECT_EQ(csv.entries[0].name, "c0");
  // An empty gzip file is an empty catalogue.
  const Catalogue empty = readBytes(gzipOf(""));
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_TRUE(empty.problems.empty());
}

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A gzip bomb: 128 MiB of one line without an end (128 kB compressed),
// then a CSV catalogue. The line is passed over as too long without being
// held, and the catalogue after it read.
TEST(Gzip, ABombIsReadInBoundedMemory) {
  const std::string tail = "\nname,q,e,peri,node,incl,tp\nc0,0.5,0.5,10,20,30,2451545\n";
  long long left = 128LL << 20;
  const std::string gz = gzipPieces([&](std::string& piece) {
    if (left <= 0) {
      piece = tail;
      return false;
    }
    piece.assign(1 << 20, '0');
    left -= 1 << 20;
    return true;
  });
  ASSERT_LT(gz.size(), 2u << 20);
  std::istringstream in(gz);
  CatalogueReader reader(in, "bomb.gz");
  std::vector<CatalogueProblem> problems;
  reader.on_problem([&](const CatalogueProblem& p) { problems.push_back(p); });
  const long before = peakKilobytes();
  CatalogueEntry e;
  std::vector<std::string> names;
  while (reader.next(e)) names.push_back(e.name);
  EXPECT_LT(peakKilobytes() - before, 32L * 1024) << "kilobytes";
  EXPECT_EQ(names, std::vector<std::string>{"c0"});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 1);
  EXPECT_EQ(problems[0].reason.rfind("line too long", 0), 0u);

  // Asked to stop, the reading of the bomb ends before its end.
  std::istringstream again(gz);
  CatalogueReader stopped(again, "bomb.gz");
  int asked = 0;
  stopped.stop_when([&] { return ++asked > 100; });
  EXPECT_FALSE(stopped.next(e));
  EXPECT_EQ(asked, 101);
  EXPECT_EQ(stopped.entries(), 0);
}

}  // namespace
}  // namespace shower
