// The matching on many threads at once: a scan with the list of showers gives
// the same records, byte for byte, on one thread and on eight (run under
// ThreadSanitizer with the label threads).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shower/catalogue.hpp"
#include "shower/scan.hpp"
#include "shower/showers.hpp"

namespace shower {
namespace {

TEST(MatchThreads, ScanWithMatchIsTheSameOnAnyNumberOfThreads) {
  const Catalogue comets = read_catalogue_file(SHOWER_DATA_DIR "/ELEMENTS.COMET");
  // Every fifth comet keeps the test short under the sanitizer.
  std::vector<CatalogueEntry> entries;
  for (size_t k = 0; k < comets.entries.size(); k += 5) entries.push_back(comets.entries[k]);
  const auto run = [&](int jobs) {
    ScanOptions o;
    o.first_year = o.last_year = 2026;
    o.jobs = jobs;
    o.showers = std::shared_ptr<const ShowerList>(&builtin_shower_list(), [](const ShowerList*) {});
    std::string text;
    scan(entries, o, [&](const std::vector<ScanRecord>& records) {
      for (const ScanRecord& r : records) text += format_record(r, RecordFormat::Csv);
    });
    return text;
  };
  const std::string one = run(1);
  EXPECT_EQ(run(8), one);
  // The matches are there to be compared.
  EXPECT_NE(one.find(",established,"), std::string::npos);
}

}  // namespace
}  // namespace shower
