// The clones on the command line: predict --clones with sigmas or a
// covariance, its records of every clone, the same bytes for any --jobs,
// the uncertainties refused; scan --clones with a catalogue's sigma columns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/program.hpp"
#include "../support/scan_records.hpp"
#include "../support/temp_file.hpp"

namespace {

using support::ProgramRun;
using support::runWith;

using support::TempFile;

// 109P/Swift-Tuttle with illustrative sigmas.
std::vector<std::string> swiftTuttle(std::vector<std::string> more) {
  std::vector<std::string> a = {"predict", "--q", "0.95951616", "--e", "0.96322576", "--peri", "152.98217",
                                "--node", "139.38119", "--incl", "113.45382", "--perihelion", "1992-12-11.99978",
                                "--year", "2026"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

TEST(CloneCommand, SameBytesForOneAndEightThreads) {
  const TempFile out1("clones1.csv", ""), out8("clones8.csv", "");
  const std::vector<std::string> sigma = {"--sigma-q", "1e-3", "--sigma-e", "1e-4", "--sigma-peri", "0.05",
                                          "--sigma-node", "0.05", "--sigma-incl", "0.05", "--sigma-tp", "1",
                                          "--clones", "300", "--format", "json", "--seed", "99"};
  std::vector<std::string> a1 = sigma, a8 = sigma;
  a1.insert(a1.end(), {"--jobs", "1", "--clones-out", out1.path});
  a8.insert(a8.end(), {"--jobs", "8", "--clones-out", out8.path});
  const ProgramRun r1 = runWith(swiftTuttle(a1)), r8 = runWith(swiftTuttle(a8));
  ASSERT_EQ(r1.status, 0) << r1.err;
  EXPECT_EQ(r1.out, r8.out);
  EXPECT_NE(r1.out.find("\"clones\":{\"seed\":\"99\",\"drawn\":300"), std::string::npos);
  const std::string c1 = support::slurp(out1.path);
  EXPECT_EQ(c1, support::slurp(out8.path));
  // Every method of both arcs for each of the 300 clones, after the header.
  const std::vector<std::string> lines = support::lines(c1);
  ASSERT_EQ(lines.size(), 1u + 300u * 12u);
  EXPECT_EQ(lines[0].rfind("clone,name,year,arc,method,", 0), 0u);
  EXPECT_EQ(lines.back().rfind("299,", 0), 0u);
}

TEST(CloneCommand, UncertaintiesRefusedWithTheReason) {
  const TempFile indefinite("cov.csv",
                            "q,e,peri,node,incl,tp\n1,0.9,0.9,0,0,0\n0.9,1,-0.9,0,0,0\n0.9,-0.9,1,0,0,0\n"
                            "0,0,0,1,0,0\n0,0,0,0,1,0\n0,0,0,0,0,1\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--sigma-q", "-0.001"}, "--sigma-q -0.001: a sigma must be 0 or more"},
      {{"--covariance", indefinite.path}, "not positive semi-definite"},
      {{"--covariance", indefinite.path, "--sigma-q", "0.1"}, "given together"},
      {{"--clones", "10"}, "--clones needs the uncertainties"},
      {{"--sigma-q", "0.001", "--clones", "0"}, "--clones"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = runWith(swiftTuttle(c.args));
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(CloneCommand, ScanAppendsTheClonesFieldsOfObjectsWithSigmas) {
  const TempFile cat("sigmas.csv",
                     "name,q,e,w,om,i,tp,sigma_q,sigma_e,sigma_w,sigma_om,sigma_i,sigma_tp\n"
                     "109P,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,1e-3,1e-4,0.05,0.05,"
                     "0.05,1\n"
                     "plain,0.95951616,0.96322576,152.98217,139.38119,113.45382,2448968.49978,,,,,,\n");
  const ProgramRun r = runWith({"scan", cat.path, "--year", "2026", "--clones", "200", "--jobs", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = support::lines(r.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find(",epoch_jd,max_utc,alpha_sd,delta_sd,radiant_r1,max_sd_days,applies_share,within_001_share"),
            std::string::npos);
  // The parent's post-perihelion arc: every clone passes within 0.01 AU;
  // the plain object has the fields, empty (after the maximum in UTC).
  EXPECT_EQ(lines[2].substr(lines[2].size() - 4), ",1,1");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 7), "Z,,,,,,");
  // Without --clones the records are as before.
  const ProgramRun plain = runWith({"scan", cat.path, "--year", "2026"});
  EXPECT_EQ(support::lines(plain.out)[0].find("alpha_sd"), std::string::npos);
}

}  // namespace
