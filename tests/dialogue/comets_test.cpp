// Every comet of the catalogue (tests/data/ELEMENTS.COMET) whose elements the
// dialogue accepts, typed as a user pastes them from the list, computed for
// the year of its perihelion passage and walked through every screen: the
// computation ends with the geocentric screen or with one of the consistency
// messages and the stop, never otherwise, and every line written is one of
// the program's records with sound fields. The test reports how many comets
// end each way, and which ones end with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/comets.hpp"
#include "../support/session_check.hpp"
#include "../support/session_run.hpp"

namespace {

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// One catalogue line as typed answers: the numbers as the list writes them
// (q and e have eight decimals, ten characters below 10; the angles five),
// the perihelion time yyyymmdd.ddddd split into year, month and day, and the
// year of investigation the perihelion year.
struct Typed {
  std::string name, q, e, peri, node, incl;
  int year = 0, month = 0;
  std::string day;
};

Typed typedFrom(const std::string& line) {
  Typed t;
  t.name = trimmed(line.substr(0, 44));
  t.q = trimmed(line.substr(52, 11));
  t.e = trimmed(line.substr(64, 10));
  t.incl = trimmed(line.substr(75, 9));
  t.peri = trimmed(line.substr(85, 9));
  t.node = trimmed(line.substr(95, 9));
  const std::string tp = trimmed(line.substr(105, 14));
  const size_t point = tp.find('.');
  t.year = std::stoi(tp.substr(0, point - 4));
  t.month = std::stoi(tp.substr(point - 4, 2));
  t.day = tp.substr(point - 2);
  return t;
}

// An F10.7 answer holds ten characters: a longer text is typed with seven
// decimals.
std::string fitted(const std::string& text) {
  if (text.size() <= 10) return text;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7f", std::stod(text));
  return buf;
}

std::vector<std::string> catalogueLines() {
  std::ifstream f(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  std::vector<std::string> lines;
  std::string line;
  std::getline(f, line);
  std::getline(f, line);
  while (std::getline(f, line)) {
    if (line.size() >= 119) lines.push_back(line);
  }
  return lines;
}

constexpr int SHARDS = 8;

class Comets : public ::testing::TestWithParam<int> {};

TEST_P(Comets, EndWithTheGeocentricScreenOrAConsistencyMessage) {
  const std::vector<std::string> lines = catalogueLines();
  ASSERT_GT(lines.size(), 3700u) << "the comet list is missing";
  const int shard = GetParam();
  int accepted = 0, outside = 0, geo = 0;
  std::map<std::string, std::vector<std::string>> messages;
  for (size_t k = static_cast<size_t>(shard); k < lines.size(); k += SHARDS) {
    const Typed t = typedFrom(lines[k]);
    const shower::Orbit EB = {std::stod(t.q), std::stod(t.e), std::stod(t.peri),
                              std::stod(t.node), std::stod(t.incl), 0.0};
    if (!comets::acceptable(EB) || t.year < -9999 || t.year > 9999) {
      ++outside;
      continue;
    }
    ++accepted;
    const std::string script = fitted(t.q) + "\n" + fitted(t.e) + "\n" + t.peri + "\n" + t.node +
                               "\n" + t.incl + "\n" + std::to_string(t.year) + "\n" +
                               std::to_string(t.month) + "\n" + t.day + "\n" +
                               std::to_string(t.year) + "\nE\nC\nG\nQ\n";
    const support::SessionRun run = support::runSession(script);
    const support::SessionReport rep = support::checkSession(run.out);
    SCOPED_TRACE(::testing::Message() << t.name << ": printf '" << support::quoted(script)
                                      << "' | shower");
    EXPECT_TRUE(rep.problems.empty()) << rep.problems.front() << "\n" << run.out;
    EXPECT_EQ(run.end, support::SessionRun::End::Stop) << run.what;
    EXPECT_TRUE(rep.stopped);
    EXPECT_EQ(run.out.find("ONLY A VALUE"), std::string::npos) << "an answer was refused";
    ASSERT_EQ(rep.endings.size(), 1u) << run.out;
    const std::string& end = rep.endings.front();
    if (end == "G") {
      ++geo;
      // The walk: geocentric, mean-orbit, legend and geocentric screen again.
      EXPECT_EQ(rep.geoScreens, 2);
      EXPECT_EQ(rep.orbScreens, 1);
      EXPECT_EQ(rep.legendScreens, 1);
      EXPECT_EQ(rep.years, (std::vector<int>{t.year, t.year, t.year}));
    } else {
      EXPECT_NE(end, "N") << "the no-method screen";
      messages[end].push_back(t.name);
    }
    if (HasFailure()) break;
  }
  std::printf("shard %d: %d comets accepted (%d outside the accepted ranges): %d end with the "
              "geocentric screen",
              shard, accepted, outside, geo);
  for (const auto& [m, names] : messages) {
    std::printf(", %zu with\n   %s:", names.size(), m.c_str());
    for (const std::string& n : names) std::printf(" %s;", n.c_str());
  }
  std::printf("\n");
  EXPECT_GT(accepted, 450);
}

INSTANTIATE_TEST_SUITE_P(Shards, Comets, ::testing::Range(0, SHARDS));

}  // namespace
