// The values of the options: numbers, years, dates and the orbit they make,
// each refused with a message that names the option, the value and what it
// may be.
#pragma once

#include <optional>
#include <string>

#include "shower/orbit.hpp"

namespace shower::cli {

// A decimal number, read as the nearest double. Throws UsageError.
double realOption(const std::string& option, const std::string& text);
// The same for an element of the orbit: a value that is not a number is
// refused with the element's name and range.
double realOption(const std::string& option, const std::string& text, Field field);
// A whole number from lowest to highest.
int integerOption(const std::string& option, const std::string& text, int lowest, int highest);
// A year of investigation (-9999 to 9999).
int yearOption(const std::string& option, const std::string& text);
// A calendar date YYYY-MM-DD.ddddd (the day with its fraction; the year may
// carry a sign), each part in the dialogue's range.
CalendarDate dateOption(const std::string& option, const std::string& text);

// The parent orbit of the options --q, --e, --peri, --node, --incl and the
// perihelion passage as a date (--perihelion) or a Julian date (--tp);
// validated with the dialogue's ranges.
struct OrbitOptions {
  std::string q, e, peri, node, incl, perihelion, tp;
};
ParentOrbit orbitOption(const OrbitOptions& o);

// The first and last year of --year and --to.
struct YearRange {
  int first = 0, last = 0;
};
YearRange yearRange(const std::string& year, const std::optional<std::string>& to);

// Writes to standard output; throws OutputFailure once a write fails.
void writeOut(const std::string& text);
// Flushes standard output, with the same check.
void flushOut();

}  // namespace shower::cli
