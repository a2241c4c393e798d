// The ranges of the values a prediction accepts: the same tests, in the same
// form, as the input dialogue makes before it accepts an answer.
#include <charconv>
#include <cmath>
#include <string>

#include "shower/orbit.hpp"
#include "text/text.hpp"
#include "time/time.hpp"

namespace shower {

namespace {

// Bounds of the perihelion passage as a Julian date: from day 0 of January
// of year -9999 (included) to day 32 of December of year 9999 (excluded),
// the dates the dialogue accepts, as DATEJD turns them into Julian dates.
double perihelionCenturies(int Y, int M, double DAY) {
  double T1900 = 0.0;
  double T2000 = 0.0;
  DATEJD(Y, M, DAY, T1900, T2000);
  return T2000;
}

// The perihelion time [Julian centuries from J2000.0] lies within those dates.
bool perihelionTimeAccepted(double T) {
  return T >= perihelionCenturies(-9999, 1, 0.0) && T < perihelionCenturies(9999, 12, 32.0);
}

double julianDate(double T) { return T * 36525.0 + 2451545.0; }

}  // namespace

const char* field_name(Field field) {
  switch (field) {
    case Field::PerihelionDistance: return "perihelion distance";
    case Field::Eccentricity: return "eccentricity";
    case Field::ArgumentOfPerihelion: return "argument of perihelion";
    case Field::AscendingNode: return "longitude of the ascending node";
    case Field::Inclination: return "inclination";
    case Field::PerihelionYear: return "year of perihelion passage";
    case Field::PerihelionMonth: return "month of perihelion passage";
    case Field::PerihelionDay: return "day of perihelion passage";
    case Field::PerihelionJulianDate: return "Julian date of perihelion passage";
    case Field::Year: return "year of investigation";
  }
  return "value";
}

FieldRange field_range(Field field) {
  switch (field) {
    case Field::PerihelionDistance: return {1e-08, false, 10.0, false, "AU"};
    case Field::Eccentricity: return {0.0, true, 10.0, false, ""};
    case Field::ArgumentOfPerihelion: return {0.0, true, 360.0, false, "degrees"};
    case Field::AscendingNode: return {0.0, true, 360.0, false, "degrees"};
    case Field::Inclination: return {0.0, true, 180.0, false, "degrees"};
    case Field::PerihelionYear: return {-9999.0, true, 9999.0, true, ""};
    case Field::PerihelionMonth: return {1.0, true, 12.0, true, ""};
    case Field::PerihelionDay: return {0.0, true, 32.0, false, "days"};
    case Field::PerihelionJulianDate:
      return {julianDate(perihelionCenturies(-9999, 1, 0.0)), true,
              julianDate(perihelionCenturies(9999, 12, 32.0)), false, "days"};
    case Field::Year: return {-9999.0, true, 9999.0, true, ""};
  }
  return {0.0, false, 0.0, false, ""};
}

// Each test is written as the dialogue writes it, so that a value that is not
// a number is refused everywhere.
bool accepted(Field field, double v) {
  switch (field) {
    case Field::PerihelionDistance: return v > 1e-08 && v < 10.0;
    case Field::Eccentricity: return v >= 0.0 && v < 10.0;
    case Field::ArgumentOfPerihelion: return v >= 0.0 && v < 360.0;
    case Field::AscendingNode: return v >= 0.0 && v < 360.0;
    case Field::Inclination: return v >= 0.0 && v < 180.0;
    case Field::PerihelionYear: return v >= -9999.0 && v <= 9999.0 && v == std::trunc(v);
    case Field::PerihelionMonth: return v >= 1.0 && v <= 12.0 && v == std::trunc(v);
    case Field::PerihelionDay: return v >= 0.0 && v < 32.0;
    case Field::PerihelionJulianDate: return perihelionTimeAccepted((v - 2451545.0) / 36525.0);
    case Field::Year: return v >= -9999.0 && v <= 9999.0 && v == std::trunc(v);
  }
  return false;
}

std::string describe_range(Field field) {
  const FieldRange r = field_range(field);
  const bool integral = field == Field::PerihelionYear || field == Field::PerihelionMonth ||
                        field == Field::Year;
  std::string s = integral ? "a whole number " : "";
  s += r.lower_included ? "from " : "greater than ";
  s += text::shortest(r.lower);
  s += r.upper_included ? " to " : (r.lower_included ? " to less than " : " and less than ");
  s += text::shortest(r.upper);
  if (*r.unit != '\0') {
    s += " ";
    s += r.unit;
  }
  return s;
}

namespace {

// A value as the message shows it: a whole number of a field of whole numbers
// in all its digits (the year 100000, not 1e+05), any other value in the
// shortest form that reads back as the same double.
std::string valueText(Field field, double v) {
  const bool integral = field == Field::PerihelionYear || field == Field::PerihelionMonth ||
                        field == Field::Year;
  if (integral && v == std::trunc(v) && std::fabs(v) < 1e18) {
    return std::to_string(static_cast<long long>(v));
  }
  return text::shortest(v);
}

}  // namespace

InputError::InputError(Field field, double value)
    : std::invalid_argument(std::string(field_name(field)) + " " + valueText(field, value) +
                            " is out of range: accepted is " + describe_range(field)),
      field_(field),
      value_(value) {}

void validate(const ParentOrbit& o) {
  const auto check = [](Field f, double v) {
    if (!accepted(f, v)) throw InputError(f, v);
  };
  check(Field::PerihelionDistance, o.perihelion_distance);
  check(Field::Eccentricity, o.eccentricity);
  check(Field::ArgumentOfPerihelion, o.argument_of_perihelion);
  check(Field::AscendingNode, o.ascending_node);
  check(Field::Inclination, o.inclination);
  if (!perihelionTimeAccepted(o.perihelion_time)) {
    throw InputError(Field::PerihelionJulianDate, julianDate(o.perihelion_time));
  }
}

void validate_year(int year) {
  if (!accepted(Field::Year, year)) throw InputError(Field::Year, year);
}

ParentOrbit ParentOrbit::with_perihelion_date(double q, double e, double peri, double node,
                                              double incl, const CalendarDate& perihelion) {
  ParentOrbit o{q, e, peri, node, incl, 0.0, std::nullopt};
  validate(o);
  if (!accepted(Field::PerihelionYear, perihelion.year)) {
    throw InputError(Field::PerihelionYear, perihelion.year);
  }
  if (!accepted(Field::PerihelionMonth, perihelion.month)) {
    throw InputError(Field::PerihelionMonth, perihelion.month);
  }
  if (!accepted(Field::PerihelionDay, perihelion.day)) {
    throw InputError(Field::PerihelionDay, perihelion.day);
  }
  double T1900 = 0.0;
  DATEJD(perihelion.year, perihelion.month, perihelion.day, T1900, o.perihelion_time);
  return o;
}

ParentOrbit ParentOrbit::with_perihelion_julian_date(double q, double e, double peri, double node,
                                                     double incl, double perihelion_jd) {
  if (!accepted(Field::PerihelionJulianDate, perihelion_jd)) {
    ParentOrbit o{q, e, peri, node, incl, 0.0, std::nullopt};
    validate(o);  // the elements are named first, as in the dialogue's order
    throw InputError(Field::PerihelionJulianDate, perihelion_jd);
  }
  ParentOrbit o{q, e, peri, node, incl, (perihelion_jd - 2451545.0) / 36525.0, std::nullopt};
  validate(o);
  return o;
}

}  // namespace shower
