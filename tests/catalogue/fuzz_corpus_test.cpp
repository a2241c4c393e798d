// The inputs of the catalogue fuzzer's corpus (fuzz/corpus/catalogue/), the
// seeds and what the fuzzer found, replayed through the same checks in every
// build, so that a change that breaks one of them fails here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../fuzz/catalogue_harness.hpp"

namespace {

TEST(FuzzCorpus, CatalogueInputsReadSoundly) {
  const std::filesystem::path dir = std::filesystem::path(SHOWER_SOURCE_DIR) / "fuzz/corpus/catalogue";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(fuzzing::checkCatalogue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
    ++n;
  }
  EXPECT_GE(n, 10) << "the seeds of the corpus are missing";
}

}  // namespace
