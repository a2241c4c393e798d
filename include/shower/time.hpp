// Calendar dates and the time scale of the predictions.
//
// Times are Julian centuries of 36525 days from J2000.0 (JD 2451545.0, 2000
// January 1.5 TT). Dates use the Julian calendar up to 1582 October 4 and the
// Gregorian calendar from 1582 October 15; the year before year 1 is -1.
#pragma once

namespace shower {

// A calendar date: year, month (1 to 12) and day of the month with its
// fraction, so that 15.5 is noon of the 15th.
struct CalendarDate {
  int year = 2000;
  int month = 1;
  double day = 1.0;
};

// Julian centuries from J2000.0 of a calendar date. Day 0 and days past the
// end of the month run into the neighbouring month (March 0 is the last day
// of February).
double centuries_from_date(const CalendarDate& date);

// The calendar date of a time in Julian centuries from J2000.0.
CalendarDate date_from_centuries(double centuries);

// Julian date of a time in Julian centuries from J2000.0:
// 2451545.0 + 36525.0 * centuries.
double julian_date_from_centuries(double centuries);

// Julian centuries from J2000.0 of a Julian date: (jd - 2451545.0) / 36525.0.
double centuries_from_julian_date(double jd);

}  // namespace shower
