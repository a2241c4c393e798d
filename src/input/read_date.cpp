// The perihelion passage as a calendar date, or as a date and time of
// ISO 8601, in Terrestrial Time.
#include <cstdint>
#include <string>

#include "text/text.hpp"
#include "shower/input.hpp"

namespace shower::input {

namespace {

const char* const NOT_A_DATE = "not a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT)";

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
};
constexpr int MOST_DECIMALS = 9;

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
      // A time in UTC or with an offset from it: TT differs from UTC by
      // ΔT, which this program does not model; the elements' time scale is TT.
      const bool utc = rest == "Z" || rest == "z" || text::trim(rest) == "UTC" ||
                       ((rest[0] == '+' || rest[0] == '-') && rest.size() > 1 && isDigit(rest[1]));
      if (utc) {
        return refused(Problem::NotTerrestrialTime,
                       "the perihelion passage is a time in TT (Terrestrial Time): give it without Z or an "
                       "offset from UTC");
      }
      return notADate();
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
