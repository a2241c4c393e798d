// Civil time and the sky of an observer's site.
//
// The predictions are in Terrestrial Time (TT). This header turns a TT into
// Coordinated Universal Time (UTC) and back, and tells for an observer's site
// where the radiant, the Sun and the Moon stand at a moment and what the
// night around a maximum offers.
//
// TT - UTC:
//  * from 1960 January 1 to the end of the leap-second table: 32.184 s +
//    (TAI - UTC), the table and the drift rates of 1960-1971 as ERFA's
//    eraDat gives them (TimeSource::LeapSeconds);
//  * before 1960 and after the table's end (tt_minus_utc_table_end): TT - UT
//    (Delta T) by the polynomials of Espenak & Meeus (2006), Five Millennium
//    Canon of Solar Eclipses, valid -1999..+3000, and their long-term
//    parabola outside that span (TimeSource::DeltaTModel), UTC taken as UT.
//    The model is joined to the table without a jump: the difference at
//    each join is faded out linearly, over the 10 years before 1960 and over
//    the 100 years after the table's end. Its uncertainty grows from about a
//    second around 1900 to minutes in antiquity and to hours at years -9999
//    and 9999.
// UTC's broken-down dates use the calendar of the program (Julian up to 1582
// October 4, Gregorian from 1582 October 15, the year before year 1 numbered
// -1), so that they agree with the dates of maximum in TT.
//
// The sky of a site: observed places (refraction for a standard atmosphere
// of the site's height, pressure and temperature of the International
// Standard Atmosphere, dry air, wavelength 0.55 um) by ERFA's
// eraApco13/eraAtciq/eraAtioq, with UT1 - UTC = 0 and no polar motion; the
// radiant (J2000 right ascension and declination, a direction at infinity) is
// carried to the date's apparent place. The Sun from eraEpv00, the Moon from
// eraMoon98 (geocentric, then moved to the site: topocentric, up to about 1
// degree off the geocentric place).
//
// Every function here is pure and safe on any number of threads at once.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shower/predict.hpp"

namespace shower {

// ---------------------------------------------------------------- time --

enum class TimeSource {
  LeapSeconds,  // 32.184 s + TAI - UTC of the leap-second table (1960 on)
  DeltaTModel,  // Delta T by the model (before 1960, after the table's end)
};

// TT - UTC at a moment, and where it comes from.
struct TimeOffset {
  double seconds;  // TT - UTC [s]
  TimeSource source;
};

// A moment of UTC, broken down. second runs 0 <= second < 60, or up to 61
// within a positive leap second (23:59:60).
struct UtcDateTime {
  int year = 2000;  // the year before year 1 is -1
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  double second = 0.0;
};

// Delta T = TT - UT by the model of Espenak & Meeus (2006) for a decimal
// year (year + (day of the year - 0.5) / length of the year, say) [s].
double delta_t_model(double year);

// The first moment (JD, UTC) after which the leap-second table is no longer
// taken as known: 1 January of the year ERFA's eraDat first calls dubious.
double tt_minus_utc_table_end();

// TT - UTC at a moment given in TT [Julian date, TT].
TimeOffset tt_minus_utc(double jd_tt);

// The UTC of a moment given in TT [Julian date, TT]. Throws
// std::invalid_argument for a moment that is not a number or lies beyond
// JD +-1e8 (far outside the calendar's years).
UtcDateTime utc_from_tt(double jd_tt);

// The TT of a moment of UTC [Julian date, TT]. Throws std::invalid_argument
// for a field out of its range (the second may reach 61 only in a leap
// second's minute; a year beyond -9999..9999 is refused too).
double tt_from_utc(const UtcDateTime& utc);

// The moment as ISO 8601 text, "2026-08-12T10:33:12Z", the seconds rounded to
// so many decimals (0 to 9; "10:33:12.345Z" with 3), the rounding carried
// into the minutes, hours and days. A year before year 1, or beyond 9999,
// has its sign and at least four digits ("-0044-03-15T12:00:00Z"). The same
// for a moment given in TT.
std::string format_utc(const UtcDateTime& utc, int decimals = 0);
std::string format_utc_of_tt(double jd_tt, int decimals = 0);

// ---------------------------------------------------------------- site --

// An observer's place on the Earth (WGS84 ellipsoid).
struct Site {
  double latitude = 0.0;   // geodetic, north positive [degrees], -90..90
  double longitude = 0.0;  // east positive [degrees], (-180, 180]
  double height = 0.0;     // above the ellipsoid [m], -400..9000
};

enum class SiteField { Latitude, Longitude, Height };
// The field's name: "latitude", "longitude", "height".
const char* site_field_name(SiteField field);

// A site's value refused, naming the field: "latitude 91 is out of range:
// accepted is -90 to 90 degrees".
class SiteError : public std::invalid_argument {
 public:
  SiteError(SiteField field, double value);
  SiteField field() const { return field_; }
  double value() const { return value_; }

 private:
  SiteField field_;
  double value_;
};

// The site, checked and normalised: latitude -90..90 degrees, longitude
// -360..360 degrees (then brought to (-180, 180]: 180 and -180 are both 180,
// 270 is -90), height -400..9000 m; a value that is not a number is refused
// too. Throws SiteError for the first field refused.
Site make_site(double latitude, double longitude, double height = 0.0);

// ------------------------------------------------------------- the sky --

// The darkness asked of the night: the Sun's centre below -12 degrees
// (nautical twilight over) or -18 degrees (astronomical).
enum class Darkness { Nautical, Astronomical };
// "nautical" or "astronomical".
const char* darkness_name(Darkness darkness);
// The darkness of a name (exactly as darkness_name writes it); empty otherwise.
std::optional<Darkness> darkness_from_name(std::string_view name);
// The Sun's altitude below which the sky counts as dark [degrees]: -12, -18.
double darkness_sun_altitude(Darkness darkness);

// The sky of a site at a moment. Altitudes are observed (refracted)
// altitudes of the centres [degrees, -90..90]; azimuths from north through
// east [degrees, 0..360).
struct SkyAt {
  double jd_tt;              // the moment [Julian date, TT]
  double radiant_altitude;
  double radiant_azimuth;
  double sun_altitude;
  double moon_altitude;      // topocentric
  double moon_azimuth;       // topocentric
  double moon_illumination;  // the illuminated fraction of the Moon's disc, 0..1
  double moon_separation;    // the angle Moon - radiant, topocentric [degrees]
};

// The sky at a moment, for a radiant of J2000 right ascension and
// declination [degrees].
SkyAt sky_at(const Site& site, double right_ascension, double declination, double jd_tt);

// How the night around a maximum is made.
enum class NightKind {
  Dark,         // a dark period: the Sun sets below the darkness limit and rises again
  MidnightSun,  // no dark period within a day of the maximum: the Sun stays above the limit
  PolarNight,   // the Sun stays below the limit for the whole day around the maximum
};
// The kind in words: "dark period", "no dark period: the Sun stays above -12
// degrees (midnight sun or twilight all night)", "polar night: the Sun stays
// below -12 degrees all day" (with the darkness's limit).
std::string night_kind_text(NightKind kind, Darkness darkness);

// One step of the night's table.
struct NightStep {
  double jd_tt;  // [Julian date, TT]; the steps fall on whole 10 minutes of UTC
  double radiant_altitude;
  double radiant_azimuth;
  double sun_altitude;
  double moon_altitude;
  double moon_illumination;
};

// The night's table runs in steps of 10 minutes of UTC.
inline constexpr double night_step_minutes = 10.0;

struct VisibilityOptions {
  Darkness darkness = Darkness::Nautical;
  bool night_table = false;  // compute Visibility::table
};

// What a site sees of a maximum.
struct Visibility {
  Site site;
  Darkness darkness = Darkness::Nautical;
  SkyAt at_maximum{};
  // sin h of the radiant's altitude at the maximum, the factor that turns a
  // zenithal hourly rate into the rate seen; 0 with the radiant below the
  // horizon.
  double factor_at_maximum = 0.0;

  NightKind kind = NightKind::Dark;
  // Dark: the dark period nearest the maximum (the one holding it, if any;
  // else the nearest one before or after), found within a day and a half of
  // the maximum. Empty for MidnightSun and PolarNight.
  std::optional<double> dark_start_jd;  // [Julian date, TT]
  std::optional<double> dark_end_jd;    // [Julian date, TT]

  // Within the dark period (PolarNight: within the 24 hours centred on the
  // maximum; MidnightSun: empty): the moment the radiant stands highest, its
  // altitude there, and the factor sin h there (0 below the horizon).
  std::optional<double> best_jd;        // [Julian date, TT]
  std::optional<double> best_altitude;  // [degrees]
  double best_factor = 0.0;
  // Over the same span: the radiant's lowest altitude, the Moon's lowest and
  // highest altitudes [degrees] and its illuminated fraction at the middle.
  std::optional<double> radiant_lowest;
  std::optional<double> moon_lowest;
  std::optional<double> moon_highest;
  std::optional<double> moon_illumination;

  // With VisibilityOptions::night_table: the night in steps of 10 minutes
  // of UTC, from an hour before the earlier of the dark period's start and
  // the maximum to an hour after the later of its end and the maximum (12
  // hours either side of the maximum when there is no dark period).
  std::vector<NightStep> table;
};

// What the site sees of a maximum at jd_tt [Julian date, TT] of a radiant of
// J2000 right ascension and declination [degrees].
Visibility visibility(const Site& site, double right_ascension, double declination, double jd_tt,
                      const VisibilityOptions& options = {});
// The same for a method's prediction (its radiant and time of maximum).
Visibility visibility(const Site& site, const ShowerPrediction& prediction,
                      const VisibilityOptions& options = {});

// The Julian date (TT) of a prediction's time of maximum.
double max_julian_date(const ShowerPrediction& prediction);

}  // namespace shower
