#include "cli/options.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "text/text.hpp"
#include "cli/commands.hpp"
#include "dialogue/console.hpp"

namespace shower::cli {

namespace {

std::string optionValue(const std::string& option, const std::string& text) {
  return option + " " + text::quoted(text);
}

// An element refused by its range: the option, then the field, its value
// and the range in words.
[[noreturn]] void outOfRange(const std::string& option, const InputError& e) {
  throw UsageError(option + ": " + e.what());
}

}  // namespace

double realOption(const std::string& option, const std::string& text) {
  try {
    return text::number(text, "value");
  } catch (const text::Unreadable&) {
    throw UsageError(optionValue(option, text) + ": not a number");
  }
}

double realOption(const std::string& option, const std::string& text, Field field) {
  try {
    return text::number(text, "value");
  } catch (const text::Unreadable&) {
    throw UsageError(optionValue(option, text) + ": not a number (" + field_name(field) +
                     ": accepted is " + describe_range(field) + ")");
  }
}

int integerOption(const std::string& option, const std::string& text, int lowest, int highest) {
  int v = 0;
  try {
    v = text::integer(text, "value");
  } catch (const text::Unreadable&) {
    throw UsageError(optionValue(option, text) + ": not a whole number");
  }
  if (v < lowest || v > highest) {
    throw UsageError(optionValue(option, text) + ": accepted is a whole number from " +
                     std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return v;
}

int yearOption(const std::string& option, const std::string& text) {
  int v = 0;
  try {
    v = text::integer(text, "value");
  } catch (const text::Unreadable&) {
    throw UsageError(optionValue(option, text) + ": not a whole number (" +
                     field_name(Field::Year) + ", " + describe_range(Field::Year) + ")");
  }
  try {
    validate_year(v);
  } catch (const InputError& e) {
    outOfRange(option, e);
  }
  return v;
}

CalendarDate dateOption(const std::string& option, const std::string& text) {
  // [sign]Y...-MM-DD[.ddd]: the year is what stands before the month's dash.
  const auto bad = [&]() -> UsageError {
    return UsageError(optionValue(option, text) + ": not a date YYYY-MM-DD.ddddd");
  };
  const size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  const size_t dash1 = text.find('-', start);
  if (dash1 == std::string::npos || dash1 == start) throw bad();
  const size_t dash2 = text.find('-', dash1 + 1);
  if (dash2 == std::string::npos || dash2 == dash1 + 1) throw bad();
  CalendarDate d;
  try {
    d.year = text::integer(std::string_view(text).substr(0, dash1), "year");
    d.month = text::integer(std::string_view(text).substr(dash1 + 1, dash2 - dash1 - 1), "month");
    const std::string_view day = std::string_view(text).substr(dash2 + 1);
    if (day.empty() || day[0] == '-' || day[0] == '+') throw bad();
    d.day = text::number(day, "day");
  } catch (const text::Unreadable&) {
    throw bad();
  }
  for (const auto& [field, value] : {std::pair{Field::PerihelionYear, static_cast<double>(d.year)},
                                     std::pair{Field::PerihelionMonth, static_cast<double>(d.month)},
                                     std::pair{Field::PerihelionDay, d.day}}) {
    if (!accepted(field, value)) outOfRange(option, InputError(field, value));
  }
  return d;
}

ParentOrbit orbitOption(const OrbitOptions& o) {
  const double q = realOption("--q", o.q, Field::PerihelionDistance);
  const double e = realOption("--e", o.e, Field::Eccentricity);
  const double peri = realOption("--peri", o.peri, Field::ArgumentOfPerihelion);
  const double node = realOption("--node", o.node, Field::AscendingNode);
  const double incl = realOption("--incl", o.incl, Field::Inclination);
  const auto element = [](Field f) -> std::string {
    switch (f) {
      case Field::PerihelionDistance: return "--q";
      case Field::Eccentricity: return "--e";
      case Field::ArgumentOfPerihelion: return "--peri";
      case Field::AscendingNode: return "--node";
      case Field::Inclination: return "--incl";
      default: return "";
    }
  };
  try {
    validate(ParentOrbit{q, e, peri, node, incl, 0.0});
  } catch (const InputError& err) {
    outOfRange(element(err.field()), err);
  }
  if (o.perihelion.empty() == o.tp.empty()) {
    throw UsageError("give the perihelion passage as --perihelion YYYY-MM-DD.ddddd (TT) or as --tp "
                     "(its Julian date), one of the two");
  }
  if (!o.perihelion.empty()) {
    return ParentOrbit::with_perihelion_date(q, e, peri, node, incl, dateOption("--perihelion", o.perihelion));
  }
  const double tp = realOption("--tp", o.tp, Field::PerihelionJulianDate);
  try {
    return ParentOrbit::with_perihelion_julian_date(q, e, peri, node, incl, tp);
  } catch (const InputError& err) {
    outOfRange("--tp", err);
  }
}

YearRange yearRange(const std::string& year, const std::optional<std::string>& to) {
  YearRange r;
  r.first = yearOption("--year", year);
  r.last = to ? yearOption("--to", *to) : r.first;
  if (r.last < r.first) {
    throw UsageError("--to " + std::to_string(r.last) + " is before --year " + std::to_string(r.first));
  }
  return r;
}

namespace {

void checkOut() {
  if (!std::cout) {
    const int error = errno;
    std::string what = "the output could not be written";
    if (error != 0) what += std::string(" (") + std::strerror(error) + ")";
    throw OutputFailure(what);
  }
}

}  // namespace

void writeOut(const std::string& text) {
  errno = 0;
  std::cout << text;
  checkOut();
}

void flushOut() {
  errno = 0;
  std::cout.flush();
  checkOut();
}

}  // namespace shower::cli
