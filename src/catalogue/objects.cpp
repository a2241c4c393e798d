// The names of an object as the catalogues write them, and the search of a
// catalogue by one of them.
//
// Comets (JPL's comet list, the MPC's comet lines, JPL's small-body
// database): a periodic comet's number and letter before a slash, then its
// name, "109P/Swift-Tuttle"; any other comet its letter, a slash and its
// provisional designation, then its name in parentheses, "C/1995 O1
// (Hale-Bopp)". Minor planets: the MPC writes the number in parentheses
// before the name, "(3200) Phaethon", or the number alone, "(433)", or the
// provisional designation alone, "2003 EH1"; JPL's small-body database
// writes the number, the name and the provisional designation in
// parentheses, "3200 Phaethon (1983 TB)", and an unnumbered object's
// designation in parentheses, "(2003 EH1)".
#include "shower/objects.hpp"

#include <algorithm>
#include <utility>

#include "text/text.hpp"

namespace shower {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Lower case (ASCII letters; other bytes, UTF-8 included, as they are),
// runs of blanks made one space, the ends trimmed.
std::string normalise(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (const char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::string trimmed(std::string_view s) {
  return normalise(s);
}

// A comet's prefix before its slash: a number and a letter, "109p", a letter
// alone, "c", either with a fragment, "73p-b" (P periodic, C long-period, D
// defunct, X orbit uncertain, I interstellar, A an asteroid's orbit).
bool cometPrefix(std::string_view p) {
  std::size_t k = 0;
  while (k < p.size() && isDigit(p[k])) ++k;
  if (k >= p.size() || std::string_view("pcdxia").find(p[k]) == std::string_view::npos)
    return false;
  ++k;
  if (k == p.size()) return true;
  if (p[k] != '-' || k + 1 == p.size()) return false;
  for (++k; k < p.size(); ++k) {
    if (!isLower(p[k])) return false;
  }
  return true;
}

// A minor planet's provisional designation: a year and letters with an
// optional count, "2003 eh1", "1983 tb"; the old form "a898 pa"; the
// surveys' "2040 p-l", "3138 t-1".
bool provisional(std::string_view s) {
  if (s.size() < 6 || s[4] != ' ') return false;
  if (!(isDigit(s[0]) || s[0] == 'a') || !allDigits(s.substr(1, 3))) return false;
  const std::string_view rest = s.substr(5);
  if (rest == "p-l" || rest == "t-1" || rest == "t-2" || rest == "t-3") return true;
  if (rest.size() < 2 || !isLower(rest[0]) || !isLower(rest[1])) return false;
  return rest.size() == 2 || allDigits(rest.substr(2));
}

// The groups in parentheses of s, and what lies outside them.
std::pair<std::vector<std::string>, std::string> parenthesised(std::string_view s) {
  std::vector<std::string> groups;
  std::string outside;
  std::size_t k = 0;
  while (k < s.size()) {
    const std::size_t open = s.find('(', k);
    const std::size_t close = open == std::string_view::npos ? open : s.find(')', open);
    if (close == std::string_view::npos) {
      outside.append(s.substr(k));
      break;
    }
    outside.append(s.substr(k, open - k));
    outside += ' ';
    groups.push_back(trimmed(s.substr(open + 1, close - open - 1)));
    k = close + 1;
  }
  return {groups, trimmed(outside)};
}

void add(std::vector<std::string>& names, std::string name) {
  if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
  names.push_back(std::move(name));
}

void addNumber(std::vector<std::string>& names, const std::string& number) {
  add(names, number);
  add(names, "(" + number + ")");
}

enum class Kind { Number, Designation, Name };

// What a name an object is made of stands for: a minor planet's number, a
// designation (provisional, "2003 eh1", or a comet's, "109p", "c/1995 o1"),
// or a name.
Kind kindOf(const std::string& part) {
  if (allDigits(part)) return Kind::Number;
  const std::size_t slash = part.find('/');
  if (provisional(part) || cometPrefix(std::string_view(part).substr(0, slash))) return Kind::Designation;
  return Kind::Name;
}

// The parts of a name after the whole, each once: "(3200)" is the number
// 3200 again.
std::vector<std::string> partsOf(const std::vector<std::string>& names) {
  std::vector<std::string> parts;
  for (std::size_t k = 1; k < names.size(); ++k) {
    const std::string& n = names[k];
    if (n.size() > 2 && n.front() == '(' && n.back() == ')' && allDigits(std::string_view(n).substr(1, n.size() - 2))) {
      continue;
    }
    parts.push_back(n);
  }
  return parts;
}

// A query made of parts ("3200 Phaethon", "(3200) Phaethon (1983 TB)")
// against the parts of a name written in another catalogue's form: the same
// object when every number and name of the query is the entry's, and its
// designation too where the entry gives one (the MPC writes a numbered
// minor planet without its provisional designation, JPL with it).
bool sameParts(const std::vector<std::string>& query, const std::vector<std::string>& entry) {
  if (query.empty()) return false;
  for (const std::string& q : query) {
    const Kind kind = kindOf(q);
    if (std::find(entry.begin(), entry.end(), q) != entry.end()) continue;
    if (kind != Kind::Designation) return false;
    const bool entryHasOne =
        std::any_of(entry.begin(), entry.end(), [](const std::string& e) { return kindOf(e) == Kind::Designation; });
    if (entryHasOne) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> object_names(std::string_view name) {
  const std::string whole = normalise(name);
  std::vector<std::string> names;
  add(names, whole);
  const std::size_t slash = whole.find('/');
  if (slash != std::string::npos && cometPrefix(whole.substr(0, slash))) {
    const std::string prefix = whole.substr(0, slash);
    auto [groups, outside] = parenthesised(std::string_view(whole).substr(slash + 1));
    if (isDigit(prefix[0])) {
      add(names, prefix);   // 109p
      add(names, outside);  // swift-tuttle
    } else {
      add(names, prefix + "/" + outside);  // c/1995 o1
    }
    for (std::string& g : groups) add(names, std::move(g));  // hale-bopp
    return names;
  }
  auto [groups, outside] = parenthesised(whole);
  for (std::string& g : groups) {
    if (allDigits(g)) {
      addNumber(names, g);  // (3200)
    } else {
      add(names, std::move(g));  // (1983 tb), (2003 eh1)
    }
  }
  if (outside.empty()) return names;
  const std::size_t space = outside.find(' ');
  if (provisional(outside)) {
    add(names, outside);  // 2003 eh1
  } else if (allDigits(outside)) {
    addNumber(names, outside);  // 137924 (2000 bd19)
  } else if (space != std::string::npos && allDigits(std::string_view(outside).substr(0, space))) {
    addNumber(names, outside.substr(0, space));  // 3200 phaethon
    add(names, outside.substr(space + 1));
  } else {
    add(names, outside);  // phaethon of "(3200) phaethon"
  }
  return names;
}

ObjectQuery::ObjectQuery(std::string_view query)
    : query_(normalise(query)), given_(query), parts_(partsOf(object_names(query))) {}

NameMatch ObjectQuery::match(std::string_view name) const {
  if (query_.empty()) return NameMatch::None;
  const std::vector<std::string> names = object_names(name);
  if (std::find(names.begin(), names.end(), query_) != names.end()) return NameMatch::Exact;
  // The query taken apart as the name is: "3200 Phaethon" is the MPC's
  // "(3200) Phaethon" and JPL's "3200 Phaethon (1983 TB)".
  if (parts_.size() > 1 && sameParts(parts_, names)) return NameMatch::Exact;
  return names.front().find(query_) != std::string::npos ? NameMatch::Part : NameMatch::None;
}

NameMatch ObjectFinder::offer(const CatalogueEntry& entry, const std::string& file) {
  const NameMatch m = query_.match(entry.name);
  if (m == NameMatch::None || (m == NameMatch::Part && exact_)) return m;
  if (m == NameMatch::Exact && !exact_) {
    exact_ = true;  // the part matches so far no longer count
    found_.clear();
    files_.clear();
    count_ = 0;
  }
  ++count_;
  if (found_.size() < keep_) {
    found_.push_back(entry);
    files_.push_back(file);
  }
  return m;
}

std::vector<std::size_t> find_objects(const std::vector<CatalogueEntry>& entries,
                                      std::string_view query) {
  const ObjectQuery q(query);
  std::vector<std::size_t> exact, part;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const NameMatch m = q.match(entries[k].name);
    if (m == NameMatch::Exact) exact.push_back(k);
    if (m == NameMatch::Part && exact.empty()) part.push_back(k);
  }
  return exact.empty() ? part : exact;
}

std::string object_search_message(const ObjectFinder& finder) {
  const std::string query = text::quoted(finder.query().given());
  const std::vector<CatalogueEntry>& found = finder.found();
  if (finder.count() == 0) return "no object matches " + query;
  std::string s = std::to_string(finder.count()) + " objects match " + query +
                  (finder.exact() ? "" : " (as a part of their names)") + ":";
  const std::size_t listed = std::min(found.size(), max_candidates_listed);
  for (std::size_t k = 0; k < listed; ++k) {
    s += "\n  " + found[k].name + " (";
    if (!finder.files()[k].empty()) s += finder.files()[k] + ":";
    s += std::to_string(found[k].line) + ")";
  }
  if (finder.count() > listed) s += "\n  and " + std::to_string(finder.count() - listed) + " more";
  return s;
}

}  // namespace shower
