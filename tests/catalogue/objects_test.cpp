// Finding an object by its name: a table of queries against names of every
// form the catalogues write (JPL's comet list, the MPC's minor planets, JPL's
// small-body database), the exact names before the parts of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shower/objects.hpp"

namespace shower {
namespace {

const std::vector<std::string> NAMES = {
    "1P/Halley",                 // JPL comet list: numbered periodic comets
    "8P/Tuttle",
    "11P/Tempel-Swift-LINEAR",
    "101P/Chernykh",
    "109P/Swift-Tuttle",
    "C/1995 O1 (Hale-Bopp)",     // a comet's provisional designation and its name
    "P/2010 A2 (LINEAR)",
    "(3200) Phaethon",           // MPC minor planets: number and name,
    "(433)",                     // a number alone,
    "(4330) Vivaldi",
    "2003 EH1",                  // a provisional designation alone
    "2040 P-L",                  // a survey's designation
    "3200 Phaethon (1983 TB)",   // JPL's small-body database: number, name, designation
    "(2003 EH1)",                // its unnumbered objects
    "137924 (2000 BD19)",        // a number without a name
};

std::vector<CatalogueEntry> entries() {
  std::vector<CatalogueEntry> e;
  for (const std::string& n : NAMES) e.push_back(CatalogueEntry{n, ParentOrbit{}, static_cast<std::int64_t>(e.size() + 1)});
  return e;
}

TEST(FindObjects, QueriesOfEveryForm) {
  struct Case {
    const char* query;
    std::vector<std::string> found;
    bool exact;
  };
  const Case cases[] = {
      {"109P", {"109P/Swift-Tuttle"}, true},
      {"109P/Swift-Tuttle", {"109P/Swift-Tuttle"}, true},
      {"swift-TUTTLE", {"109P/Swift-Tuttle"}, true},
      {"1P", {"1P/Halley"}, true},  // not the part of 11P or 101P
      {"1p/halley", {"1P/Halley"}, true},
      {"Halley", {"1P/Halley"}, true},
      {"C/1995 O1", {"C/1995 O1 (Hale-Bopp)"}, true},
      {"  c/1995 \t o1 ", {"C/1995 O1 (Hale-Bopp)"}, true},
      {"Hale-Bopp", {"C/1995 O1 (Hale-Bopp)"}, true},
      {"C/1995 O1 (Hale-Bopp)", {"C/1995 O1 (Hale-Bopp)"}, true},
      {"P/2010 A2", {"P/2010 A2 (LINEAR)"}, true},
      {"3200", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, true},
      {"(3200)", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, true},
      {"phaethon", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, true},
      // Either catalogue's form finds both (the number and the name agree).
      {"(3200) Phaethon", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, true},
      {"3200 phaethon (1983 tb)", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, true},
      {"1983 TB", {"3200 Phaethon (1983 TB)"}, true},
      {"433", {"(433)"}, true},  // not the part of (4330)
      {"(433)", {"(433)"}, true},
      {"2003 EH1", {"2003 EH1", "(2003 EH1)"}, true},
      {"2040 p-l", {"2040 P-L"}, true},
      {"137924", {"137924 (2000 BD19)"}, true},
      {"2000 BD19", {"137924 (2000 BD19)"}, true},
      // An exact name beats the names that hold it.
      {"Tuttle", {"8P/Tuttle"}, true},
      {"LINEAR", {"P/2010 A2 (LINEAR)"}, true},
      // Parts of names, when no name is the query.
      {"swift", {"11P/Tempel-Swift-LINEAR", "109P/Swift-Tuttle"}, false},
      {"BOPP", {"C/1995 O1 (Hale-Bopp)"}, false},
      {"eh1", {"2003 EH1", "(2003 EH1)"}, false},
      {"1983", {"3200 Phaethon (1983 TB)"}, false},
      {"phaethon (1983", {"3200 Phaethon (1983 TB)"}, false},
      // Nothing.
      {"Apollo", {}, false},
      {"320", {"(3200) Phaethon", "3200 Phaethon (1983 TB)"}, false},
      {"", {}, false},
      {"   ", {}, false},
  };
  const std::vector<CatalogueEntry> all = entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("query \"") + c.query + "\"");
    std::vector<std::string> got;
    for (const std::size_t k : find_objects(all, c.query)) got.push_back(all[k].name);
    EXPECT_EQ(got, c.found);
    // The finder that reads a catalogue a line at a time finds the same.
    ObjectFinder finder(c.query);
    for (const CatalogueEntry& e : all) finder.offer(e);
    std::vector<std::string> offered;
    for (const CatalogueEntry& e : finder.found()) offered.push_back(e.name);
    EXPECT_EQ(offered, c.found);
    EXPECT_EQ(finder.count(), c.found.size());
    if (!c.found.empty()) {
      EXPECT_EQ(finder.exact(), c.exact);
    }
  }
}

// A query written in one catalogue's form against the names of another's:
// the query taken apart as the names are, exact when its number and name
// agree with the entry's (and its designation, where the entry gives one).
TEST(FindObjects, QueriesInTheFormOfAnotherCatalogue) {
  const char* const mpc = "(3200) Phaethon";          // the MPC's minor planets
  const char* const jpl = "3200 Phaethon (1983 TB)";  // JPL's small-body database
  const char* const csv = "Phaethon";                 // a name alone
  const char* const unnamedMpc = "(137924) 2000 BD19";
  const char* const unnamedJpl = "137924 (2000 BD19)";
  const char* const comet = "109P/Swift-Tuttle";      // JPL's comet list
  const char* const longPeriod = "C/1995 O1 (Hale-Bopp)";
  const struct {
    const char* query;
    const char* name;
    NameMatch match;
  } cases[] = {
      {"(3200) Phaethon", jpl, NameMatch::Exact},
      {"3200 Phaethon", mpc, NameMatch::Exact},
      {"3200 phaethon", jpl, NameMatch::Exact},
      {"3200 Phaethon (1983 TB)", mpc, NameMatch::Exact},  // the MPC gives no designation to disagree
      {"(3200) Phaethon (1983 TB)", jpl, NameMatch::Exact},
      {"Phaethon (1983 TB)", jpl, NameMatch::Exact},
      {"3200", mpc, NameMatch::Exact},
      {"3200", jpl, NameMatch::Exact},
      {"(137924) 2000 BD19", unnamedJpl, NameMatch::Exact},
      {"137924 (2000 BD19)", unnamedMpc, NameMatch::Exact},
      {"Swift-Tuttle (109P)", comet, NameMatch::Exact},
      {"Hale-Bopp (C/1995 O1)", longPeriod, NameMatch::Exact},
      // A part that disagrees: another object.
      {"(3201) Phaethon", jpl, NameMatch::None},
      {"3200 Apollo", mpc, NameMatch::None},
      {"3200 Phaethon (1983 TC)", jpl, NameMatch::None},
      {"(137925) 2000 BD19", unnamedJpl, NameMatch::None},
      {"110P/Swift-Tuttle", comet, NameMatch::None},
      // A number the entry does not give is no agreement.
      {"3200 Phaethon", csv, NameMatch::None},
      {"Phaethon", csv, NameMatch::Exact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " against " + c.name);
    EXPECT_EQ(ObjectQuery(c.query).match(c.name), c.match);
  }
}

TEST(FindObjects, NamesAnObjectIsMadeOf) {
  EXPECT_EQ(object_names("3200 Phaethon (1983 TB)"),
            (std::vector<std::string>{"3200 phaethon (1983 tb)", "1983 tb", "3200", "(3200)", "phaethon"}));
  EXPECT_EQ(object_names("109P/Swift-Tuttle"), (std::vector<std::string>{"109p/swift-tuttle", "109p", "swift-tuttle"}));
  EXPECT_EQ(object_names("C/1995  O1 (Hale-Bopp)"),
            (std::vector<std::string>{"c/1995 o1 (hale-bopp)", "c/1995 o1", "hale-bopp"}));
  // A slash that is no comet's: the name as a whole.
  EXPECT_EQ(object_names("AB/CD"), (std::vector<std::string>{"ab/cd"}));
}

TEST(FindObjects, MessagesListABoundedNumberOfCandidates) {
  ObjectFinder none("Apollo");
  for (const CatalogueEntry& e : entries()) none.offer(e, "a.txt");
  EXPECT_EQ(object_search_message(none), "no object matches \"Apollo\"");

  ObjectFinder two("3200");
  for (const CatalogueEntry& e : entries()) two.offer(e, "a.txt");
  EXPECT_EQ(object_search_message(two),
            "2 objects match \"3200\":\n  (3200) Phaethon (a.txt:8)\n  3200 Phaethon (1983 TB) (a.txt:13)");

  // 25 comets of one name's part: the first 20 kept and listed, all counted.
  ObjectFinder many("comet", max_candidates_listed);
  for (int k = 1; k <= 25; ++k) many.offer(CatalogueEntry{"P/Comet " + std::to_string(k), ParentOrbit{}, k}, "b");
  EXPECT_EQ(many.count(), 25u);
  EXPECT_EQ(many.found().size(), max_candidates_listed);
  const std::string m = object_search_message(many);
  EXPECT_EQ(m.rfind("25 objects match \"comet\" (as a part of their names):\n  P/Comet 1 (b:1)\n", 0), 0u) << m;
  EXPECT_NE(m.find("\n  P/Comet 20 (b:20)\n  and 5 more"), std::string::npos) << m;
  EXPECT_EQ(m.find("P/Comet 21"), std::string::npos) << m;
  // An exact match found late drops the parts counted before it.
  many.offer(CatalogueEntry{"Comet", ParentOrbit{}, 26}, "b");
  EXPECT_TRUE(many.exact());
  EXPECT_EQ(many.count(), 1u);
  EXPECT_EQ(many.found().front().line, 26);
}

}  // namespace
}  // namespace shower
