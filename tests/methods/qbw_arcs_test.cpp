// Methods Q, B and W driven over both arcs for parents of every kind of conic,
// over the whole range of years, and over the real comet orbits: every arc is
// either marked not applicable or predicted with finite values that agree with
// an independent reconstruction of the encounter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "../support/methods_support.hpp"
#include "constants.hpp"
#include "failure.hpp"
#include "methods/methods.hpp"

using namespace shower;
using namespace support;

namespace {

struct NamedMethod {
  const char* name;
  Method m;
};
const NamedMethod METHODS[] = {{"Q", QMETH}, {"B", BMETH}, {"W", WMETH}};

// Every arc: D not applicable (exactly 9.99e+98) or a finite rating with a
// finite, consistent prediction. Returns the number of applicable arcs.
//
// farBranch: where given, a fit of method B with a negative q' is counted
// there instead of judged. Such a fit (e' > 1, the node beyond the asymptote)
// is the far branch of a hyperbola: at its node 2/r - (1 - e')/q' is negative,
// so the vis-viva speeds, and the radiant with them, are not numbers.
int expectSound(const Result& r, bool checkGeometry, int* farBranch = nullptr) {
  int n = 0;
  for (bool post : {true, false}) {
    const Arc& a = post ? r.pos : r.pre;
    SCOPED_TRACE(post ? "post-perihelion arc" : "pre-perihelion arc");
    if (a.D == NOT_APPLICABLE) continue;
    ++n;
    EXPECT_TRUE(std::isfinite(a.D) && a.D >= 0.0 && a.D < NOT_APPLICABLE_MIN) << a.D;
    for (int k = orb::Q; k <= orb::INCL; ++k) EXPECT_TRUE(std::isfinite(a.O[k])) << k;
    EXPECT_TRUE(std::isfinite(a.G[geo::L]));
    EXPECT_TRUE(std::isfinite(a.G[geo::TMAX]));
    if (farBranch != nullptr && a.O[orb::Q] < 0.0) {
      ++*farBranch;
      continue;
    }
    for (double g : a.G) EXPECT_TRUE(std::isfinite(g)) << g;
    EXPECT_GE(a.G[geo::DELTA], -90.0);
    EXPECT_LE(a.G[geo::DELTA], 90.0);
    EXPECT_GE(a.G[geo::ALPHA], 0.0);
    EXPECT_LE(a.G[geo::ALPHA], 360.0);
    if (checkGeometry) expectConsistentArc(a, post, 1e-6);
  }
  return n;
}

}  // namespace

TEST(QbwArcs, ParentsOfEveryKindOfConic) {
  struct Case {
    const char* label;
    Orbit EB;
  };
  const Case cases[] = {
      {"Perseids' parent (elliptic)", PERSEID_PARENT},
      {"Encke (short-period ellipse)", {0.33594951, 0.84833946, 186.54728, 334.56778, 11.78142, 0}},
      {"Halley (retrograde ellipse)", {0.58597811, 0.96714291, 111.33249, 58.42008, 162.26269, 0}},
      {"near-parabolic", {0.92, 0.9999999, 213.4, 31.9, 79.8, 0}},
      {"parabola", {1.01, 1.0, 35.0, 270.0, 55.0, 0}},
      {"hyperbola", {0.8, 1.3, 150.0, 200.0, 100.0, 0}},
      {"circular at the Earth", {1.0, 0.0, 10.0, 20.0, 3.0, 0}},
      {"circular inside", {0.7, 0.0, 300.0, 150.0, 40.0, 0}},
  };
  for (const Case& c : cases) {
    for (const NamedMethod& m : METHODS) {
      SCOPED_TRACE(::testing::Message() << c.label << ", method " << m.name);
      const Result r = runMethod(m.m, c.EB);
      expectSound(r, true);
    }
  }
}

TEST(QbwArcs, ExtremeYearsStayFinite) {
  // The earliest and latest accepted years (T about -120 and +80).
  const double year = 365.25 / 36525.0;
  for (double tbeg : {-120.0, -60.0, 79.99}) {
    for (const NamedMethod& m : METHODS) {
      SCOPED_TRACE(::testing::Message() << "T " << tbeg << ", method " << m.name);
      const Result r = runMethod(m.m, PERSEID_PARENT, tbeg, tbeg + year);
      EXPECT_EQ(expectSound(r, true), 2);
      for (const Arc* a : {&r.pos, &r.pre}) {
        EXPECT_GE(a->G[geo::TMAX], tbeg - year / 365.25);
        EXPECT_LE(a->G[geo::TMAX], tbeg + year + year / 365.25);
      }
    }
  }
}

TEST(QbwArcs, EveryCometOfTheCatalogue) {
  std::ifstream in(std::string(SHOWER_DATA_DIR) + "/ELEMENTS.COMET");
  ASSERT_TRUE(in) << "ELEMENTS.COMET not found";
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  int comets = 0, skipped = 0, failures = 0, farBranch = 0;
  int predicted[3] = {0, 0, 0};
  while (std::getline(in, line)) {
    if (line.size() < 104) continue;
    const double q = std::stod(line.substr(52, 11));
    const double e = std::stod(line.substr(64, 10));
    const double i = std::stod(line.substr(75, 9));
    const double w = std::stod(line.substr(85, 9));
    const double node = std::stod(line.substr(95, 9));
    if (!(q > 1e-8 && q < 10.0 && e >= 0.0 && e < 10.0)) {
      ++skipped;
      continue;
    }
    ++comets;
    const Orbit EB = {q, e, w, node, i, 0.0};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(::testing::Message() << line.substr(0, 44) << ", method " << METHODS[k].name);
      try {
        const Result r = runMethod(METHODS[k].m, EB);
        predicted[k] += expectSound(r, true, &farBranch);
      } catch (const ConsistencyFailure& f) {
        // A legitimate end of the run (the program writes the message and
        // stops); listed so that a change in their number is noticed.
        ++failures;
        std::printf("%s method %s: %s\n", line.substr(0, 44).c_str(), METHODS[k].name,
                    f.record.c_str());
      }
    }
    if (HasFailure()) break;
  }
  std::printf("%d comets (%d outside the accepted ranges): arcs predicted Q %d, B %d, W %d; "
              "B fits on the far branch of a hyperbola %d; consistency messages %d\n",
              comets, skipped, predicted[0], predicted[1], predicted[2], farBranch, failures);
  EXPECT_GT(comets, 3700);
}
