// The civil calendar of UTC: Julian day numbers and dates of the program's
// calendar (Julian up to 1582 October 4, Gregorian from 1582 October 15; the
// year before year 1 numbered -1).
#include <cstdint>

#include "sky/sky.hpp"

namespace shower::sky {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from the start of the March-based year to the first of month m.
std::int64_t daysBeforeMonth(int m) { return (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5; }

// Astronomical year (year 0 = 1 BC) of a year of the program's numbering.
std::int64_t astronomical(int year) { return year > 0 ? year : year + 1; }
int programYear(std::int64_t y) { return static_cast<int>(y > 0 ? y : y - 1); }

// Day numbers of the two calendars for an astronomical year: cycles of 400
// Gregorian years (146097 days) and of 4 Julian years (1461 days), counted
// from March 1 so that the leap day ends a year. The constants make
// 2000 January 1 (Gregorian) JDN 2451545 and 1582 October 4 (Julian)
// JDN 2299160.
std::int64_t gregorianJdn(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = daysBeforeMonth(m) + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe + 1721120;
}

std::int64_t julianJdn(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 4);
  const std::int64_t yoe = y - era * 4;
  const std::int64_t doy = daysBeforeMonth(m) + d - 1;
  return era * 1461 + yoe * 365 + doy + 1721118;
}

// The first day of the Gregorian calendar, 1582 October 15.
constexpr std::int64_t REFORM_JDN = 2299161;

}  // namespace

std::int64_t day_number(int year, int month, int day) {
  const std::int64_t y = astronomical(year);
  const bool julian = y < 1582 || (y == 1582 && (month < 10 || (month == 10 && day < 15)));
  return julian ? julianJdn(y, month, day) : gregorianJdn(y, month, day);
}

void date_of_day_number(std::int64_t jdn, int& year, int& month, int& day) {
  std::int64_t y, doy;
  if (jdn >= REFORM_JDN) {
    const std::int64_t z = jdn - 1721120;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  } else {
    const std::int64_t z = jdn - 1721118;
    const std::int64_t era = floorDiv(z, 1461);
    const std::int64_t doe = z - era * 1461;
    const std::int64_t yoe = (doe - doe / 1460) / 365;
    y = yoe + era * 4;
    doy = doe - 365 * yoe;
  }
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = programYear(y + (month <= 2));
}

int month_length(int year, int month) {
  const int next_month = month == 12 ? 1 : month + 1;
  const int next_year = month == 12 ? (year == -1 ? 1 : year + 1) : year;
  if (year == 1582 && month == 10) return 31;
  return static_cast<int>(day_number(next_year, next_month, 1) - day_number(year, month, 1));
}

}  // namespace shower::sky
