// The screens' rounding (screenFixed, the dialogue's Fw.d editing) on the
// table of cases that the web page's test reads too
// (tests/data/rounding_cases.json), so that the page and the command line
// write every number alike.
//
// Run as `cli_rounding --texts`, the program reads lines "VALUE DECIMALS"
// on standard input and writes screenFixed of each on a line of standard
// output: the page's test (web/tests/unit/format.test.mjs) sends it a few
// thousand pseudo-random values and compares the texts with its own. Run as
// `cli_rounding --record-numbers`, it reads lines "VALUE" and writes each
// number as the records of a scan write it (shortest_number), for the test
// of the page's download (web/tests/unit/records.test.mjs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/text.hpp"
#include "scan/writer.hpp"

namespace {

using shower::cli::screenFixed;

nlohmann::json cases() {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/rounding_cases.json");
  return nlohmann::json::parse(in);
}

TEST(Rounding, EveryCaseOfTheSharedTable) {
  const nlohmann::json table = cases();
  ASSERT_TRUE(table["cases"].is_array());
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& c : table["cases"]) {
    const std::string value = c["value"];
    const int decimals = c["decimals"];
    SCOPED_TRACE(value + " to " + std::to_string(decimals) + " decimals: " + c["why"].get<std::string>());
    char* end = nullptr;
    const double x = std::strtod(value.c_str(), &end);
    ASSERT_EQ(*end, '\0') << "not a number";
    EXPECT_EQ(screenFixed(x, decimals), c["text"].get<std::string>());
  }
}

// The texts of the values given, for the page's test. A value is read with
// strtod, as the page reads it with Number: both give the nearest double.
int writeTexts() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string value;
    int decimals = 0;
    if (!(fields >> value >> decimals)) {
      std::cerr << "cli_rounding --texts: not \"VALUE DECIMALS\": " << line << "\n";
      return 2;
    }
    std::cout << screenFixed(std::strtod(value.c_str(), nullptr), decimals) << "\n";
  }
  return std::cout ? 0 : 1;
}

// The numbers given as the records write them.
int writeRecordNumbers() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << shower::shortest_number(std::strtod(line.c_str(), nullptr)) << "\n";
  }
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--texts") == 0) return writeTexts();
  if (argc == 2 && std::strcmp(argv[1], "--record-numbers") == 0) return writeRecordNumbers();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
