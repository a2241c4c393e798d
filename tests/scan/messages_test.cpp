// The lines a scan writes besides its records: a problem's line with the
// file's name as its owner reads it but no control character a terminal
// would obey, and a closing line that counts a file of no known format as
// such rather than as an object read; the same from the program itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/program.hpp"
#include "shower/scan.hpp"

namespace shower {
namespace {

TEST(ProblemLine, TheFileNameWithoutItsControls) {
  const struct {
    std::string file, line;
  } cases[] = {
      {"comets.txt", "comets.txt:7: cannot be read: why"},
      {"K\xC3\xB6ln.csv", "K\xC3\xB6ln.csv:7: cannot be read: why"},
      {"a\x1B[2Jb.txt", "a\\x1B[2Jb.txt:7: cannot be read: why"},
      {"two\nlines\r.txt", "two\\x0Alines\\x0D.txt:7: cannot be read: why"},
      {"\xC2\x9B" "31m\xFF", "\\xC2\\x9B31m\\xFF:7: cannot be read: why"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(scan_problem_line(CatalogueProblem{c.file, 7, "why", true}), c.line);
  }
  EXPECT_EQ(scan_problem_line(CatalogueProblem{"f", std::int64_t{1} << 32, "out", false}),
            "f:4294967296: skipped: out");
}

TEST(ClosingLine, FilesOfNoKnownFormatCountedApart) {
  ScanSummary none;
  ScanSummary some;
  some.objects = 10;
  some.stopped_methods = 3;
  const struct {
    const char* label;
    ScanSummary summary;
    int first, last;
    std::int64_t unreadable, outside, notCatalogues;
    std::string line;
  } cases[] = {
      {"a file of no known format", none, 2026, 2026, 1, 0, 1,
       "shower scan: 0 objects read, 0 computed for 2026, 0 skipped (0 outside the ranges, 0 unreadable); 1 file "
       "not a catalogue of a known format; 0 methods stopped by a failed consistency check"},
      {"two of them beside a catalogue", some, 2026, 2027, 3, 1, 2,
       "shower scan: 12 objects read, 10 computed for 2026 to 2027, 2 skipped (1 outside the ranges, 1 "
       "unreadable); 2 files not catalogues of a known format; 3 methods stopped by a failed consistency check"},
      {"catalogues only", some, 2026, 2026, 1, 1, 0,
       "shower scan: 12 objects read, 10 computed for 2026, 2 skipped (1 outside the ranges, 1 unreadable); 3 "
       "methods stopped by a failed consistency check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(scan_closing_line(c.summary, c.first, c.last, c.unreadable, c.outside, c.notCatalogues), c.line);
  }
}

// The program: a file of no known format, named with control characters.
TEST(ScanMessages, FromTheProgram) {
  const std::string dir = std::string(P_tmpdir) + "/shower_messages_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string name = dir + "/not\x1B[31m.txt";
  std::ofstream(name) << "hello\nworld\n";
  const support::ProgramRun r = support::runWith({"scan", name, "--year", "2026"});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,node,incl,"
                   "min_dist,dist,dt,status,epoch_jd,max_utc\n");
  EXPECT_EQ(r.err, dir + "/not\\x1B[31m.txt:1: cannot be read: not a catalogue of a known format: neither JPL's "
                         "comet list (two header lines, then fixed columns), nor the Minor Planet Center's one-line "
                         "comet elements or minor-planet orbits, nor CSV with a header line naming the columns "
                         "name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day (or a,ma,epoch)\n"
                         "shower scan: 0 objects read, 0 computed for 2026, 0 skipped (0 outside the ranges, 0 "
                         "unreadable); 1 file not a catalogue of a known format; 0 methods stopped by a failed "
                         "consistency check\n");
}

}  // namespace
}  // namespace shower
