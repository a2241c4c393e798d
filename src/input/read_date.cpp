// The perihelion passage as a calendar date, or as a date and time of
// ISO 8601: in Terrestrial Time, or in UTC (a final Z, UTC or an offset
// from UTC) turned to TT by the library's TT - UTC.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sky/sky.hpp"
#include "text/text.hpp"
#include "shower/input.hpp"
#include "shower/sky.hpp"

namespace shower::input {

namespace {

const char* const NOT_A_DATE = "not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits from s[k] on.
size_t digitsAt(std::string_view s, size_t k) {
  size_t n = 0;
  while (k + n < s.size() && isDigit(s[k + n])) ++n;
  return n;
}

// Exactly two digits at s[k], as a number.
bool twoDigits(std::string_view s, size_t k, int& v) {
  if (k + 2 > s.size() || !isDigit(s[k]) || !isDigit(s[k + 1]) || digitsAt(s, k) != 2) return false;
  v = (s[k] - '0') * 10 + (s[k + 1] - '0');
  return true;
}

// The time of day of a date and time: hh:mm, hh:mm:ss or hh:mm:ss.sss (at
// most nine decimals of the second, a nanosecond: the resolution of a double
// near day 31 is about 0.3 ns).
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
  int64_t fraction = 0;  // the decimals of the second as a whole number ...
  int decimals = 0;      // ... of so many digits
  std::string_view secondText;
  // A time in UTC: the offset of the local time from UTC [minutes] (0 for
  // Z); none for a time in TT.
  std::optional<int> utcOffsetMinutes;
};
constexpr int MOST_DECIMALS = 9;


// A date and time of UTC (given with its offset) turned to the date of TT:
// the local time less the offset is UTC, whose TT is the library's
// tt_from_utc (32.184 s + TAI - UTC from 1960 to the end of the leap-second
// table, Delta T by the model before and after it). The second may reach 60
// in the minute of a positive leap second, 23:59:60 UTC. TT comes as a
// Julian date, to about 20 microseconds near the present (the spacing of
// doubles near JD 2.4e6), then is carried onto the UTC date's day number.
template <typename Refused>
Result<CalendarDate> fromUtc(const TimeOfDay& tod, const CalendarDate& local, const Refused& refused) {
  const int wholeDay = static_cast<int>(local.day);
  if (wholeDay < 1 || wholeDay > sky::month_length(local.year, local.month) ||
      (local.year == 1582 && local.month == 10 && wholeDay > 4 && wholeDay < 15)) {
    return refused(Problem::OutOfRange,
                   "day " + std::to_string(wholeDay) + " of the perihelion passage in UTC is not a day of " +
                       std::to_string(local.year) + "-" + (local.month < 10 ? "0" : "") +
                       std::to_string(local.month),
                   Field::PerihelionDay, static_cast<double>(wholeDay));
  }
  // The local minute of the day less the offset, the days carried.
  int minutes = tod.hour * 60 + tod.minute - *tod.utcOffsetMinutes;
  std::int64_t jdn = sky::day_number(local.year, local.month, wholeDay);
  while (minutes < 0) minutes += 1440, --jdn;
  while (minutes >= 1440) minutes -= 1440, ++jdn;
  UtcDateTime utc;
  sky::date_of_day_number(jdn, utc.year, utc.month, utc.day);
  utc.hour = minutes / 60;
  utc.minute = minutes % 60;
  double scale = 1.0;
  for (int d = 0; d < tod.decimals; ++d) scale *= 10.0;
  // Exact: a whole number of units below 2^53 over a power of ten.
  utc.second = static_cast<double>(static_cast<std::int64_t>(tod.second) * static_cast<std::int64_t>(scale) +
                                   tod.fraction) /
               scale;
  double jd_tt = 0.0;
  try {
    jd_tt = tt_from_utc(utc);
  } catch (const std::invalid_argument&) {
    if (tod.second > 59) {
      return refused(Problem::OutOfRange,
                     "second " + std::string(tod.secondText) + " of the perihelion passage is out of range: " +
                         "accepted is from 0 to less than 60, or 61 in a leap second (23:59:60 UTC)",
                     std::nullopt, text::number(tod.secondText, "second"));
    }
    return refused(Problem::OutOfRange,
                   "the perihelion passage in UTC is out of range: accepted is a UTC of the years -9999 to 9999",
                   std::nullopt, std::nullopt);
  }
  // Onto the UTC date's day number: jd0 is exact (a half day), and so is the
  // difference of two near doubles.
  const double jd0 = static_cast<double>(jdn) - 0.5;
  const double days = jd_tt - jd0;  // 0 <= days < 1 but for the offset TT - UTC
  const double carry = std::floor(days);
  CalendarDate tt;
  int day = 1;
  sky::date_of_day_number(jdn + static_cast<std::int64_t>(carry), tt.year, tt.month, day);
  tt.day = day + (days - carry);
  for (const auto& [field, value] : {std::pair{Field::PerihelionYear, static_cast<double>(tt.year)},
                                     std::pair{Field::PerihelionDay, tt.day}}) {
    if (!accepted(field, value)) return refused(Problem::OutOfRange, InputError(field, value).what(), field, value);
  }
  return tt;
}

}  // namespace

Result<CalendarDate> read_date(Input input, std::string_view text) {
  const std::string given(text);
  const auto refused = [&](Problem problem, std::string reason, std::optional<Field> field = std::nullopt,
                           std::optional<double> number = std::nullopt) {
    return Refusal{input, problem, given, std::move(reason), field, number, std::nullopt};
  };
  const auto notADate = [&] { return refused(Problem::NotADate, NOT_A_DATE); };

  // [sign]Y...-M...-D...: the year has a sign or none, the month and the
  // day have none.
  const std::string_view t = text::trim(text);
  size_t k = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  const size_t yearDigits = digitsAt(t, k);
  if (yearDigits == 0 || k + yearDigits >= t.size() || t[k + yearDigits] != '-') return notADate();
  const std::string_view yearText = t.substr(0, k + yearDigits);
  k += yearDigits + 1;
  const size_t monthDigits = digitsAt(t, k);
  if (monthDigits == 0 || k + monthDigits >= t.size() || t[k + monthDigits] != '-') return notADate();
  const std::string_view monthText = t.substr(k, monthDigits);
  k += monthDigits + 1;
  const size_t dayStart = k;
  const size_t dayDigits = digitsAt(t, k);
  k += dayDigits;

  std::optional<TimeOfDay> time;
  if (k < t.size() && t[k] == 'T') {
    // A whole day, then the time of day.
    if (dayDigits == 0) return notADate();
    TimeOfDay tod;
    size_t j = k + 1;
    if (!twoDigits(t, j, tod.hour) || j + 2 >= t.size() || t[j + 2] != ':') return notADate();
    j += 3;
    if (!twoDigits(t, j, tod.minute)) return notADate();
    j += 2;
    if (j < t.size() && t[j] == ':') {
      ++j;
      const size_t secondStart = j;
      if (!twoDigits(t, j, tod.second)) return notADate();
      j += 2;
      if (j < t.size() && t[j] == '.') {
        const size_t decimals = digitsAt(t, j + 1);
        if (decimals == 0) return notADate();
        if (decimals > MOST_DECIMALS) {
          return refused(Problem::NotADate, std::string(NOT_A_DATE) + ", the second with at most " +
                                                std::to_string(MOST_DECIMALS) + " decimals");
        }
        for (size_t d = 0; d < decimals; ++d) tod.fraction = tod.fraction * 10 + (t[j + 1 + d] - '0');
        tod.decimals = static_cast<int>(decimals);
        j += 1 + decimals;
      }
      tod.secondText = t.substr(secondStart, j - secondStart);
    }
    std::string_view rest = t.substr(j);
    // The time scale said aloud: TT, the scale the time is read in anyway.
    if (text::trim(rest) == "TT") rest = {};
    if (!rest.empty()) {
      // UTC: a final Z (or z), UTC with or without a blank before it, or an
      // offset from UTC of ISO 8601, +hh, +hh:mm or +hhmm (or -), the local
      // time being UTC plus the offset.
      if (rest == "Z" || rest == "z" || text::trim(rest) == "UTC") {
        tod.utcOffsetMinutes = 0;
      } else if (rest[0] == '+' || rest[0] == '-') {
        int oh = 0, om = 0;
        // +hh, +hh:mm or +hhmm: digits in those places and nothing else.
        const std::string_view form = rest.size() == 3 ? "+dd" : rest.size() == 6 ? "+dd:dd" : "+dddd";
        bool fits = rest.size() == form.size();
        for (size_t i = 1; fits && i < rest.size(); ++i) fits = form[i] == 'd' ? isDigit(rest[i]) : rest[i] == ':';
        if (!fits) return notADate();
        oh = (rest[1] - '0') * 10 + (rest[2] - '0');
        if (rest.size() > 3) om = (rest[rest.size() - 2] - '0') * 10 + (rest.back() - '0');
        if (oh > 23 || om > 59) {
          return refused(Problem::OutOfRange,
                         "offset from UTC " + std::string(rest) +
                             " of the perihelion passage is out of range: accepted is from -23:59 to +23:59");
        }
        tod.utcOffsetMinutes = (rest[0] == '-' ? -1 : 1) * (oh * 60 + om);
      } else {
        return notADate();
      }
    }
    time = tod;
  } else {
    // The day with its fraction, a decimal number without a sign: digits, a
    // point and digits (one digit at least), an exponent as the dialogue's
    // day field takes it (2000-01-1.5e1 is the 15th).
    size_t fractionDigits = 0;
    if (k < t.size() && t[k] == '.') {
      fractionDigits = digitsAt(t, k + 1);
      k += 1 + fractionDigits;
    }
    if (dayDigits + fractionDigits == 0) return notADate();
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
      ++k;
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
      const size_t exponentDigits = digitsAt(t, k);
      if (exponentDigits == 0) return notADate();
      k += exponentDigits;
    }
    if (k != t.size()) return notADate();
  }

  CalendarDate date;
  try {
    date.year = text::integer(yearText, "year");
    date.month = text::integer(monthText, "month");
  } catch (const text::Unreadable&) {
    return notADate();  // more digits than a whole number holds
  }
  // The day as written (with its fraction, or the whole day of a date and
  // time), the nearest double, as the dialogue's day field reads it.
  const std::string_view dayText = time ? t.substr(dayStart, dayDigits) : t.substr(dayStart);
  try {
    date.day = text::number(dayText, "day");
  } catch (const text::Unreadable&) {
    return notADate();  // a magnitude too large for a double
  }
  for (const auto& [field, value] : {std::pair{Field::PerihelionYear, static_cast<double>(date.year)},
                                     std::pair{Field::PerihelionMonth, static_cast<double>(date.month)},
                                     std::pair{Field::PerihelionDay, date.day}}) {
    if (!accepted(field, value)) return refused(Problem::OutOfRange, InputError(field, value).what(), field, value);
  }
  if (!time) return date;

  const TimeOfDay& tod = *time;
  if (tod.hour > 23) {
    return refused(Problem::OutOfRange,
                   "hour " + std::to_string(tod.hour) +
                       " of the perihelion passage is out of range: accepted is a whole number from 0 to 23",
                   std::nullopt, tod.hour);
  }
  if (tod.minute > 59) {
    return refused(Problem::OutOfRange,
                   "minute " + std::to_string(tod.minute) +
                       " of the perihelion passage is out of range: accepted is a whole number from 0 to 59",
                   std::nullopt, tod.minute);
  }
  if (tod.utcOffsetMinutes) return fromUtc(tod, date, refused);
  if (tod.second > 59) {
    // TT has no leap seconds: a minute of TT has 60 seconds, 0 to 59.999...
    return refused(Problem::OutOfRange,
                   "second " + std::string(tod.secondText) +
                       " of the perihelion passage is out of range: accepted is from 0 to less than 60",
                   std::nullopt, text::number(tod.secondText, "second"));
  }
  // The day and its fraction: DAY = D + (h*3600 + m*60 + s)/86400, with s
  // the seconds and their decimals. It is formed as one division of two
  // whole numbers, the time since the start of day 0 of the month in units of
  // the last decimal of the second over the units of a day,
  //   DAY = ((((D*24 + h)*60 + m)*60 + S) * 10^k + F) / (86400 * 10^k)
  // for S whole seconds and k decimals F. Both are exact in a double (the
  // numerator is below 32 * 86400 * 10^9 < 2^53), so that DAY is the double
  // nearest to the exact day, rounded once: 1992-12-11T23:59:41 is
  // 1036781/86400 = 11.999780092592593 (to 17 digits), and
  // 1992-12-11T23:59:40.992 is the double of 11.99978, the same as
  // 1992-12-11.99978.
  int64_t scale = 1;
  for (int d = 0; d < tod.decimals; ++d) scale *= 10;
  const int64_t wholeDay = static_cast<int64_t>(date.day);  // 0 to 31, checked above
  const int64_t units = (((wholeDay * 24 + tod.hour) * 60 + tod.minute) * 60 + tod.second) * scale + tod.fraction;
  date.day = static_cast<double>(units) / static_cast<double>(86400 * scale);
  if (!accepted(Field::PerihelionDay, date.day)) {
    return refused(Problem::OutOfRange, InputError(Field::PerihelionDay, date.day).what(), Field::PerihelionDay,
                   date.day);
  }
  return date;
}

}  // namespace shower::input
