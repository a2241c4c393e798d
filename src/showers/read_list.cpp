// The reading of the IAU Meteor Data Center's list of shower solutions: one
// solution a line, fields separated by '|' (see include/shower/showers.hpp).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "constants.hpp"
#include "shower/showers.hpp"
#include "text/text.hpp"

namespace shower {

namespace {

// LP|IAUNo|AdNo|Code|name|activity|s|LaSun|Ra|De|dRa|dDe|Vg|a|q|e|peri|node|inc|N|Group|CG|Parent body|Remarks|OTe|References
enum Column {
  LP, IAUNO, ADNO, CODE, NAME, ACTIVITY, STATUS, LASUN, RA, DE, DRA, DDE, VG, SEMI, PERIQ, ECC, PERI,
  NODE, INC, N, GROUP, CG, PARENT, REMARKS, OTE, REFERENCES,
  COLUMNS  // the number of fields of a line
};

const char* const columnNames[COLUMNS] = {
    "LP", "IAUNo", "AdNo", "Code", "name", "activity", "s", "LaSun", "Ra", "De", "dRa", "dDe", "Vg",
    "a", "q", "e", "peri", "node", "inc", "N", "Group", "CG", "Parent body", "Remarks", "OTe",
    "References"};

struct BadLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    const size_t bar = line.find('|', from);
    fields.push_back(line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  return fields;
}

// A number of a field: empty when the field is blank; a text that is not a
// decimal number, or a value outside [lowest, highest], makes the line bad.
// lowestIncluded false: the value must be greater than lowest.
std::optional<double> number(const std::vector<std::string_view>& f, Column c, double lowest,
                             double highest, bool lowestIncluded = true) {
  std::string_view t = text::trim(f[c]);
  if (t.empty()) return std::nullopt;
  // The list writes some values in parentheses, "(29.8)": values it holds
  // less certain (derived by its keepers, or marked so by the authors). They
  // are read as the values they are.
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') t = text::trim(t.substr(1, t.size() - 2));
  // A parabola's semi-major axis, "Inf.": infinite (e = 1).
  if (c == SEMI && (t == "Inf." || t == "Inf" || t == "inf")) return HUGE_VAL;
  const std::optional<double> x = text::decimal(t);
  if (!x || !std::isfinite(*x)) {
    throw BadLine(fmt::format("{} {} is not a number", columnNames[c], text::quoted(t)));
  }
  if (*x > highest || *x < lowest || (!lowestIncluded && *x == lowest)) {
    throw BadLine(fmt::format("{} {} is out of range: accepted is {} {} to {}", columnNames[c], t,
                              lowestIncluded ? "from" : "greater than", lowest, highest));
  }
  return x;
}

// A whole number of a field; required: a blank field makes the line bad.
std::optional<int> whole(const std::vector<std::string_view>& f, Column c, bool required) {
  const std::string_view t = text::trim(f[c]);
  if (t.empty()) {
    if (required) throw BadLine(fmt::format("{} is blank", columnNames[c]));
    return std::nullopt;
  }
  const std::optional<double> x = text::decimal(t);
  if (!x || *x != std::floor(*x) || std::fabs(*x) > 1e9 || t.find_first_of(".eE") != std::string_view::npos) {
    throw BadLine(fmt::format("{} {} is not a whole number", columnNames[c], text::quoted(t)));
  }
  return static_cast<int>(*x);
}

// An angle of the circle [degrees]: a value beyond 0..360 but within a turn
// of it (-360 < x < 720; the list has a few, peri -15.5 or node 361.4) is
// the same direction, reduced into 0..360 and noted; one further away makes
// the line bad.
std::optional<double> angle(const std::vector<std::string_view>& f, Column c, std::vector<std::string>& notes) {
  std::optional<double> x = number(f, c, -HUGE_VAL, HUGE_VAL);
  if (!x || (*x >= 0.0 && *x <= 360.0)) return x;
  if (!(*x > -360.0 && *x < 720.0)) {
    throw BadLine(fmt::format("{} {} is out of range: accepted is from 0 to 360 (or within a turn of it, "
                              "reduced)", columnNames[c], text::trim(f[c])));
  }
  const double reduced = *x < 0.0 ? *x + 360.0 : *x - 360.0;
  notes.push_back(fmt::format("{} {} reduced to {:.10g}", columnNames[c], text::trim(f[c]), reduced));
  return reduced;
}

ShowerSolution solution(std::string_view line, std::int64_t number_, std::vector<std::string>& notes) {
  const std::vector<std::string_view> f = split(line);
  if (f.size() < COLUMNS) {
    throw BadLine(fmt::format("{} fields, {} expected (separated by '|')", f.size(), int{COLUMNS}));
  }
  ShowerSolution s;
  s.line = number_;
  s.lp = whole(f, LP, true).value();
  s.iau_no = whole(f, IAUNO, true).value();
  s.ad_no = whole(f, ADNO, true).value();
  s.code = std::string(text::trim(f[CODE]));
  if (s.code.empty()) throw BadLine("Code is blank");
  s.name = std::string(text::trim(f[NAME]));
  s.activity = std::string(text::trim(f[ACTIVITY]));
  s.status = whole(f, STATUS, true).value();
  s.solar_longitude = angle(f, LASUN, notes);
  s.alpha = angle(f, RA, notes);
  s.delta = number(f, DE, -90.0, 90.0);
  s.drift_alpha = number(f, DRA, -360.0, 360.0);
  s.drift_delta = number(f, DDE, -180.0, 180.0);
  s.vg = number(f, VG, 0.0, 1000.0, false);
  s.a = number(f, SEMI, -1e9, 1e9);
  s.q = number(f, PERIQ, 0.0, 1000.0, false);
  s.e = number(f, ECC, 0.0, 1000.0);
  s.peri = angle(f, PERI, notes);
  s.node = angle(f, NODE, notes);
  s.incl = number(f, INC, 0.0, 180.0);
  s.members = whole(f, N, false);
  s.parent = std::string(text::trim(f[PARENT]));
  return s;
}

}  // namespace

std::optional<double> ShowerSolution::eccentricity() const {
  if (e) return e;
  if (q && a && *a != 0.0) return 1.0 - *q / *a;
  return std::nullopt;
}

bool ShowerSolution::has_orbit() const {
  const std::optional<double> ecc = eccentricity();
  return q && ecc && *ecc >= 0.0 && peri && node && incl;
}

bool ShowerSolution::has_radiant() const { return solar_longitude && alpha && delta && vg; }

std::string shower_status_name(int status) {
  switch (status) {
    case 1:
      return "established";
    case 0:
      return "working list";
    case -1:
      return "to be removed";
    case 2:
      return "to be established";
    case 4:
    case 6:
      return "complex";
    default:
      break;
  }
  if (status <= -2 && status >= -9) return "removed";
  return fmt::format("status {}", status);
}

int shower_status_rank(int status) {
  switch (status) {
    case 1:
      return 7;
    case 2:
      return 6;
    case 0:
      return 5;
    case 4:
    case 6:
      return 4;
    case -1:
      return 3;
    default:
      return status <= -2 ? 1 : 2;
  }
}

void ShowerList::index() {
  by_q.clear();
  by_solar_longitude.clear();
  // The best status of each IAU number, then of each solution's shower.
  std::map<int, int> best;
  for (const ShowerSolution& s : solutions) {
    const auto [it, fresh] = best.emplace(s.iau_no, s.status);
    if (!fresh && shower_status_rank(s.status) > shower_status_rank(it->second)) it->second = s.status;
  }
  shower_status.clear();
  for (const ShowerSolution& s : solutions) shower_status.push_back(best[s.iau_no]);
  const double r = degree();
  for (int k = 0; k < static_cast<int>(solutions.size()); ++k) {
    const ShowerSolution& s = solutions[static_cast<size_t>(k)];
    if (s.has_orbit()) {
      by_q.push_back({*s.q, *s.eccentricity(), std::sin(*s.incl * r / 2.0), std::cos(*s.incl * r / 2.0), k});
    } else if (s.has_radiant()) {
      by_solar_longitude.push_back(k);
    }
  }
  std::stable_sort(by_q.begin(), by_q.end(), [](const OrbitKey& x, const OrbitKey& y) { return x.q < y.q; });
  std::stable_sort(by_solar_longitude.begin(), by_solar_longitude.end(), [&](int x, int y) {
    return *solutions[static_cast<size_t>(x)].solar_longitude < *solutions[static_cast<size_t>(y)].solar_longitude;
  });
}

ShowerList read_shower_list(std::istream& in, const std::string& file) {
  ShowerList list;
  list.source = file;
  text::LineReader reader(in);
  std::string line;
  std::int64_t number_ = 0;
  for (;;) {
    const text::LineReader::Got got = reader.next(line);
    if (got == text::LineReader::Got::End) break;
    ++number_;
    if (got == text::LineReader::Got::TooLong) {
      list.problems.push_back({file, number_, fmt::format("line too long (more than {} bytes)", text::LINE_LIMIT)});
      continue;
    }
    if (number_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte-order mark
    const std::string_view t = text::trim(line);
    if (t.empty() || t.front() == ':') continue;
    try {
      std::vector<std::string> notes;
      list.solutions.push_back(solution(line, number_, notes));
      for (std::string& n : notes) list.notes.push_back({file, number_, std::move(n)});
    } catch (const BadLine& bad) {
      list.problems.push_back({file, number_, bad.what()});
    }
  }
  if (in.bad()) list.problems.push_back({file, number_ + 1, "the file could not be read further"});
  list.index();
  return list;
}

ShowerList read_shower_list_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return read_shower_list(in, path);
}

}  // namespace shower
