// Finding an object of a catalogue by its name, as a person types it: the
// whole name, a comet's designation ("109P", "C/1995 O1"), a minor planet's
// number ("3200", "(3200)"), its name ("Phaethon", "Swift-Tuttle") or its
// provisional designation ("1983 TB", "2003 EH1"), in any case and with any
// spacing. An exact match of one of these is preferred; failing any, the
// objects whose whole name holds the query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "shower/catalogue.hpp"

namespace shower {

enum class NameMatch {
  None,
  Part,   // the query is a part of the name (it is in it, not equal to one of its names)
  Exact,  // the query is the whole name, or one of the names it is made of
};

// A query, normalised once: letters in lower case (ASCII), spaces and tabs
// collapsed, the ends trimmed. It matches a name exactly when it is one of
// the names the name is made of (object_names), or when the query is made of
// several that agree with the name's ("3200 Phaethon" and "(3200) Phaethon":
// the number and the name both; a designation only where the name gives
// one).
class ObjectQuery {
 public:
  explicit ObjectQuery(std::string_view query);
  // The query as it is compared (empty for a query of blanks alone), and as
  // it was given.
  const std::string& text() const { return query_; }
  const std::string& given() const { return given_; }
  NameMatch match(std::string_view name) const;

 private:
  std::string query_, given_;
  std::vector<std::string> parts_;  // the names the query is made of (object_names), after the whole
};

// The names an object's name is made of, each as a query compares it, the
// whole name first: "3200 Phaethon (1983 TB)" gives "3200 phaethon (1983 tb)",
// "3200", "(3200)", "phaethon" and "1983 tb"; "109P/Swift-Tuttle" gives
// "109p/swift-tuttle", "109p" and "swift-tuttle".
std::vector<std::string> object_names(std::string_view name);

// The objects found so far, offered one at a time (from catalogues of any
// length: only the matches are held, and no more than `keep` of them). The
// exact matches once there is one, otherwise the part matches, in the order
// offered; count() counts them all.
class ObjectFinder {
 public:
  explicit ObjectFinder(std::string_view query, std::size_t keep = SIZE_MAX)
      : query_(query), keep_(keep) {}
  // The match of the entry's name; the entry is kept when it counts.
  NameMatch offer(const CatalogueEntry& entry, const std::string& file = "");
  const ObjectQuery& query() const { return query_; }
  bool exact() const { return exact_; }
  std::size_t count() const { return count_; }
  // The entries found, and the files they were offered from (file() of each).
  const std::vector<CatalogueEntry>& found() const { return found_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  ObjectQuery query_;
  std::size_t keep_;
  std::size_t count_ = 0;
  bool exact_ = false;
  std::vector<CatalogueEntry> found_;
  std::vector<std::string> files_;
};

// The indices of the entries that match: the exact matches if any, else
// those whose name holds the query.
std::vector<std::size_t> find_objects(const std::vector<CatalogueEntry>& entries,
                                      std::string_view query);

// The most candidates a message lists when a query is ambiguous.
constexpr std::size_t max_candidates_listed = 20;

// The message of a query that found no object or more than one (the
// command line's and the server's words): "no object matches "x"" or
// "N objects match "x":" and a line for each of the first 20 candidates,
// "  NAME (file:line)", then "  and M more".
std::string object_search_message(const ObjectFinder& finder);

}  // namespace shower
