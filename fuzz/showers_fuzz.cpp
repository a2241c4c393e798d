// Fuzzing the reader of the list of shower solutions and the matching: the
// fuzzer's bytes are a list file. Every line is a solution or a problem (none
// both, in increasing order of line), every value read lies in its range, and
// the matches of a few predictions against the list are in their order and
// within their thresholds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "shower/showers.hpp"

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void inRange(const std::optional<double>& x, double lo, double hi, const char* what) {
  if (x && !(*x >= lo && *x <= hi)) fail(std::string(what) + " out of its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const shower::ShowerList list = shower::read_shower_list(in, "fuzz");
  std::int64_t last = 0;
  size_t s = 0, p = 0;
  while (s < list.solutions.size() || p < list.problems.size()) {
    const bool solution = p == list.problems.size() ||
                          (s < list.solutions.size() && list.solutions[s].line < list.problems[p].line);
    const std::int64_t line = solution ? list.solutions[s++].line : list.problems[p++].line;
    if (line <= last) fail("lines not in increasing order, or a line both a solution and a problem");
    last = line;
  }
  for (const shower::ShowerSolution& x : list.solutions) {
    inRange(x.alpha, 0, 360, "alpha");
    inRange(x.delta, -90, 90, "delta");
    inRange(x.solar_longitude, 0, 360, "LaSun");
    inRange(x.incl, 0, 180, "inc");
    if (x.code.empty()) fail("a solution without its code");
  }
  if (list.by_q.size() + list.by_solar_longitude.size() > list.solutions.size()) fail("indexes too long");
  // A Perseid-like prediction and one at the turn of the year.
  const shower::ShowerPrediction predictions[] = {
      {139.4, 45.8, 57.7, 59.4, 41.4, 0.0, {2026, 8, 12.4}, {0.959, 0.963, 153.0, 139.4, 113.5}, 0.0},
      {359.9, 10.0, -5.0, 30.0, 40.0, 0.0, {2026, 3, 20.0}, {0.5, 0.7, 10.0, 359.9, 5.0}, 0.0},
  };
  for (const shower::ShowerPrediction& pr : predictions) {
    const shower::MatchOptions o{.count = 0};
    const std::vector<shower::ShowerMatch> m = shower::match_showers(pr, list, o);
    bool radiant = false;
    for (size_t k = 0; k < m.size(); ++k) {
      if (m[k].solution < 0 || static_cast<size_t>(m[k].solution) >= list.solutions.size()) fail("a match out of the list");
      if (m[k].dsh) {
        if (radiant) fail("a match by the orbit after one by the radiant");
        if (!(*m[k].dsh <= o.max_dsh)) fail("D_SH beyond its limit");
        if (k > 0 && m[k - 1].dsh && *m[k - 1].dsh > *m[k].dsh) fail("matches by the orbit out of order");
      } else {
        radiant = true;
        if (!m[k].separation || !(*m[k].separation <= o.max_separation)) fail("radiant beyond its limit");
        if (!m[k].solar_longitude_difference || !(*m[k].solar_longitude_difference <= o.max_solar_longitude)) {
          fail("solar longitude beyond its limit");
        }
      }
      (void)shower::describe_match(m[k]);
    }
  }
  return 0;
}
