// The values of the options: numbers, years, dates and the orbit they make,
// read by the input readers of the library (shower/input.hpp); each refusal
// becomes a usage error that names the option, the value and what it may be.
#pragma once

#include <optional>
#include <string>

#include "shower/input.hpp"
#include "shower/orbit.hpp"

namespace shower::cli {

// The option of an input: --q, --perihelion, --max-d, ...
std::string optionName(input::Input input);
// The usage error's message of a refusal, the inputs named as options.
std::string usageMessage(const input::Refusal& refusal);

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
// carry a sign) or a date and time YYYY-MM-DDThh:mm:ss.sss, both TT, each
// part in the dialogue's range.
CalendarDate dateOption(const std::string& option, const std::string& text);

// The parent orbit of the options --q, --e, --peri, --node, --incl and the
// perihelion passage as a date (--perihelion) or a Julian date (--tp), the
// one given, and the epoch of the elements (--epoch, a date or a Julian
// date) when given; validated with the dialogue's ranges.
struct OrbitOptions {
  std::string q, e, peri, node, incl;
  std::optional<std::string> perihelion, tp;
  std::optional<std::string> epoch;  // --epoch, when given
};
ParentOrbit orbitOption(const OrbitOptions& o);
// The texts of the options as the input room asks for them.
input::Source orbitSource(const OrbitOptions& o);

// The first and last year of --year and --to (when given: an empty text is
// refused like any other that is not a year).
using YearRange = input::YearRange;
YearRange yearRange(const std::string& year, const std::optional<std::string>& to);

// Writes to standard output; throws OutputFailure once a write fails.
void writeOut(const std::string& text);
// Flushes standard output, with the same check.
void flushOut();

}  // namespace shower::cli
