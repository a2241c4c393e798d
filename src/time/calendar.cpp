// The public time conversions, over the calendar routines DATEJD and JDDATE.
#include "constants.hpp"
#include "shower/time.hpp"
#include "time/time.hpp"

namespace shower {

double centuries_from_date(const CalendarDate& date) {
  double T1900 = 0.0;
  double T2000 = 0.0;
  DATEJD(date.year, date.month, date.day, T1900, T2000);
  return T2000;
}

CalendarDate date_from_centuries(double centuries) {
  CalendarDate date;
  JDDATE(centuries, date.year, date.month, date.day);
  return date;
}

double julian_date_from_centuries(double centuries) {
  return JD_J2000 + DAYS_PER_CENTURY * centuries;
}

double centuries_from_julian_date(double jd) { return (jd - JD_J2000) / DAYS_PER_CENTURY; }

}  // namespace shower
