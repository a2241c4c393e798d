// Reading the fields of one catalogue line: fixed columns, numbers, and the
// orbit they make, each fault reported with a reason a user can act on.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shower/catalogue.hpp"

namespace shower::catalogue {

// A line that cannot be read; the reason says what and where.
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The outcome of one line: an entry, or a problem (its file and line are
// filled in by the reader).
struct LineResult {
  std::optional<CatalogueEntry> entry;
  std::optional<CatalogueProblem> problem;
};

std::string_view trim(std::string_view s);

// Columns from..to of a line, counted from 1, both included; what the line
// holds of them when it ends earlier.
std::string_view columns(std::string_view line, int from, int to);

// The text with control and non-ASCII bytes written as \xNN, for messages.
std::string escapedBytes(std::string_view text);

// The text of a field quoted for a message, with control and non-ASCII bytes
// as \xNN and long texts cut.
std::string quoted(std::string_view text);

// A decimal number (an optional sign, digits with an optional point, an
// optional exponent), read as the nearest double, blanks around it ignored.
// what names the field in the message ("q in columns 53-63").
double number(std::string_view text, const std::string& what);
// A whole number in the same way.
int integer(std::string_view text, const std::string& what);
// True when the text, blanks around it ignored, reads as a number.
bool isNumber(std::string_view text);

// Runs the reading of a line: make() throws Unreadable, or InputError for
// elements outside their ranges; either becomes the problem of the line.
template <typename Make>
LineResult readLine(Make make) {
  LineResult r;
  try {
    r.entry = make();
  } catch (const Unreadable& u) {
    r.problem = CatalogueProblem{"", 0, u.what(), true};
  } catch (const InputError& e) {
    r.problem = CatalogueProblem{"", 0, e.what(), false};
  }
  return r;
}

// JPL's comet list: the header test and one data line.
bool isJplHeaderRule(std::string_view line);
bool looksLikeJplLine(std::string_view line);
LineResult readJplLine(std::string_view line);

// The Minor Planet Center's one-line comet elements.
bool looksLikeMpcLine(std::string_view line);
LineResult readMpcLine(std::string_view line);

// CSV with a header line naming the columns.
std::vector<std::string> splitCsv(std::string_view record);
// True while a record begun on this text has an open quote (it goes on in
// the next line).
bool openQuote(std::string_view record);

class CsvColumns {
 public:
  // Reads the header; throws Unreadable naming the columns it lacks.
  explicit CsvColumns(const std::vector<std::string>& header);
  LineResult read(const std::vector<std::string>& fields) const;

 private:
  int name_ = -1, q_ = -1, e_ = -1, peri_ = -1, node_ = -1, incl_ = -1;
  int tp_ = -1, year_ = -1, month_ = -1, day_ = -1;
  int needed_ = 0;  // fields a row must have
};

}  // namespace shower::catalogue
