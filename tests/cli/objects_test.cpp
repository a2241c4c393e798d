// The command line's catalogues compressed with gzip, as files and on
// standard input, and its objects found by their names: predict --object
// with --catalogue, scan --object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/gzip.hpp"
#include "../support/program.hpp"
#include "../support/scan_records.hpp"
#include "../support/temp_file.hpp"

namespace {

using support::ProgramRun;
using support::runWith;

const std::string DATA = std::string(SHOWER_SOURCE_DIR) + "/tests/cli/data/";
const std::string FEW = DATA + "comets.txt";  // ten comets of the list and a parabola of q = 5 AU
const std::string GOLDEN = DATA + "comets_2026.csv";

using support::TempFile;

// Minor planets in a CSV of their own (the orbits need only be in range).
const std::string ASTEROIDS =
    "name,q,e,peri,node,incl,tp\n"
    "(3200) Phaethon,0.14,0.89,322.2,265.2,22.3,2460000.5\n"
    "2003 EH1,1.19,0.62,171.4,282.9,70.8,2460100.5\n";

// The lines of the golden scan of FEW for one object (the header first).
std::string goldenOf(const std::string& name) {
  std::string out;
  for (const std::string& l : support::lines(support::slurp(GOLDEN))) {
    if (out.empty() || l.rfind(name + ",", 0) == 0) out += l + "\n";
  }
  return out;
}

TEST(Gzip, ScansOfCompressedCatalogues) {
  const std::string text = support::slurp(FEW);
  const std::string golden = support::slurp(GOLDEN);
  const TempFile gz("comets.txt.gz", support::gzipOf(text));
  const TempFile two("comets2.gz", support::gzipOf(text.substr(0, 300)) + support::gzipOf(text.substr(300)));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", gz.path, "--year", "2026"},
                                               std::vector<std::string>{"scan", two.path, "--year", "2026"}}) {
    const ProgramRun r = runWith(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, golden);
  }
  const ProgramRun in = runWith({"scan", "-", "--year", "2026"}, support::gzipOf(text));
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, golden);

  // Cut short: the objects before the cut, a problem at the line reached,
  // status 1 (never a scan that looks complete).
  const std::string whole = support::gzipOf(text);
  const ProgramRun cut = runWith({"scan", "-", "--year", "2026"}, whole.substr(0, whole.size() - 4));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, golden);  // the data whole, its length missing
  EXPECT_NE(cut.err.find("stdin:14: cannot be read: gzip data cut short"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find(", 1 unreadable)"), std::string::npos) << cut.err;
}

TEST(Objects, PredictByName) {
  const TempFile asteroids("asteroids.csv", ASTEROIDS);
  const TempFile gz("comets.gz", support::gzipOf(support::slurp(FEW)));
  const auto predict = [&](const std::string& object, std::vector<std::string> more = {}) {
    std::vector<std::string> a = {"predict", "--object", object, "--catalogue", FEW, asteroids.path,
                                  "--year", "2026", "--format", "csv"};
    a.insert(a.end(), more.begin(), more.end());
    return runWith(a);
  };
  // Found: the records of the object as the scan of its catalogue gives them.
  const struct {
    const char* query;
    const char* name;
  } found[] = {
      {"109P", "109P/Swift-Tuttle"},        {"109p/swift-tuttle", "109P/Swift-Tuttle"},
      {"Swift-Tuttle", "109P/Swift-Tuttle"}, {"1P", "1P/Halley"},
      {"C/2019 Q4", "C/2019 Q4 (Borisov)"},  {"borisov", "C/2019 Q4 (Borisov)"},
      {"tempel", "55P/Tempel-Tuttle"},  // a part of one name alone
  };
  for (const auto& c : found) {
    SCOPED_TRACE(c.query);
    const ProgramRun r = predict(c.query);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, goldenOf(c.name));
    EXPECT_EQ(r.err, "");
  }
  // Minor planets from the second catalogue, by number, name or designation.
  for (const char* query : {"3200", "(3200)", "PHAETHON", "(3200) Phaethon"}) {
    const ProgramRun r = predict(query);
    EXPECT_EQ(r.status, 0) << query << ": " << r.err;
    EXPECT_EQ(r.out.rfind("name,", 0), 0u);
    EXPECT_NE(r.out.find("\n(3200) Phaethon,2026,pre,"), std::string::npos) << r.out;
  }
  // --name replaces the object's name in the records.
  EXPECT_NE(predict("2003 eh1", {"--name", "Quadrantid parent"}).out.find("\nQuadrantid parent,2026,pre,"),
            std::string::npos);
  // The text says which object it is; standard input and gzip are read too.
  const ProgramRun text = runWith({"predict", "--object", "109P", "--catalogue", asteroids.path, "-", "--year", "2026"},
                                  support::slurp(gz.path));
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("Object: 109P/Swift-Tuttle (stdin, line 7)\n", 0), 0u) << text.out;
  // The same text as for the orbit given by options, with the epoch the
  // comet list gives (MJD 50000).
  std::string expected = support::slurp(DATA + "perseids_2026.txt");
  const std::string noEpoch = "t0 = not given\n";
  ASSERT_NE(expected.find(noEpoch), std::string::npos);
  expected.replace(expected.find(noEpoch), noEpoch.size(), "t0 = 1995-10-10.00000 TT = JD 2450000.50000\n");
  EXPECT_EQ(text.out.substr(text.out.find('\n') + 1), expected);
}

TEST(Objects, PredictRefusals) {
  const auto run = [](std::vector<std::string> a) {
    std::vector<std::string> args = {"predict", "--year", "2026"};
    args.insert(args.end(), a.begin(), a.end());
    return runWith(args);
  };
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // More than one: each candidate listed with its file and line.
      {{"--object", "tuttle", "--catalogue", FEW},
       "shower: 2 objects match \"tuttle\" (as a part of their names):\n  55P/Tempel-Tuttle (" + FEW +
           ":6)\n  109P/Swift-Tuttle (" + FEW + ":7)\ngive one of them"},
      {{"--object", "SOHO", "--catalogue", FEW},
       "2 objects match \"SOHO\":\n  C/2000 V4 (SOHO) (" + FEW + ":10)\n  C/2003 S9 (SOHO) (" + FEW + ":11)\n"},
      {{"--object", "Apollo", "--catalogue", FEW}, "shower: no object matches \"Apollo\" among the 10 objects"},
      {{"--object", "", "--catalogue", FEW}, "--object \"\": the name is empty"},
      {{"--object", "  ", "--catalogue", FEW}, "--object \"  \": the name is empty"},
      {{"--object", "109P"}, "--object needs --catalogue FILE"},
      {{"--object", "109P", "--catalogue", FEW, "--q", "0.9"}, "--object and --q are given together"},
      {{"--object", "109P", "--catalogue", FEW, "--tp", "2448968.5"}, "--object and --tp are given together"},
      {{"--catalogue", FEW}, "--catalogue is an option of --object"},
      {{"--object", "109P", "--catalogue", FEW + ".missing"}, "cannot open " + FEW + ".missing"},
      {{"--object", "109P", "--catalogue", "-", "-"}, "standard input (-) is named more than once"},
      {{"--e", "0.5"}, "--q is required (or --object NAME --catalogue FILE)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A catalogue that cannot be read to its end may hold the object sought, or
// a second one of its name: predict --object says where the reading ended
// and gives no prediction (status 1), whether the object was found in the
// part read or not.
TEST(Objects, PredictFromACatalogueNotReadToItsEnd) {
  const std::string nea = support::slurp(std::string(SHOWER_SOURCE_DIR) + "/tests/data/asteroids/nea.txt");
  const std::string gz = support::gzipOf(nea);
  std::string damaged = gz;
  damaged[gz.size() - 6] = static_cast<char>(damaged[gz.size() - 6] ^ 0x5A);  // the trailer's CRC-32
  const struct {
    const char* what;
    std::string bytes;
    const char* query;
    const char* reason;  // the end of the reading, on its line
  } cases[] = {
      {"cut at half", gz.substr(0, gz.size() / 2), "Phaethon", "gzip data cut short"},
      {"cut at half, the object not in the part read", gz.substr(0, gz.size() / 2), "Apollo", "gzip data cut short"},
      {"cut in the trailer", gz.substr(0, gz.size() - 4), "Phaethon", "gzip data cut short"},
      {"a damaged byte", damaged, "Phaethon", "damaged gzip data"},
      {"no catalogue", "hello\nworld\n", "Phaethon", "not a catalogue of a known format"},
  };
  const TempFile whole("nea_whole.gz", gz);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile bad("nea_bad.gz", c.bytes);
    const ProgramRun r =
        runWith({"predict", "--object", c.query, "--catalogue", whole.path, bad.path, "--year", "2026"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("shower: " + bad.path + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot be known to be the only one"), std::string::npos) << r.err;
  }
  // The whole file alone: the object, as from the text.
  const TempFile text("nea.txt", nea);
  const ProgramRun fromGz =
      runWith({"predict", "--object", "Phaethon", "--catalogue", whole.path, "--year", "2026", "--format", "csv"});
  const ProgramRun fromText =
      runWith({"predict", "--object", "Phaethon", "--catalogue", text.path, "--year", "2026", "--format", "csv"});
  EXPECT_EQ(fromGz.status, 0) << fromGz.err;
  EXPECT_EQ(fromGz.out, fromText.out);
}

TEST(Objects, ScanKeepsTheObjectsOfTheName) {
  const auto scan = [](const std::string& object) {
    return runWith({"scan", FEW, "--year", "2026", "--object", object});
  };
  // An exact name beats the parts: "Tempel-Tuttle" alone, not Swift-Tuttle.
  const ProgramRun exact = scan("tempel-tuttle");
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.out, goldenOf("55P/Tempel-Tuttle"));
  EXPECT_NE(exact.err.find("shower scan: --object \"tempel-tuttle\": 1 of 10 objects read kept (the name or "
                           "designation)"),
            std::string::npos)
      << exact.err;
  // Parts of names: every object whose name holds it, in the catalogue's order.
  const ProgramRun part = scan("TUTTLE");
  EXPECT_EQ(part.status, 0) << part.err;
  std::string both = goldenOf("55P/Tempel-Tuttle");
  both += goldenOf("109P/Swift-Tuttle").substr(both.find('\n') + 1);
  EXPECT_EQ(part.out, both);
  EXPECT_NE(part.err.find("2 of 10 objects read kept (a part of the name)"), std::string::npos) << part.err;
  // None: status 2 and nothing written.
  const ProgramRun none = scan("Apollo");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("shower: no object matches \"Apollo\""), std::string::npos) << none.err;
}

}  // namespace
