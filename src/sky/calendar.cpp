// The civil calendar of UTC: Julian day numbers and dates of the program's
// calendar (Julian up to 1582 October 4, Gregorian from 1582 October 15; the
// year before year 1 numbered -1), exactly the one of the dates of TT
// (DATEJD and JDDATE), so that a UTC and a date of TT name the same days:
// before year 1 that calendar's leap years are -1, -4, -8, ... (not the
// proleptic Julian -1, -5, -9, ...), and its year 0 is a single day, the
// same as 31 December of year -1.
#include <cmath>
#include <cstdint>

#include "sky/sky.hpp"
#include "time/time.hpp"

namespace shower::sky {

std::int64_t day_number(int year, int month, int day) {
  // DATEJD's Julian date of the day's 0h, a whole number and a half.
  double t1900 = 0.0, t2000 = 0.0;
  DATEJD(year, month, static_cast<double>(day), t1900, t2000);
  return std::llround(2451545.0 + 36525.0 * t2000 + 0.5);
}

namespace {
int nextYear(int year) { return year == -1 ? 1 : year + 1; }
int previousYear(int year) { return year == 1 ? -1 : year - 1; }
}  // namespace

void date_of_day_number(std::int64_t jdn, int& year, int& month, int& day) {
  // JDDATE's date of the day's noon, then made the exact inverse of
  // day_number: the days JDDATE returns otherwise (29 February of year -1,
  // year 0) are moved onto the day DATEJD gives that number.
  double d = 0.0;
  JDDATE((static_cast<double>(jdn) - 2451545.0) / 36525.0, year, month, d);
  if (year == 0 || !std::isfinite(d)) {
    year = -1;
    month = 12;
    d = 31.5;
  }
  day = static_cast<int>(std::floor(d));
  day += static_cast<int>(jdn - day_number(year, month, day));
  while (day < 1) {
    if (month == 1) {
      month = 12;
      year = previousYear(year);
    } else {
      --month;
    }
    day += month_length(year, month);
  }
  while (day > month_length(year, month)) {
    day -= month_length(year, month);
    if (month == 12) {
      month = 1;
      year = nextYear(year);
    } else {
      ++month;
    }
  }
}

int month_length(int year, int month) {
  const int next_month = month == 12 ? 1 : month + 1;
  const int next_year = month == 12 ? nextYear(year) : year;
  if (year == 1582 && month == 10) return 31;
  return static_cast<int>(day_number(next_year, next_month, 1) - day_number(year, month, 1));
}

}  // namespace shower::sky
