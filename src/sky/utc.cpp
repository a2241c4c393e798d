// Coordinated Universal Time from Terrestrial Time and back.
#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "sky/sky.hpp"

namespace shower {

namespace {

constexpr double TT_MINUS_TAI = 32.184;  // [s], by definition of TT
constexpr double DAY = 86400.0;          // [s]
constexpr double JD_1960 = 2436934.5;    // 1960 January 1.0 UTC, the start of ERFA's table
// The fades of the model into the table: the offset between the two at
// each join falls linearly to 0 over so many days.
constexpr double FADE_BEFORE = 10.0 * 365.25;
constexpr double FADE_AFTER = 100.0 * 365.25;

// The decimal year (astronomical numbering) of a Julian date, in Julian
// years from J2000.0: within a day of the calendar's year, far inside the
// model's precision.
double decimalYear(double jd) { return 2000.0 + (jd - 2451545.0) / 365.25; }

// TT - UTC by the table at a UTC Julian date inside it [s].
double tableOffset(double jd_utc) {
  int iy, im, id;
  double fd, dat;
  eraJd2cal(jd_utc, 0.0, &iy, &im, &id, &fd);
  eraDat(iy, im, id, fd, &dat);
  return TT_MINUS_TAI + dat;
}

// The end of the table: 1 January of the first year that eraDat calls
// dubious (more than five years after its release).
double tableEnd() {
  static const double end = [] {
    double dat, d1, d2;
    int year = 1972;
    while (eraDat(year, 1, 1, 0.0, &dat) == 0 && year < 3000) ++year;
    eraCal2jd(year, 1, 1, &d1, &d2);
    return d1 + d2;
  }();
  return end;
}

bool inTable(double jd_utc) { return jd_utc >= JD_1960 && jd_utc < tableEnd(); }

}  // namespace

namespace sky {

double model_tt_minus_utc(double jd_utc) {
  static const double before = tableOffset(JD_1960) - delta_t_model(decimalYear(JD_1960));
  static const double after = tableOffset(tableEnd() - 1e-6) - delta_t_model(decimalYear(tableEnd()));
  double offset = delta_t_model(decimalYear(jd_utc));
  if (jd_utc < JD_1960) {
    offset += before * std::max(0.0, 1.0 - (JD_1960 - jd_utc) / FADE_BEFORE);
  } else {
    offset += after * std::max(0.0, 1.0 - (jd_utc - tableEnd()) / FADE_AFTER);
  }
  return offset;
}

// The fixed point u + model(u) / 86400 = jd_tt: the model changes by less
// than a second a day (0.2 s a day at year -9999), so that each pass
// shrinks the error by a factor of at least 4e5.
double model_utc_of_tt(double jd_tt) {
  double u = jd_tt - 69.184 / DAY;
  for (int pass = 0; pass < 8; ++pass) {
    const double next = jd_tt - model_tt_minus_utc(u) / DAY;
    if (next == u) break;
    u = next;
  }
  return u;
}

}  // namespace sky

namespace {

// The UTC of a TT by the table, as ERFA's two-part quasi Julian date (whose
// leap-second days are 86401 s long); false outside the table.
bool tableUtc(double jd_tt, double& u1, double& u2) {
  const double t1 = std::floor(jd_tt), t2 = jd_tt - t1;
  double a1, a2;
  eraTttai(t1, t2, &a1, &a2);
  if (eraTaiutc(a1, a2, &u1, &u2) < 0) return false;
  return inTable(u1 + u2);
}

UtcDateTime fromModel(double u) {
  UtcDateTime out;
  const double shifted = u + 0.5;
  const double jdn = std::floor(shifted);
  out.second = (shifted - jdn) * DAY;
  sky::date_of_day_number(static_cast<std::int64_t>(jdn), out.year, out.month, out.day);
  out.hour = static_cast<int>(out.second / 3600.0);
  out.second -= out.hour * 3600.0;
  out.minute = static_cast<int>(out.second / 60.0);
  out.second -= out.minute * 60.0;
  out.hour = std::min(out.hour, 23);
  out.minute = std::min(out.minute, 59);
  return out;
}

// The seconds of a UTC day: 86400, or 86401 (86399) with a leap second at
// its end, by the table.
double dayLength(int year, int month, int day) {
  const std::int64_t jdn = sky::day_number(year, month, day);
  const double jd0 = static_cast<double>(jdn) - 0.5;
  if (!inTable(jd0) || jd0 < 2441317.5) return DAY;  // whole leap seconds from 1972 on
  return DAY + (tableOffset(jd0 + 1.0) - tableOffset(jd0));
}

}  // namespace

double tt_minus_utc_table_end() { return tableEnd(); }

TimeOffset tt_minus_utc(double jd_tt) {
  double u1, u2;
  if (tableUtc(jd_tt, u1, u2)) return {tableOffset(u1 + u2), TimeSource::LeapSeconds};
  return {sky::model_tt_minus_utc(sky::model_utc_of_tt(jd_tt)), TimeSource::DeltaTModel};
}

UtcDateTime utc_from_tt(double jd_tt) {
  // Far beyond the calendar's years (JD -1930712.5 to 5373484.5) the day
  // number would not fit its integer, and a NaN has no date at all.
  if (!(std::fabs(jd_tt) <= 1e8)) {
    throw std::invalid_argument("the moment JD " + std::to_string(jd_tt) + " (TT) has no date of UTC");
  }
  double u1, u2;
  if (tableUtc(jd_tt, u1, u2)) {
    UtcDateTime out;
    int hmsf[4];
    eraD2dtf("UTC", 9, u1, u2, &out.year, &out.month, &out.day, hmsf);
    out.hour = hmsf[0];
    out.minute = hmsf[1];
    out.second = hmsf[2] + hmsf[3] * 1e-9;
    return out;
  }
  return fromModel(sky::model_utc_of_tt(jd_tt));
}

double tt_from_utc(const UtcDateTime& utc) {
  const auto refuse = [](const char* what) {
    throw std::invalid_argument(std::string("UTC ") + what + " out of range");
  };
  if (utc.year < -9999 || utc.year > 9999 || utc.year == 0) refuse("year");
  if (utc.month < 1 || utc.month > 12) refuse("month");
  if (utc.day < 1 || utc.day > sky::month_length(utc.year, utc.month) ||
      (utc.year == 1582 && utc.month == 10 && utc.day > 4 && utc.day < 15)) {
    refuse("day");
  }
  if (utc.hour < 0 || utc.hour > 23) refuse("hour");
  if (utc.minute < 0 || utc.minute > 59) refuse("minute");
  const double last_minute =
      (utc.hour == 23 && utc.minute == 59) ? dayLength(utc.year, utc.month, utc.day) - DAY + 60.0 : 60.0;
  if (!(utc.second >= 0.0 && utc.second < last_minute)) refuse("second");

  const double jd0 = static_cast<double>(sky::day_number(utc.year, utc.month, utc.day)) - 0.5;
  if (inTable(jd0)) {
    double u1, u2, a1, a2, t1, t2;
    eraDtf2d("UTC", utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second, &u1, &u2);
    eraUtctai(u1, u2, &a1, &a2);
    eraTaitt(a1, a2, &t1, &t2);
    return t1 + t2;
  }
  const double u = jd0 + ((utc.hour * 60.0 + utc.minute) * 60.0 + utc.second) / DAY;
  return u + sky::model_tt_minus_utc(u) / DAY;
}

std::string format_utc(const UtcDateTime& utc, int decimals) {
  decimals = std::clamp(decimals, 0, 9);
  const double scale = std::pow(10.0, decimals);
  int year = utc.year, month = utc.month, day = utc.day, hour = utc.hour, minute = utc.minute;
  double second = std::round(utc.second * scale) / scale;
  const double minute_length =
      (hour == 23 && minute == 59) ? dayLength(year, month, day) - DAY + 60.0 : 60.0;
  if (second >= minute_length) {
    second -= minute_length;
    if (++minute == 60) {
      minute = 0;
      if (++hour == 24) {
        hour = 0;
        sky::date_of_day_number(sky::day_number(year, month, day) + 1, year, month, day);
      }
    }
  }
  const std::string y = year < 0 || year > 9999 ? fmt::format("{:+05d}", year) : fmt::format("{:04d}", year);
  const std::string s = decimals == 0 ? fmt::format("{:02.0f}", second)
                                      : fmt::format("{:0{}.{}f}", second, decimals + 3, decimals);
  return fmt::format("{}-{:02d}-{:02d}T{:02d}:{:02d}:{}Z", y, month, day, hour, minute, s);
}

std::string format_utc_of_tt(double jd_tt, int decimals) { return format_utc(utc_from_tt(jd_tt), decimals); }

}  // namespace shower
