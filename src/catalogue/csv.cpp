// CSV catalogues: a header line naming the columns, then one object a line.
// Columns are found by name, upper or lower case, and in any order; the
// usual symbols are taken as well, so that an export of JPL's small-body
// database (full_name, q, e, i, om, w, tp) is read as it is:
//   name: name, full_name, designation or parent
//   q [AU], e
//   peri: peri or w [degrees]; node: node or om; incl: incl or i
//   perihelion passage: tp (Julian date, TT), or peri_year, peri_month and
//   peri_day (day of the month with its fraction)
//   or, without tp, by the mean anomaly as JPL's small-body database
//   exports it (full_name, a, e, i, om, w, ma, epoch): ma the mean anomaly at
//   the epoch [degrees], a the semi-major axis [AU] (or q, a = q/(1 - e)),
//   n the mean daily motion [degrees a day] (from a by Kepler's third law
//   with Gauss's constant where the column is absent or a field empty);
//   q = a(1 - e) where q is absent, and tp = epoch - M/n with M in
//   (-180, 180] (the passage nearest the epoch); per_y and per, the period,
//   are not needed (n is)
//   epoch: the epoch of osculation, a Julian date; JPL's small-body database
//   exports it in TDB, taken here as TT: TDB - TT is a periodic term of
//   about 1.7 ms at most (Fairhead & Bretagnon 1990, A&A 229, 240), nothing
//   for elements that the methods take unchanged over years; an empty field
//   is no epoch
//   the 1-sigma uncertainties, as JPL's small-body database exports them
//   (sigma_q, sigma_e, sigma_w, sigma_om, sigma_i [degrees], sigma_tp
//   [days]) or by the long names (sigma_peri, sigma_node, sigma_incl): an
//   entry with any of these fields filled has an uncertainty, the empty
//   ones taken as zero; a negative sigma puts the entry outside the ranges
// Other columns are ignored. Fields may be quoted ("..." with "" for a
// quote); a quoted field may hold line ends, its record running over a few
// lines at most (the reader's bound).
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "catalogue/fields.hpp"

namespace shower::catalogue {

CsvFields scanCsv(std::string_view record) {
  CsvFields r;
  size_t k = 0;
  const auto blank = [&](size_t at) { return at < record.size() && (record[at] == ' ' || record[at] == '\t'); };
  for (;;) {
    // One field, from k: quoted when its first character other than a blank
    // is a quote.
    size_t q = k;
    while (blank(q)) ++q;
    std::string field;
    if (q < record.size() && record[q] == '"') {
      size_t j = q + 1;
      bool closed = false;
      for (; j < record.size(); ++j) {
        if (record[j] != '"') {
          field += record[j];
        } else if (j + 1 < record.size() && record[j + 1] == '"') {
          field += '"';
          ++j;
        } else {
          closed = true;
          ++j;
          break;
        }
      }
      r.fields.push_back(std::move(field));
      if (!closed) {
        r.open = true;
        return r;
      }
      while (blank(j)) ++j;
      if (j == record.size()) return r;
      if (record[j] != ',') {
        r.malformed = true;
        return r;
      }
      k = j + 1;
    } else {
      const size_t comma = record.find(',', k);
      r.fields.emplace_back(record.substr(k, comma == std::string_view::npos ? std::string_view::npos : comma - k));
      if (comma == std::string_view::npos) return r;
      k = comma + 1;
    }
  }
}

std::vector<std::string> splitCsv(std::string_view record) { return scanCsv(record).fields; }

namespace {

// The text in lower case, the letters A-Z only: the column names are ASCII,
// and std::tolower would follow the C locale.
std::string lower(std::string_view s) {
  std::string t(trim(s));
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return t;
}

}  // namespace

CsvColumns::CsvColumns(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  for (const std::string& h : header) names.push_back(lower(h));
  const auto find = [&](std::initializer_list<const char*> aliases) {
    for (const char* a : aliases) {
      const auto it = std::find(names.begin(), names.end(), a);
      if (it != names.end()) return static_cast<int>(it - names.begin());
    }
    return -1;
  };
  // A number of the orbit in one column only: two columns for it (the same
  // name twice, or two of its names, as peri and w) leave it open which one
  // is meant.
  const auto only = [&](std::initializer_list<const char*> aliases) {
    std::vector<int> found;
    for (size_t k = 0; k < names.size(); ++k) {
      for (const char* a : aliases) {
        if (names[k] == a) found.push_back(static_cast<int>(k));
      }
    }
    if (found.size() > 1) {
      throw Unreadable(std::string("the CSV header names ") + *aliases.begin() + " twice: columns " +
                       std::to_string(found[0] + 1) + " (" + names[static_cast<size_t>(found[0])] + ") and " +
                       std::to_string(found[1] + 1) + " (" + names[static_cast<size_t>(found[1])] + ")");
    }
    return found.empty() ? -1 : found[0];
  };
  // The name: the first of its columns in this order (an export may hold
  // both a name and a designation).
  name_ = find({"name", "full_name", "designation", "parent"});
  q_ = only({"q"});
  e_ = only({"e"});
  peri_ = only({"peri", "w"});
  node_ = only({"node", "om"});
  incl_ = only({"incl", "i"});
  tp_ = only({"tp"});
  year_ = only({"peri_year"});
  month_ = only({"peri_month"});
  day_ = only({"peri_day"});
  epoch_ = only({"epoch"});
  a_ = only({"a"});
  ma_ = only({"ma"});
  n_ = only({"n"});
  sigma_ = {only({"sigma_q"}),          only({"sigma_e"}),
            only({"sigma_peri", "sigma_w"}), only({"sigma_node", "sigma_om"}),
            only({"sigma_incl", "sigma_i"}), only({"sigma_tp"})};
  if (tp_ >= 0 && (year_ >= 0 || month_ >= 0 || day_ >= 0)) {
    throw Unreadable(
        "the CSV header gives the perihelion passage twice, as tp and as peri_year, peri_month, peri_day: "
        "keep one");
  }
  std::string missing;
  const auto need = [&](int column, const char* name) {
    if (column < 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  const bool passage = tp_ >= 0 || (year_ >= 0 && month_ >= 0 && day_ >= 0);
  byMeanAnomaly_ = !passage && ma_ >= 0 && epoch_ >= 0;
  need(q_ >= 0 ? q_ : a_, "q (or a)");
  need(e_, "e");
  need(peri_, "peri");
  need(node_, "node");
  need(incl_, "incl");
  // The perihelion passage, or the mean anomaly at an epoch: where one of
  // ma and epoch is there, the other is what is missing.
  std::string note;
  if (!passage && !byMeanAnomaly_) {
    if (ma_ >= 0) {
      need(-1, "epoch");
      note = ": with ma, the mean-anomaly form needs epoch too (or give tp, or peri_year, peri_month and peri_day)";
    } else if (epoch_ >= 0 && a_ >= 0) {
      need(-1, "ma");
      note = ": with a and epoch, the mean-anomaly form needs ma too (or give tp, or peri_year, peri_month and "
             "peri_day)";
    } else {
      need(-1, "tp (or peri_year, peri_month and peri_day, or ma and epoch)");
    }
  }
  if (!missing.empty()) throw Unreadable("the CSV header names no column " + missing + note);
  for (const int c : {name_, q_, e_, peri_, node_, incl_, tp_, year_, month_, day_, epoch_, a_, ma_, n_}) {
    needed_ = std::max(needed_, c + 1);
  }
  for (const int c : sigma_) needed_ = std::max(needed_, c + 1);
}

std::optional<OrbitUncertainty> CsvColumns::uncertainty(const std::vector<std::string>& f) const {
  static const char* const names[] = {"sigma_q", "sigma_e", "sigma_peri", "sigma_node", "sigma_incl", "sigma_tp"};
  std::array<double, 6> sigma{};
  bool any = false;
  for (size_t k = 0; k < sigma.size(); ++k) {
    if (sigma_[k] < 0 || trim(f[static_cast<size_t>(sigma_[k])]).empty()) continue;
    sigma[k] = number(f[static_cast<size_t>(sigma_[k])], names[k]);
    any = true;
  }
  if (!any) return std::nullopt;
  try {
    return OrbitUncertainty::from_sigmas(sigma);
  } catch (const UncertaintyError& e) {
    throw OutOfRange(e.what());
  }
}

namespace {

// Half a unit of the last digit a number is written with: 0.005 for
// "1.27", 0.5 for "3", 5e-6 for "1.5e-5"; the rounding of the value its
// digits stand for.
double halfLastDigit(std::string_view text) {
  const std::string_view t = trim(text);
  const std::size_t exp = t.find_first_of("eE");
  const std::string_view mantissa = t.substr(0, exp);
  const std::size_t point = mantissa.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (exp != std::string_view::npos) {
    const std::optional<double> x = text::decimal(t.substr(exp + 1));
    if (x && std::fabs(*x) < 400.0) exponent = static_cast<int>(*x);
  }
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// A row that gives both q and a: the two with e must describe one orbit,
// q = a (1 - e), to the rounding of the digits written. The bound is the
// sum of each value's own rounding carried through the formula (|1 - e|
// times a's, |a| times e's, q's), plus a few parts in 1e12 for the doubles:
// any difference beyond it is no rounding but two orbits in one row, and
// which one is meant cannot be told.
void checkAxisAgrees(const std::vector<std::string>& f, int qColumn, int aColumn, int eColumn) {
  if (qColumn < 0 || aColumn < 0) return;
  const std::string_view qText = trim(f[static_cast<size_t>(qColumn)]);
  const std::string_view aText = trim(f[static_cast<size_t>(aColumn)]);
  if (qText.empty() || aText.empty()) return;
  const double q = number(qText, "q"), a = number(aText, "a");
  const std::string_view eText = trim(f[static_cast<size_t>(eColumn)]);
  const double e = number(eText, "e");
  const double fromA = a * (1.0 - e);
  const double bound = halfLastDigit(qText) + std::fabs(1.0 - e) * halfLastDigit(aText) +
                       std::fabs(a) * halfLastDigit(eText) + 1e-12 * std::fabs(q);
  if (!(std::fabs(q - fromA) <= bound)) {
    throw Unreadable(fmt::format("q {} and a {} with e {} disagree: a (1 - e) = {:.10g} AU, {:.3g} AU from q, "
                                 "more than the rounding of their digits ({:.3g} AU)",
                                 qText, aText, eText, fromA, std::fabs(q - fromA), bound));
  }
}

}  // namespace

LineResult CsvColumns::read(const std::vector<std::string>& f) const {
  return readLine([&] {
    if (static_cast<int>(f.size()) < needed_) {
      throw Unreadable(std::to_string(f.size()) + " fields, the columns read need " +
                       std::to_string(needed_));
    }
    const double e = number(f[e_], "e");
    const double peri = number(f[peri_], "peri");
    const double node = number(f[node_], "node");
    const double incl = number(f[incl_], "incl");
    checkAxisAgrees(f, q_, a_, e_);
    CatalogueEntry entry;
    if (name_ >= 0) entry.name = std::string(trim(f[name_]));
    if (byMeanAnomaly_) {
      MeanAnomalyElements m;
      m.e = e;
      m.peri = peri;
      m.node = node;
      m.incl = incl;
      m.a = a_ >= 0 ? number(f[a_], "a") : number(f[q_], "q") / (1.0 - e);
      m.meanAnomaly = number(f[ma_], "ma");
      m.epochJd = epochJulianDate(number(f[epoch_], "epoch"), "Julian date of the epoch");
      m.n = n_ >= 0 && !trim(f[n_]).empty() ? number(f[n_], "n") : meanMotionOfAxis(m.a);
      entry.orbit = orbitFromMeanAnomaly(m);
      entry.uncertainty = uncertainty(f);
      return entry;
    }
    const double q = q_ >= 0 ? number(f[q_], "q") : number(f[a_], "a") * (1.0 - e);
    if (tp_ >= 0) {
      entry.orbit = ParentOrbit::with_perihelion_julian_date(q, e, peri, node, incl, number(f[tp_], "tp"));
    } else {
      CalendarDate tp;
      tp.year = integer(f[year_], "peri_year");
      tp.month = integer(f[month_], "peri_month");
      tp.day = number(f[day_], "peri_day");
      entry.orbit = ParentOrbit::with_perihelion_date(q, e, peri, node, incl, tp);
    }
    if (epoch_ >= 0 && !trim(f[epoch_]).empty()) {
      entry.orbit.epoch_jd = epochJulianDate(number(f[epoch_], "epoch"), "Julian date of the epoch");
    }
    entry.uncertainty = uncertainty(f);
    return entry;
  });
}

}  // namespace shower::catalogue
