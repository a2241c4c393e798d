// Time reckoning: calendar dates (Julian calendar up to 1582 October 4,
// Gregorian from 1582 October 15; years before year 1 numbered -1, -2, ...) and
// the time scale of the computations, Julian centuries from J2000.0.
#pragma once

namespace shower {

// Calendar date Y, M, DAY (day of the month with its fraction) to
// T1 = (JD - 2415020.0)/36525 and T2 = (JD - 2451545.0)/36525.
void DATEJD(int Y, int M, double DAY, double& T1, double& T2);

// Time T in Julian centuries from J2000.0 to year IY, month IM and day D with
// its fraction.
void JDDATE(double T, int& IY, int& IM, double& D);

// The year of investigation Y from 1 January 0h of Y (TBEG) to 1 January 0h of
// Y + 1 (TEND) [Julian centuries from J2000.0].
void yearOfInvestigation(int Y, double& TBEG, double& TEND);

}  // namespace shower
