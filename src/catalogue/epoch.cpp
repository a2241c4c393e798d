// The epoch of osculation of a catalogue's elements, as a Julian date (TT).
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

// The shortest text that reads back as the same double, as the messages of
// the other ranges write their values.
std::string shortest(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

}  // namespace

double epochJulianDate(double jd, const std::string& what) {
  // The epoch is held to the range of the Julian dates the program takes
  // for the perihelion passage (-9999 to 9999): an epoch beyond it is no
  // date the calendar routines could write.
  if (!accepted(Field::PerihelionJulianDate, jd)) {
    throw OutOfRange(what + " " + shortest(jd) + " is out of range: accepted is " +
                     describe_range(Field::PerihelionJulianDate));
  }
  return jd;
}

bool dateExists(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // The date there and back through the calendar routines: a day past the
  // end of its month (31 April, 29 February of a common year) comes back
  // as a day of the next month. Taken at noon, far from the rounding near
  // 0h of a first day.
  const double t = centuries_from_date({year, month, static_cast<double>(day) + 0.5});
  const CalendarDate back = date_from_centuries(t);
  return back.year == year && back.month == month && static_cast<int>(std::floor(back.day)) == day;
}

double julianDateAt0h(int year, int month, int day, const std::string& what) {
  const std::string date = fmt::format("{:04}-{:02}-{:02}", year, month, day);
  if (year < -9999 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
    throw OutOfRange(what + " " + date + " is out of range: accepted is a date of the years -9999 to 9999");
  }
  if (!dateExists(year, month, day)) {
    throw OutOfRange(what + " " + date + " is out of range: the day is beyond the length of its month");
  }
  // 0h of a day is a Julian date of a half day: the conversion through
  // Julian centuries (a division by 36525) is rounded back onto it.
  const double jd = julian_date_from_centuries(centuries_from_date({year, month, static_cast<double>(day)}));
  return std::floor(jd) + 0.5;
}

}  // namespace shower::catalogue
