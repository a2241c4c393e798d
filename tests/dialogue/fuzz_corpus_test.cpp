// The inputs of the fuzzers' corpora (fuzz/corpus/<harness>/), the seeds and
// what the fuzzers found, replayed through the same checks in every build, so
// that a change that breaks one of them fails here too, without the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../fuzz/fields_harness.hpp"
#include "../../fuzz/session_harness.hpp"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every file of the corpus directory, with the fault the check reports.
template <typename Check>
int replay(const char* harness, Check check) {
  const std::filesystem::path dir = std::filesystem::path(SHOWER_SOURCE_DIR) / "fuzz/corpus" / harness;
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = slurp(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(check(bytes), "");
    ++n;
  }
  return n;
}

TEST(FuzzCorpus, FieldInputsAreReadByTheirRules) {
  const int n = replay("fields", [](const std::string& b) {
    return fuzzing::checkFields(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  });
  EXPECT_GT(n, 20);
}

TEST(FuzzCorpus, SessionInputsEndSoundly) {
  int stopped = 0;
  const int n = replay("session", [&](const std::string& b) {
    const fuzzing::Outcome o = fuzzing::runBounded(b);
    stopped += o.stopped;
    return fuzzing::judge(o);
  });
  EXPECT_GT(n, 10);
  EXPECT_GT(stopped, 5) << "most seeds are complete sessions that end by the stop";
}

}  // namespace
