// The sky subsystem's own routines: the civil calendar of UTC and the frame
// of an observer at a moment, shared by the files of src/sky/.
#pragma once

#include <erfa.h>

#include <cstdint>

#include "shower/sky.hpp"

namespace shower::sky {

// Julian day number (the JD of the day's noon) of a date of the program's
// calendar (Julian up to 1582 October 4, Gregorian from October 15; no year
// 0: the year before 1 is -1). The day may run past the month's end.
std::int64_t day_number(int year, int month, int day);
// The date of a Julian day number, in the same calendar.
void date_of_day_number(std::int64_t jdn, int& year, int& month, int& day);
// The days of a month of the program's calendar (October 1582 has 21,
// numbered 1..4 and 15..31: 31 is returned, the gap checked apart).
int month_length(int year, int month);

// The UTC (as a Julian date of 86400 s days, leap seconds ignored) of a TT,
// and TT - UTC there, when the moment lies beyond the leap-second table.
double model_utc_of_tt(double jd_tt);
// TT - UTC of the model for a UTC given as a Julian date [s], the joins to
// the leap-second table faded in.
double model_tt_minus_utc(double jd_utc);

// The observer's frame at a moment: ERFA's star-independent astrometry
// parameters (annual aberration, precession-nutation, the site, refraction)
// and the Earth's heliocentric position and velocity, so that nearby
// moments need only the Earth rotation angle.
struct Frame {
  eraASTROM astrom;
  double jd_tt;
  double jd_ut1;         // UT1 = UTC
  double earth_p[3];     // heliocentric position of the Earth [AU], BCRS axes
  double earth_v[3];     // its velocity [AU/day]
  double site_height;    // [m]
};
Frame make_frame(const Site& site, double jd_tt);
// The frame turned to another moment near its own (within a day or two):
// only the Earth rotation angle changes.
eraASTROM turned(const Frame& frame, double jd_tt);
// The observed azimuth and altitude [radians] of a CIRS direction (ri, di).
void observed(const eraASTROM& astrom, double ri, double di, double& azimuth, double& altitude);
// The CIRS direction (ri, di) of the radiant (ICRS right ascension and
// declination [radians], a direction at infinity).
void radiant_cirs(const Frame& frame, double ra, double dec, double& ri, double& di);
// The geocentric position of the Sun at jd_tt near the frame's moment [AU]
// (the Earth's heliocentric position carried by its Keplerian acceleration).
void sun_geocentric(const Frame& frame, double jd_tt, double p[3]);
// The Moon's geocentric position [AU] (eraMoon98).
void moon_geocentric(double jd_tt, double p[3]);
// The same at the node k of a grid of node_days (always the same for a
// caller), at k * node_days, kept for the thread so that nearby nights
// share their nodes.
void moon_node(std::int64_t k, double node_days, double p[3]);
// The position of the site relative to the geocentre at a moment [AU, GCRS].
void site_geocentric(const Frame& frame, const eraASTROM& astrom, const Site& site, double p[3]);
// The CIRS direction of a body at geocentric position p [AU] seen from the
// site at topocentric offset obs [AU].
void body_cirs(const eraASTROM& astrom, const double p[3], const double obs[3], double& ri, double& di);

}  // namespace shower::sky
