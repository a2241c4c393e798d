#include "time/time.hpp"

namespace shower {

// DATEJD - calendar date to Julian centuries.
//
// Given:    Y    year; the year before year 1 is -1, the one before it -2, ...
//           M    month, 1 to 12
//           DAY  day of the month with its fraction [days]: 1.0 is the first
//                day at 0h, 15.5 the fifteenth at noon
// Returned: T1   (JD - 2415020.0)/36525 [Julian centuries from 1900 January 0.5]
//           T2   (JD - 2451545.0)/36525 [Julian centuries from J2000.0]
// Notes:
//  1. Julian calendar up to 1582 October 4, Gregorian from 1582 October 15.
//     In 1582 a date counts as Gregorian from October 14.9999999 on (and in
//     November and December); the skipped days October 5 to 14 are read as
//     Julian dates, so October 10 and October 20 give the same JD.
//  2. The year start is counted from one of four references (1583 January 1
//     Gregorian, 1582 January 1, year 1 January 1, year -4713 January 1) in
//     32-bit integers, every quotient truncated toward zero, also for the
//     negative operands below year -4713. Before year 1 the leap years are
//     -1, -4, -8, -12, ...; year 0 starts one day before year 1 January 1,
//     i.e. it is one day long, and 31 December of year -1 is the same day as
//     1 January of year 0.
//  3. DAY 0 and days past the end of the month are accepted and run into the
//     neighbouring month (March 0 is the last day of February).
//  4. Valid for |Y| up to 5,000,000 (the day counts stay within 32 bits); the
//     program uses -9999 to 10000. A month outside 1 to 12 is not meaningful:
//     months before January add nothing, and at most the twelve months of the
//     year are added for one past December.
void DATEJD(int Y, int M, double DAY, double& T1, double& T2) {
  int ML[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

  // Days S from the reference 1 January 0h to 1 January 0h of year Y, and
  // the Julian date C of the reference.
  int S;
  double C;
  if (Y > 1582) {
    S = 365 * (Y - 1583) + (Y - 1581) / 4 - (Y - 1501) / 100 + (Y - 1201) / 400;
    C = 2299238.5;
  } else if (Y == 1582) {
    S = 0;
    // From 15 October on, ten days were dropped by the reform.
    if ((M == 10 && DAY > 14.9999999) || M > 10) S = -10;
    C = 2298883.5;
  } else if (Y >= 1) {
    S = 365 * (Y - 1) + (Y - 1) / 4;
    C = 1721423.5;
  } else if (Y >= -4713 && Y <= -1) {
    S = 365 * (Y + 4713) + (Y + 4715) / 4;
    C = -0.5;
  } else {
    // Year 0 and the years before -4713.
    S = 365 * (Y + 4713) - (-Y - 4712) / 4;
    C = -0.5;
  }

  // February of a leap year.
  bool leap;
  if (Y > 1582) {
    leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  } else {
    leap = Y % 4 == 0 || Y == -1;
  }
  if (leap) ML[1] = 29;

  // Whole months before month M.
  for (int m = 1; m < M && m <= 12; ++m) S = S + ML[m - 1];

  const double JD = C + S + DAY - 1.0;
  T1 = (JD - 2415020.0) / 36525.0;
  T2 = (JD - 2451545.0) / 36525.0;
}

}  // namespace shower
