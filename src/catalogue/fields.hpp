// Reading the fields of one catalogue line: fixed columns, numbers, and the
// orbit they make, each fault reported with a reason a user can act on.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shower/catalogue.hpp"
#include "text/text.hpp"

namespace shower::catalogue {

// The readers' text tools (text/text.hpp): a line that cannot be read
// throws Unreadable, whose reason says what and where.
using text::columns;
using text::integer;
using text::isNumber;
using text::number;
using text::quoted;
using text::trim;
using text::Unreadable;

// The outcome of one line: an entry, or a problem (its file and line are
// filled in by the reader).
struct LineResult {
  std::optional<CatalogueEntry> entry;
  std::optional<CatalogueProblem> problem;
};

// A value read that lies outside its range where no Field of the
// prediction names it (the epoch): reported as InputError's are.
class OutOfRange : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs the reading of a line: make() throws Unreadable, or InputError (or
// OutOfRange) for elements outside their ranges; either becomes the problem
// of the line.
template <typename Make>
LineResult readLine(Make make) {
  LineResult r;
  try {
    r.entry = make();
  } catch (const Unreadable& u) {
    r.problem = CatalogueProblem{"", 0, u.what(), true};
  } catch (const InputError& e) {
    r.problem = CatalogueProblem{"", 0, e.what(), false};
  } catch (const OutOfRange& e) {
    r.problem = CatalogueProblem{"", 0, e.what(), false};
  }
  return r;
}

// The epoch of osculation [Julian date, TT], checked against the range of
// the Julian dates the program takes (those of the perihelion passage);
// what names it in the message. Throws OutOfRange.
double epochJulianDate(double jd, const std::string& what);
// The Julian date of 0h TT of a calendar date (the epochs of the Minor
// Planet Center's formats), exactly a half day. Throws OutOfRange for a
// month or day that is none, or a year beyond -9999..9999.
double julianDateAt0h(int year, int month, int day, const std::string& what);
// True when the day is one of the month in the program's calendar (Julian
// up to 1582 October 4, Gregorian from October 15, with their leap years):
// 29 February 1996 is, 29 February 2025 and 31 April are not.
bool dateExists(int year, int month, int day);

// A field of a fixed-column format: its columns, counted from 1, both
// included, and its name in messages.
struct Column {
  int from, to;
  const char* name;
};
// Columns that must be blank besides those between the fields, and where
// they lie in words ("between the designation and the year of perihelion").
struct Gap {
  int from, to;
  const char* where;
};

// The layout of a fixed-column line, checked before its fields are read:
// the columns between consecutive fields and the gaps are blank, and every
// field that is not blank ends in its last column (the numbers are
// right-aligned). A line with a character too many or too few before a
// field (a leading blank, a name one character longer) is so refused
// rather than read with its digits cut (a year 1992 read as 199, q
// 0.58597811 as 0.5859781). Columns beyond the end of the line are not
// checked. Throws Unreadable naming the first column out of place.
void checkLayout(std::string_view line, std::initializer_list<Column> fields,
                 std::initializer_list<Gap> gaps = {});

// Elements given by a mean anomaly at an epoch (the Minor Planet Center's
// minor-planet orbits, JPL's small-body database exports).
struct MeanAnomalyElements {
  double a = 0.0;            // semi-major axis [AU], negative for a hyperbola
  double e = 0.0;            // eccentricity
  double peri = 0.0, node = 0.0, incl = 0.0;  // [degrees, J2000.0]
  double meanAnomaly = 0.0;  // M at the epoch [degrees]
  double n = 0.0;            // mean daily motion [degrees a day]
  double epochJd = 0.0;      // the epoch [Julian date, TT]
};
// The orbit they give: q = a(1 - e), tp = epoch - M/n with M taken in
// (-180, 180] degrees on an ellipse (the perihelion passage nearest the
// epoch), and the epoch carried. Throws OutOfRange for a that does not fit
// e (or e = 1), n not above 0 or M not finite, InputError for an element
// outside the prediction's ranges.
ParentOrbit orbitFromMeanAnomaly(const MeanAnomalyElements& elements);
// A mean anomaly reduced to (-180, 180] degrees.
double reducedMeanAnomaly(double m);
// The mean daily motion [degrees a day] of a semi-major axis a [AU] by
// Kepler's third law with Gauss's constant.
double meanMotionOfAxis(double a);

// JPL's comet list: the header test and one data line.
bool isJplHeaderRule(std::string_view line);
bool looksLikeJplLine(std::string_view line);
LineResult readJplLine(std::string_view line);

// The Minor Planet Center's one-line comet elements.
bool looksLikeMpcLine(std::string_view line);
LineResult readMpcLine(std::string_view line);

// The Minor Planet Center's minor-planet orbits (MPCORB.DAT, NEA.txt).
bool looksLikeMpcOrbitLine(std::string_view line);
LineResult readMpcOrbitLine(std::string_view line);
// The MPC's packed forms, unpacked: a date of 5 characters (1996 Jan. 10 =
// J961A) as a Julian date at 0h TT; a designation of columns 1-7 as the MPC
// writes it unpacked ("(433)", "2019 AA", "2040 P-L"), empty when it is
// none of the packed forms.
std::optional<CalendarDate> unpackDate(std::string_view packed);
// True for a packed date of the right form whose day lies beyond its
// month's length (K262V, 31 February): said so rather than "not a date".
bool packedDayBeyondItsMonth(std::string_view packed);
std::string unpackDesignation(std::string_view packed);

// CSV with a header line naming the columns. A record's fields as RFC 4180
// writes them: a field is quoted when a quote is its first character (blanks
// before it and after its closing quote are passed over), a quote inside it
// doubled; a quote elsewhere in an unquoted field is an ordinary character.
struct CsvFields {
  std::vector<std::string> fields;
  bool open = false;       // a quoted field is not closed at the record's end (it goes on in the next line)
  bool malformed = false;  // a closing quote followed by something else than a comma or the end
};
CsvFields scanCsv(std::string_view record);
// The fields of a record known to be whole and well formed (the header line).
std::vector<std::string> splitCsv(std::string_view record);

class CsvColumns {
 public:
  // Reads the header; throws Unreadable naming the columns it lacks.
  explicit CsvColumns(const std::vector<std::string>& header);
  LineResult read(const std::vector<std::string>& fields) const;
  // The 1-sigma fields of a row: empty when the row fills none.
  std::optional<OrbitUncertainty> uncertainty(const std::vector<std::string>& fields) const;

 private:
  int name_ = -1, q_ = -1, e_ = -1, peri_ = -1, node_ = -1, incl_ = -1;
  int tp_ = -1, year_ = -1, month_ = -1, day_ = -1;
  int epoch_ = -1;
  int a_ = -1, ma_ = -1, n_ = -1;  // semi-major axis, mean anomaly, mean daily motion
  bool byMeanAnomaly_ = false;      // the perihelion passage from ma at the epoch (no tp)
  // The 1-sigma columns of the elements, in the order of Element (q, e,
  // peri, node, incl, tp); -1 where absent.
  std::array<int, 6> sigma_{-1, -1, -1, -1, -1, -1};
  int needed_ = 0;  // fields a row must have
};

}  // namespace shower::catalogue
