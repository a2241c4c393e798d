// Randomized whole sessions: thousands of parent orbits drawn over the whole
// accepted ranges, typed the many ways a user or a pasted catalogue line types
// them, each computed and walked through the menus. Every session must end by
// the ordinary stop (or, when its script ends with a bad answer, by the input
// diagnostic), and every line it writes must be one of the program's records
// with every numeric field a properly edited number or asterisks.
//
// The scripts come from a fixed seed: a failing session prints its seed and
// its script, which typed into the program repeats it exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

#include "../support/session_check.hpp"
#include "../support/session_run.hpp"

namespace {

using support::SessionRun;

// Reproducible random numbers. The sequence of the 64-bit Mersenne twister is
// fixed by the language standard, and the mappings below are written out, so
// that one seed gives one script on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : g_(seed) {}
  double uniform() { return static_cast<double>(g_() >> 11) * 0x1.0p-53; }  // [0, 1)
  long long between(long long a, long long b) {
    return a + static_cast<long long>(g_() % static_cast<uint64_t>(b - a + 1));
  }
  bool chance(double p) { return uniform() < p; }
  template <class T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[g_() % N];
  }

 private:
  std::mt19937_64 g_;
};

long long pow10(int k) {
  long long p = 1;
  for (int j = 0; j < k; ++j) p *= 10;
  return p;
}

// The decimal text of units * 10^-k, with all k decimals.
std::string fixedText(long long units, int k) {
  std::string frac = std::to_string(units % pow10(k));
  frac.insert(0, static_cast<size_t>(k) - frac.size(), '0');
  return std::to_string(units / pow10(k)) + "." + frac;
}

// An answer at an Fw.d prompt that reads as units * 10^-k (k >= 0), typed in
// one of the ways the field accepts. Only the first w characters count.
std::string typeReal(Random& R, long long units, int k, int w, int d) {
  const std::string fixed = fixedText(units, k);
  const double style = R.uniform();
  if (style < 0.40) return fixed;
  if (style < 0.50) {
    // Trailing zeros dropped, perhaps down to the bare point ("30.").
    std::string t = fixed;
    while (t.back() == '0') t.pop_back();
    return t;
  }
  if (style < 0.57 && static_cast<int>(fixed.size()) < w) {
    // Blanks (or a tab) before or inside the number are dropped.
    std::string t = fixed;
    const size_t at = static_cast<size_t>(R.between(0, static_cast<long long>(t.size())));
    t.insert(at, 1, R.chance(0.7) ? ' ' : '\t');
    return t;
  }
  if (style < 0.63 && static_cast<int>(fixed.size()) < w) return fixed + ",9" + "xyz";
  if (style < 0.68) return fixed + "\r";  // a script saved with CRLF line ends
  if (style < 0.78 && units != 0) {
    // Exponent form d.ddd{E|D|e|d}{+|-}n, or the sign alone before n.
    std::string ds = std::to_string(units);
    int zeros = 0;
    while (ds.back() == '0') {
      ds.pop_back();
      ++zeros;
    }
    const int exponent = static_cast<int>(ds.size()) - 1 + zeros - k;
    std::string t = ds.substr(0, 1) + "." + ds.substr(1);
    const char* letters[] = {"E", "D", "e", "d", ""};
    const std::string letter = R.pick(letters);
    std::string expo = std::to_string(exponent < 0 ? -exponent : exponent);
    if (exponent < 0) {
      expo = "-" + expo;
    } else if (letter.empty() || R.chance(0.3)) {
      expo = "+" + expo;
    }
    t += letter + expo;
    if (static_cast<int>(t.size()) <= w) return t;
    return fixed;
  }
  if (style < 0.88) {
    // No decimal point: the last d digits are the fraction.
    long long u = units;
    int kk = k;
    while (kk > d && u % 10 == 0) {
      u /= 10;
      --kk;
    }
    if (kk <= d) {
      std::string t = std::to_string(u * pow10(d - kk));
      if (u == 0) t = "0";
      if (static_cast<int>(t.size()) <= w) return t;
    }
    return fixed;
  }
  if (style < 0.95 && static_cast<int>(fixed.size()) <= w) {
    // Longer than the field: what follows its w characters is discarded.
    std::string t = fixed;
    t.append(static_cast<size_t>(w) - t.size(), '0');
    return t + "123abc";
  }
  if (units == 0) return R.chance(0.5) ? "" : "   ";  // an empty field is 0
  return fixed;
}

// An answer at an I5 prompt that reads as v.
std::string typeInt(Random& R, long long v) {
  std::string t = std::to_string(v);
  const double style = R.uniform();
  if (style < 0.6) return t;
  if (style < 0.68 && t.size() < 5) return " " + t;
  if (style < 0.74 && t.size() < 5 && v > 0) return "+" + t;
  if (style < 0.80 && t.size() < 5 && v > 0) return "0" + t;
  if (style < 0.86) return t + "\r";
  if (style < 0.92 && t.size() < 5) return t + ",1";
  if (style < 0.96 && t.size() == 5) return t + "7";  // I5 reads five characters
  if (v == 0) return R.chance(0.5) ? "" : "-0";
  return t;
}

// Perihelion distance in units of 1e-8 AU, accepted range 1e-8 < q < 10:
// many small values (log-uniform from 1e-7 AU), many near the Earth's
// distance, and the ends of the range.
long long drawQ(Random& R) {
  const double u = R.uniform();
  double q;
  if (u < 0.40) {
    q = std::pow(10.0, -7.0 + 8.0 * R.uniform());
  } else if (u < 0.75) {
    q = 0.05 + 1.55 * R.uniform();
  } else if (u < 0.90) {
    q = 0.98 + 0.04 * R.uniform();
  } else {
    const double ends[] = {1e-7, 9.9999999, 1.0, 0.983, 1.017, 1.1, 0.9, 2e-8};
    q = R.pick(ends);
  }
  long long units = std::llround(q * 1e8);
  if (units < 2) units = 2;
  if (units > 999999999) units = 999999999;
  return units;
}

// Eccentricity in units of 1e-8: circles, ellipses, near-parabolic orbits on
// both sides of 1, parabolas and hyperbolas up to 9.99999999.
long long drawE(Random& R) {
  const double u = R.uniform();
  double e;
  if (u < 0.08) {
    e = 0.0;
  } else if (u < 0.35) {
    e = R.uniform();
  } else if (u < 0.45) {
    e = 0.9 + 0.1 * R.uniform();
  } else if (u < 0.55) {
    e = 1.0 - std::pow(10.0, -2.0 - 6.0 * R.uniform());
  } else if (u < 0.63) {
    e = 1.0;
  } else if (u < 0.73) {
    e = 1.0 + std::pow(10.0, -2.0 - 6.0 * R.uniform());
  } else if (u < 0.95) {
    e = 1.0 + 9.0 * R.uniform();
  } else {
    const double ends[] = {9.99999999, 1e-8, 0.99999999, 1.00000001, 0.999, 0.9999999};
    e = R.pick(ends);
  }
  long long units = std::llround(e * 1e8);
  if (units > 999999999) units = 999999999;
  return units;
}

// An angle in units of 1e-5 degree below `range` degrees, with the special
// directions (nodes at perihelion or aphelion, ecliptic and polar planes).
long long drawAngle(Random& R, int range) {
  if (R.chance(0.15)) {
    const long long special[] = {0, 9000000, 18000000, 27000000, 35999999, 17999999, 1};
    for (int tries = 0; tries < 8; ++tries) {
      const long long a = R.pick(special);
      if (a < range * 100000LL) return a;
    }
  }
  return R.between(0, range * 100000LL - 1);
}

// A perihelion year with most weight near the present, and the calendar's
// turning points: the reform, year 1 and the years before it, the ends of the
// range.
long long drawYear(Random& R) {
  const double u = R.uniform();
  if (u < 0.50) return R.between(1900, 2100);
  if (u < 0.65) return R.between(1000, 3000);
  if (u < 0.90) return R.between(-9999, 9999);
  const long long special[] = {-9999, 9999, -4713, -4712, -1, 0, 1, 1582, 1583, 2000, 9998};
  return R.pick(special);
}

// A year of investigation: mostly near the present or near the perihelion
// year, and a quarter anywhere in the range, its ends included.
long long drawInvestigationYear(Random& R, long long perihelionYear) {
  const double u = R.uniform();
  if (u < 0.60) return R.between(1800, 2200);
  if (u < 0.75) {
    if (perihelionYear < 1000 || perihelionYear > 3000) return R.between(1800, 2200);
    return perihelionYear + R.between(-30, 30);
  }
  if (u < 0.97) return R.between(-9999, 9999);
  const long long ends[] = {-9999, 9999, -4713, 0, 1582};
  return R.pick(ends);
}

// A refused answer at each prompt, typed before the accepted one now and then.
const char* const REFUSED_Q[] = {"0.00000001", "10.0", "-1.", "", "1.E1", "0", "1E-9"};
const char* const REFUSED_E[] = {"10.0", "-0.1", "1.E2", "99.", "1E999"};
const char* const REFUSED_ANGLE[] = {"360.", "-0.00001", "1E999", "720.0", "-1"};
const char* const REFUSED_INCL[] = {"180.", "-5.", "180.00001", "1.E3"};
const char* const REFUSED_YEAR[] = {"10000", "99999", "12345"};
const char* const REFUSED_MONTH[] = {"0", "13", "", "-1", "99"};
const char* const REFUSED_DAY[] = {"32.", "-1.", "1E999", "32.00001", "1.E2"};

// Answers at a menu that never leave it for the dialogue or the stop: they
// show another screen (E, G, C) or, where the menu does not offer them, the
// same menu again.
const char* const MENU_WALK[] = {"E", "e", "G", "g", "C", "c", "EXIT", "Go",
                                 "",  " E", "X", "1", "\t", "\x01", "\xc3\xa9", "?"};

struct Script {
  std::string text;
  int computations = 0;  // the computations the script asks for
  bool badEnding = false;  // ends with an answer that is not a number, or early
  std::set<long long> years;  // years of investigation typed
};

Script makeSession(uint64_t seed) {
  Random R(seed);
  Script s;
  const double refuse = 0.03;
  auto answer = [&](const std::string& text) { s.text += text + "\n"; };
  auto askReal = [&](const char* const* refused, size_t nRefused, long long units, int k,
                     int d) {
    if (R.chance(refuse)) answer(refused[R.between(0, static_cast<long long>(nRefused) - 1)]);
    answer(typeReal(R, units, k, 10, d));
  };
  long long perihelionYear = 2000;
  auto askYear = [&]() {
    if (R.chance(refuse)) answer(R.pick(REFUSED_YEAR));
    const long long y = drawInvestigationYear(R, perihelionYear);
    s.years.insert(y);
    answer(typeInt(R, y));
  };
  auto allData = [&]() {
    askReal(REFUSED_Q, std::size(REFUSED_Q), drawQ(R), 8, 7);
    askReal(REFUSED_E, std::size(REFUSED_E), drawE(R), 8, 7);
    askReal(REFUSED_ANGLE, std::size(REFUSED_ANGLE), drawAngle(R, 360), 5, 5);
    askReal(REFUSED_ANGLE, std::size(REFUSED_ANGLE), drawAngle(R, 360), 5, 5);
    askReal(REFUSED_INCL, std::size(REFUSED_INCL), drawAngle(R, 180), 5, 5);
    // Perihelion date: a year, mostly near the present.
    if (R.chance(refuse)) answer(R.pick(REFUSED_YEAR));
    perihelionYear = drawYear(R);
    answer(typeInt(R, perihelionYear));
    if (R.chance(refuse)) answer(R.pick(REFUSED_MONTH));
    answer(typeInt(R, R.between(1, 12)));
    askReal(REFUSED_DAY, std::size(REFUSED_DAY), R.between(0, 3199999), 5, 5);
    askYear();
  };

  const long long planned = R.between(1, 4);
  s.badEnding = R.chance(0.04);
  allData();
  for (;;) {
    ++s.computations;
    const long long walk = R.between(0, 4);
    for (long long j = 0; j < walk; ++j) answer(R.pick(MENU_WALK));
    if (s.computations == planned) {
      if (!s.badEnding) {
        const char* quit[] = {"Q", "q", "QUIT", "q!"};
        answer(R.pick(quit));
      } else if (R.chance(0.5)) {
        // The input ends at the menu.
      } else {
        // New data, and an answer that is not a number.
        answer("D");
        const char* bad[] = {"abc", "1.2.3", "0.5x", "++1", ".", "E5", "5E", "1e+"};
        answer(R.pick(bad));
      }
      break;
    }
    if (R.chance(0.5)) {
      const char* year[] = {"Y", "y", "YEAR"};
      answer(R.pick(year));
      askYear();
    } else {
      const char* data[] = {"D", "d", "DATA"};
      answer(R.pick(data));
      allData();
    }
  }
  return s;
}

// Tallies over the sessions of one test.
struct Tally {
  int sessions = 0, computations = 0, geo = 0, noMethod = 0, asterisks = 0;
  std::map<std::string, int> messages;
  void print(const char* what) const {
    std::printf("%s: %d sessions, %d computations: %d geocentric screens, %d no-method screens,",
                what, sessions, computations, geo, noMethod);
    std::printf(" %d fields of asterisks\n", asterisks);
    for (const auto& [m, n] : messages) std::printf("  %4d x %s\n", n, m.c_str());
  }
};

// Runs one session and judges it; returns false (with the failure reported)
// when it went wrong.
bool judge(uint64_t seed, const Script& script, const SessionRun& run, Tally& tally) {
  const support::SessionReport rep = support::checkSession(run.out);
  ++tally.sessions;
  tally.asterisks += rep.asteriskFields;
  bool stopped = false;  // by a consistency message
  for (const std::string& e : rep.endings) {
    ++tally.computations;
    if (e == "G") {
      ++tally.geo;
    } else if (e == "N") {
      ++tally.noMethod;
    } else {
      ++tally.messages[e];
      stopped = true;
    }
  }
  std::string fault;
  if (!rep.problems.empty()) {
    for (const std::string& p : rep.problems) fault += "\n  " + p;
  } else if (run.end == SessionRun::End::Exception) {
    fault = "\n  the session ended by an exception: " + run.what;
  } else if (stopped) {
    if (run.end != SessionRun::End::Stop || !rep.stopped) {
      fault = "\n  a consistency message not followed by the stop";
    }
  } else if (script.badEnding) {
    if (run.end != SessionRun::End::InputFailure) {
      fault = "\n  the bad answer at the end did not end the session by the input diagnostic";
    } else if (rep.stopped) {
      fault = "\n  the stop message after an input failure";
    }
  } else if (run.end != SessionRun::End::Stop || !rep.stopped) {
    fault = "\n  the session did not end by the stop: " + run.what;
  }
  if (fault.empty() && !stopped && static_cast<int>(rep.endings.size()) != script.computations) {
    fault = "\n  " + std::to_string(rep.endings.size()) + " computations instead of " +
            std::to_string(script.computations);
  }
  for (int y : rep.years) {
    if (fault.empty() && !script.years.count(y)) {
      fault = "\n  a screen shows the year " + std::to_string(y) + ", which was not typed";
    }
  }
  if (fault.empty()) return true;
  ADD_FAILURE() << "session of seed " << seed << ":" << fault << "\nscript: printf '"
                << support::quoted(script.text) << "' | shower\noutput:\n"
                << run.out;
  return false;
}

// Sessions of each shard; the 8 shards run in parallel under ctest.
constexpr int SESSIONS_PER_SHARD = 240;

constexpr uint64_t BASE_SEED = 0x5EED2026;

class RandomSessions : public ::testing::TestWithParam<int> {};

TEST_P(RandomSessions, EndWithTheirScreensAndTheStop) {
  const int shard = GetParam();
  Tally tally;
  int failures = 0;
  for (int k = 0; k < SESSIONS_PER_SHARD && failures < 5; ++k) {
    const uint64_t seed = BASE_SEED + static_cast<uint64_t>(shard) * 100000 + k;
    const Script script = makeSession(seed);
    if (!judge(seed, script, support::runSession(script.text), tally)) ++failures;
  }
  tally.print(("shard " + std::to_string(shard)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomSessions, ::testing::Range(0, 8));

// The built program itself, on the scripts of a separate stream of seeds: its
// exit status is 0 after the user's stop, 3 after a consistency stop (with a
// one-line diagnostic) and 1 after the input diagnostic, and its standard
// output is the in-process session's byte for byte.
TEST(RandomSessionsProgram, ExitStatusAndOutputMatchTheSession) {
  Tally tally;
  int bad = 0;
  for (int k = 0; k < 20; ++k) {
    uint64_t seed = BASE_SEED + 900000 + static_cast<uint64_t>(k) * 1000;
    Script script = makeSession(seed);
    // A few scripts with a bad ending, so that both exit statuses are seen.
    if (k % 5 == 4) {
      while (!script.badEnding) script = makeSession(++seed);
    }
    const SessionRun run = support::runSession(script.text);
    if (!judge(seed, script, run, tally)) continue;
    std::string out, err;
    const int status = support::runProgram(SHOWER_PROGRAM, script.text, out, err);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", script: printf '"
                                      << support::quoted(script.text) << "' | shower");
    const int expected = run.end != SessionRun::End::Stop ? 1 : run.consistencyStop ? 3 : 0;
    bad += expected == 1;
    EXPECT_EQ(status, expected) << err;
    EXPECT_EQ(out, run.out);
    if (expected == 0) {
      EXPECT_EQ(err, "");
    } else if (expected == 3) {
      EXPECT_EQ(err.rfind("shower: stopped by a failed consistency test: ERROR IN SUBROUTINE", 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_NE(err, "") << "the input failure has its diagnostic";
    }
  }
  EXPECT_GE(bad, 1) << "no script ended with the input diagnostic";
  tally.print("program");
}

// The checker itself catches what the screens must never show: each planted
// fault in a sound session's output is reported.
TEST(SessionCheck, FlagsWhatTheScreensMustNeverShow) {
  // The Perseids' parent, 2026: geocentric screen, mean-orbit screen, quit.
  const std::string script =
      "0.95951616\n0.96322576\n152.98217\n139.38119\n113.45382\n1992\n12\n11.99978\n2026\n"
      "E\nQ\n";
  const SessionRun run = support::runSession(script);
  const support::SessionReport sound = support::checkSession(run.out);
  ASSERT_TRUE(sound.problems.empty()) << sound.problems.front();
  ASSERT_EQ(sound.endings, std::vector<std::string>{"G"});
  ASSERT_TRUE(sound.stopped);
  ASSERT_EQ(sound.geoScreens, 1);
  ASSERT_EQ(sound.orbScreens, 1);

  const size_t row = run.out.find("\n -Q    ");
  const size_t orbRow = run.out.find("\n -Q   ", run.out.find("METH.     Q"));
  const size_t best = run.out.find("(D =");
  ASSERT_NE(row, std::string::npos);
  ASSERT_NE(orbRow, std::string::npos);
  ASSERT_NE(best, std::string::npos);
  struct Plant {
    const char* label;
    size_t at;       // offset of the replaced text
    std::string with;
  };
  const Plant plants[] = {
      {"not a number in ALPHA", row + 8, "  nan"},
      {"infinite VG", row + 22, "   inf"},
      {"a stray control character", row + 5, "\x07"},
      {"a negative zero", row + 8, "  -.0"},
      {"a leading zero", row + 8, "  0.5"},
      {"ALPHA out of range", row + 8, "361.0"},
      {"DELTA out of range", row + 15, "-90.1"},
      {"a shifted column", row + 13, "7"},
      {"a misspelt month", row + 48, "MAI."},
      {"a day of no month", row + 53, "32.1"},
      {"a D smaller than the best", row + 60, "  .000"},
      {"an inclination above 180", orbRow + 42, "180.1"},
      {"a best method's D not applicable", best + 4, "******"},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.label);
    std::string out = run.out;
    out.replace(p.at, p.with.size(), p.with);
    EXPECT_FALSE(support::checkSession(out).problems.empty());
  }
}

}  // namespace
