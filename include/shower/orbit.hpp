// The parent body's orbit and the ranges of values the program accepts.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "shower/time.hpp"

namespace shower {

// Osculating orbit of the parent body (a comet or an asteroid), referred to
// the ecliptic and equinox J2000.0.
struct ParentOrbit {
  double perihelion_distance = 1.0;      // q [AU]
  double eccentricity = 0.0;             // e
  double argument_of_perihelion = 0.0;   // omega [degrees]
  double ascending_node = 0.0;           // Omega, longitude of the ascending node [degrees]
  double inclination = 0.0;              // i [degrees]
  double perihelion_time = 0.0;          // time of perihelion passage [Julian centuries from J2000.0]
  // The epoch of osculation, where the source gives one [Julian date, TT]:
  // the elements are those of the body at that moment. The methods take
  // them unchanged to the year of investigation, so that the epoch only
  // tells how far in time the prediction reaches from the elements.
  std::optional<double> epoch_jd;

  // The orbit with its perihelion passage given as a calendar date. Every
  // element and every part of the date is checked against its range
  // (InputError names the first one refused).
  static ParentOrbit with_perihelion_date(double q, double e, double peri, double node,
                                          double incl, const CalendarDate& perihelion);
  // The same with the perihelion passage as a Julian date.
  static ParentOrbit with_perihelion_julian_date(double q, double e, double peri, double node,
                                                 double incl, double perihelion_jd);
};

// The values a prediction accepts, each with its range.
enum class Field {
  PerihelionDistance,    // 1e-08 < q < 10 AU
  Eccentricity,          // 0 <= e < 10
  ArgumentOfPerihelion,  // 0 <= omega < 360 degrees
  AscendingNode,         // 0 <= Omega < 360 degrees
  Inclination,           // 0 <= i < 180 degrees
  PerihelionYear,        // -9999 <= year <= 9999
  PerihelionMonth,       // 1 <= month <= 12
  PerihelionDay,         // 0 <= day < 32
  // The Julian dates of the dates above, -9999 January 0.0 (Julian calendar)
  // to 9999 December 32.0 (Gregorian), excluded: JD -1930712.5 <= jd < JD 5373484.5
  PerihelionJulianDate,
  Year,                  // year of investigation, -9999 <= year <= 9999
};

// The range of a field: lower and upper bound, each included or not.
struct FieldRange {
  double lower;
  bool lower_included;
  double upper;
  bool upper_included;
  const char* unit;  // "AU", "degrees", "days" or ""
};

// The field's name in words ("perihelion distance", "year of investigation").
const char* field_name(Field field);
// The range of a field.
FieldRange field_range(Field field);
// The range in words, for example "greater than 1e-08 and less than 10 AU".
std::string describe_range(Field field);
// True when the value lies in the field's range (never for a value that is
// not a number).
bool accepted(Field field, double value);

// A value outside its range, or a value that is not a number.
class InputError : public std::invalid_argument {
 public:
  InputError(Field field, double value);
  Field field() const { return field_; }
  double value() const { return value_; }

 private:
  Field field_;
  double value_;
};

// Throws InputError for the first element of the orbit outside its range.
void validate(const ParentOrbit& orbit);
// Throws InputError when the year of investigation is outside its range.
void validate_year(int year);

}  // namespace shower
