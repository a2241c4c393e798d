#include <cmath>
#include <limits>

#include "time/time.hpp"

namespace shower {

namespace {

// Truncation of a real toward zero to an integer. The callers only pass
// values far inside the 32-bit range (see JDDATE, note 6).
int TRUNC(double x) {
  return static_cast<int>(x);
}

// Y divisible by K, tested on the real quotient as the month step does.
bool DIVISIBLE(int Y, int K) {
  const double Q = static_cast<double>(Y) / K;
  return std::fabs(Q - TRUNC(Q)) < 1e-06;
}

bool GREGORIANLEAP(int Y) {
  return (DIVISIBLE(Y, 4) && !DIVISIBLE(Y, 100)) || DIVISIBLE(Y, 400);
}

}  // namespace

// JDDATE - Julian centuries to calendar date.
//
// Given:    T   time [Julian centuries from J2000.0]
// Returned: IY  year (the year before year 1 is -1)
//           IM  month, 1 to 12
//           D   day of the month with its fraction [days], 1.0 <= D < (length
//               of the month) + 1; 1.0 is the first day at 0h
// Notes:
//  1. The calendar of DATEJD: Julian up to 1582 October 4, Gregorian from
//     1582 October 15. The years before year 1 are counted as in DATEJD: a
//     time in year 0 (one day long) comes back as 31 December of year -1, and
//     29 February of year -1 comes back as 1 March (at 0h) or 28 February
//     (after 0h) because the month step gives year -1 no leap day.
//  2. The time is first placed in one of five stretches of Julian dates, each
//     with its own reference 1 January, mean year and leap-day count; the year
//     is estimated from the mean year and corrected once when the estimate
//     lies one year too late. The 78 days 1582 October 15 to December 31 are
//     counted on their own, as days of October from the reform on.
//  3. Rounding of T near 0h of a first day can give day 31.9999999995 or so
//     of the month before instead of day 1.0 (the same time within 1e-9
//     day); a screen showing the day to 0.1 then reads one more than the
//     length of that month.
//  4. Before year -9999 the same arithmetic goes on with negative day counts,
//     whose quotients truncate toward zero. Year -10000 is still exact (the
//     last six hours before it come back as its January day 0.75 to 1, the
//     same time); from year -10001 back the day can come out one day early,
//     and early in January D can fall below 1 (as far as -1). The program
//     looks only a day or so beyond year -9999.
//  5. A day count left past 31 December would lose December's 31 days, keep
//     month 12 and lose one more day, and be tested again; the year
//     correction makes that impossible, and the pass count is bounded.
//  6. Not applicable: for a T that is not a number, infinite or beyond
//     +-10,000 centuries (one million years; further out the mean-year
//     estimate of the Gregorian stretch drifts by more than the one year the
//     correction takes back, and the day counts head for the 32-bit limit)
//     the result is IY = 0, IM = 1, D = NaN.
void JDDATE(double T, int& IY, int& IM, double& D) {
  int ML[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

  if (std::isnan(T) || std::fabs(T) > 10000.0) {
    IY = 0;
    IM = 1;
    D = std::numeric_limits<double>::quiet_NaN();
    return;
  }

  // Julian date plus one day, so that each stretch counts from day 1 at 0h
  // of its first 1 January.
  const double J = T * 36525.0 + 2451546.0;

  int N;
  int Y;
  if (J < 0.5) {
    // From year -9999 January 1, Julian leap years -9996, -9992, ...
    D = J + 1930711.5;
    N = TRUNC(D / 365.25);
    D = D - (365 * N + N / 4);
    Y = N - 9999;
    if (D < 1.0) {
      N = N - 1;
      Y = N - 9999;
      D = D + 365;
      if (DIVISIBLE(Y, 4)) D = D + 1;
    }
  } else if (J < 1721424.5) {
    // From year -4713 January 1 up to year 1 January 1. The leap day that
    // DATEJD gives year -1 is taken out here from 29 February 0h of -1 on,
    // since the month step below gives -1 no leap day.
    D = J + 0.5;
    if (J + 0.5 > 1721118.0) D = D - 1;
    N = TRUNC((J + 0.5) / 365.25);
    D = D - (365 * N + (N + 2) / 4);
    Y = N - 4713;
    if (D < 1.0) {
      N = N - 1;
      Y = N - 4713;
      D = D + 365;
      if (DIVISIBLE(Y, 4)) D = D + 1;
    }
  } else if (J < 2299161.5) {
    // From year 1 January 1 up to 1582 October 4, Julian calendar.
    D = J - 1721423.5;
    N = TRUNC(D / 365.25) + 1;
    D = D - (365 * (N - 1) + (N - 1) / 4);
    Y = N;
    if (D < 1.0) {
      N = N - 1;
      Y = N;
      D = D + 365;
      if (DIVISIBLE(Y, 4)) D = D + 1;
    }
  } else if (J < 2299239.5) {
    // 1582 October 15 to December 31, Gregorian, counted from the reform:
    // D is the day of October.
    IY = 1582;
    D = J - 2299146.5;
    if (D < 32.0) {
      IM = 10;
    } else if (D < 62.0) {
      IM = 11;
      D = D - 31;
    } else {
      IM = 12;
      D = D - 61;
    }
    return;
  } else if (J < 2451545.5) {
    // From 1583 January 1 up to 2000 January 1, Gregorian calendar.
    D = J - 2299238.5;
    N = TRUNC(D / 365.242198);
    D = D - (365 * N + (N + 2) / 4 - (N + 82) / 100 + (N + 382) / 400);
    Y = N + 1583;
    if (D < 1.0) {
      N = N - 1;
      Y = N + 1583;
      D = D + 365;
      if (GREGORIANLEAP(Y)) D = D + 1;
    }
  } else {
    // From 2000 January 1 on, Gregorian calendar.
    D = J - 2451544.5;
    N = TRUNC(D / 365.242198);
    D = D - (365 * N + (N + 3) / 4 - (N - 1) / 100 + (N - 1) / 400);
    Y = N + 2000;
    if (D < 1.0) {
      N = N - 1;
      Y = N + 2000;
      D = D + 365;
      if (GREGORIANLEAP(Y)) D = D + 1;
    }
  }

  // February of the year found; year -1 keeps 28 days here.
  if (DIVISIBLE(Y, 4)) ML[1] = 29;
  if (Y > 1582) {
    if (DIVISIBLE(Y, 100)) ML[1] = 28;
    if (DIVISIBLE(Y, 400)) ML[1] = 29;
  }

  // Months of the year: D never exceeds about 367 here, so twelve passes
  // and a few December passes suffice; the bound only guards the loop.
  int m = 1;
  for (int pass = 0; pass < 64 && D >= ML[m - 1] + 1; ++pass) {
    D = D - ML[m - 1];
    m = m + 1;
    if (m > 12) {
      m = 12;
      D = D - 1;
    }
  }
  IY = Y;
  IM = m;
}

}  // namespace shower
