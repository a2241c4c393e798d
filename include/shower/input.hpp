// Reading the values of a prediction from text, once, for every door of the
// program (the command line, the web server, Python): the elements of the
// orbit, the perihelion passage as a date, a date and time, or a Julian date,
// and the years of investigation. Each value is read as the catalogues read
// their numbers and checked against the range the dialogue accepts. A value
// that cannot be taken gives a Refusal: which input, the text as given and
// the reason; the door writes it with its own name for the input (--q on the
// command line, "q" in a JSON request).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "shower/orbit.hpp"
#include "shower/time.hpp"

namespace shower::input {

// The inputs a door gives. Each door has its own name for each.
enum class Input {
  Q,           // perihelion distance [AU]
  E,           // eccentricity
  Peri,        // argument of perihelion [degrees]
  Node,        // longitude of the ascending node [degrees]
  Incl,        // inclination [degrees]
  Perihelion,  // the perihelion passage as a calendar date, or a date and time (TT)
  Tp,          // the perihelion passage as a Julian date (TT)
  Year,        // the (first) year of investigation
  To,          // the last year of a range of years of investigation
  MaxD,        // a scan's largest D kept
  MaxDist,     // a scan's largest distance from the Earth's orbit kept [AU]
  Epoch,       // the epoch of the elements: a Julian date, a calendar date or a date and time (TT)
};

// What is wrong with a value.
enum class Problem {
  Missing,           // not given, though it is needed
  NotANumber,        // not a decimal number
  NotAWholeNumber,   // not a whole number
  NotADate,          // neither YYYY-MM-DD.ddddd nor YYYY-MM-DDThh:mm:ss.sss
  OutOfRange,        // read, but outside its range
  PerihelionChoice,  // the perihelion passage given both as a date and as a Julian date, or not at all
  LastBeforeFirst,   // the last year of the range before the first
  Negative,          // a limit below 0 (-0 too)
};

// A value refused, and why.
struct Refusal {
  Input input;
  Problem problem;
  std::string value;   // the text as given (empty for Missing and PerihelionChoice)
  std::string reason;  // in words, without the input's name, e.g. "not a number" or
                       // "perihelion distance 12 is out of range: accepted is greater than 1e-08 and
                       // less than 10 AU"
  std::optional<Field> field;    // the field whose range the value must lie in, when it is one
  std::optional<double> number;  // the value read (OutOfRange; LastBeforeFirst: the last year)
  std::optional<double> first;   // LastBeforeFirst: the first year
};

// A value read, or the refusal of its text.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Refusal refusal) : v_(std::move(refusal)) {}
  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  const Refusal& refusal() const { return std::get<1>(v_); }

 private:
  std::variant<T, Refusal> v_;
};

// The text a door gives for an input, or nothing when it was not given. A
// door may throw its own error from here (a JSON member of the wrong kind);
// the readers ask for the inputs in the order in which they check them.
using Source = std::function<std::optional<std::string>(Input)>;

// A decimal number (an optional sign, digits with an optional point, an
// optional exponent; blanks around it ignored), read as the nearest double.
// field, when given, is carried by the refusal so that a door can name the
// range; the range itself is not checked here.
Result<double> read_number(Input input, std::string_view text, std::optional<Field> field = std::nullopt);

// A limit of a scan's filters (Input::MaxD, Input::MaxDist): a number as
// read_number reads it, of at least 0. -0 is refused too: a limit below every
// D and every distance would keep nothing without saying why.
Result<double> read_limit(Input input, std::string_view text);
// A year of investigation: a whole number from -9999 to 9999.
Result<int> read_year(Input input, std::string_view text);

// The first and last year of investigation: Input::Year, and Input::To
// when given (else the same year).
struct YearRange {
  int first = 0;
  int last = 0;
};
Result<YearRange> read_years(const Source& source);

// The perihelion passage as a calendar date of TT, in one of two forms:
//   [sign]YYYY-MM-DD[.ddddd]              the day with its fraction, TT
//   [sign]YYYY-MM-DDThh:mm[:ss[.sssssssss]][zone]  ISO 8601, a whole day and the time
// The year may have any number of digits and a sign; the month and the day
// have no sign (the day of the first form may have an exponent, as the
// dialogue's day field); blanks may stand around the text, not within it.
// The time is TT when it has no zone (or a final "TT"); a zone Z, "UTC" or
// an offset from UTC (+hh, +hh:mm, +hhmm, or -) makes it a time of UTC (the
// local time less the offset), turned to TT by tt_from_utc (shower/sky.hpp:
// the leap-second table from 1960, Delta T by the model before and after
// it); its day must be a day of the month, and its second may reach 60 in a
// leap second (23:59:60 UTC). Each part is checked against the dialogue's
// range (a day from 0 to less than 32, the time of day from 00:00 to
// 23:59:59.999999999), the date of TT too.
Result<CalendarDate> read_date(Input input, std::string_view text);

// The epoch of osculation of the elements as a Julian date (TT): a date or a
// date and time as read_date reads them, or else a number, the Julian date
// itself; either within the calendar's range, the dates of the years -9999
// to 9999 (the range of Field::PerihelionJulianDate). A time in UTC is
// turned to TT as read_date turns it.
Result<double> read_epoch(Input input, std::string_view text);

// The parent orbit: the elements Input::Q, E, Peri, Node, Incl, each read as
// a number (the first that cannot be read is refused), then checked against
// its range (the first outside is refused), then the perihelion passage,
// given either as Input::Perihelion (read_date) or as Input::Tp (a Julian
// date), one of the two, then the epoch of the elements, Input::Epoch
// (read_epoch), when it is given.
Result<ParentOrbit> read_orbit(const Source& source);

// The refusal in words, each input named by name: for example
//   name(Q) + " \"abc\": not a number"
//   name(Q) + ": perihelion distance 12 is out of range: accepted is ..."
//   name(To) + " 2020 is before " + name(Year) + " 2026"
// A door with a wording of its own for a problem writes it itself.
std::string message(const Refusal& refusal, const std::function<std::string(Input)>& name);

}  // namespace shower::input
