// The Minor Planet Center's packed forms of dates and designations, as its
// pages "Packed Dates" (https://www.minorplanetcenter.net/iau/info/PackedDates.html)
// and "Packed Provisional and Permanent Designations"
// (https://www.minorplanetcenter.net/iau/info/PackedDes.html, also
// https://docs.minorplanetcenter.net/mpc-ops-docs/designations/packed-designations/,
// with its "Extended Packed Provisional Designation Scheme") describe them:
//   - a date yyyymmdd in 5 characters: the century (I = 18, J = 19, K = 20),
//     two digits of the year, the month and the day as 1-9 then A, B, C, ...
//     (A = 10, V = 31): 1996 Jan. 10 = J961A, 2001 Oct. 22 = K01AM;
//   - a number in 5 characters: below 100,000 its digits (00433 = 433); to
//     619,999 a letter for its ten-thousands (A = 10, ..., Z = 35, a = 36,
//     ..., z = 61) and four digits (A0345 = 100345); from 620,000 a tilde
//     and four base-62 digits (0-9, A-Z, a-z) counted from 620,000
//     (~0000 = 620000);
//   - a provisional designation in 7 characters: the century, two digits of
//     the year, the half-month letter, the cycle count in two characters (a
//     letter for its tens above 99: A8 = 108) and the second letter
//     (J95X00A = 1995 XA, J95X01L = 1995 XL1, K07Tf8A = 2007 TA418);
//   - the surveys' designations P-L, T-1, T-2 and T-3: the survey's code
//     and the number within it (PLS2040 = 2040 P-L, T1S3138 = 3138 T-1);
//   - the extended provisional designations, for the cycles from 620 on: an
//     underscore, the year as one base-62 digit counted from 2000 (Q = 2026),
//     the half-month letter and four base-62 digits counting the objects of
//     the half-month from the 15,501st (_QC0000 = 2026 CA620).
#include "catalogue/fields.hpp"

namespace shower::catalogue {

namespace {

// A base-62 digit: 0-9, A-Z = 10-35, a-z = 36-61; -1 for any other byte.
int base62(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The century of a packed date or designation: I = 18, J = 19, K = 20.
int century(char c) { return c >= 'I' && c <= 'K' ? c - 'I' + 18 : -1; }

// The letters of the provisional designations: A-Z without I (25), the
// half-month letters A-Y without I (24).
constexpr std::string_view LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
bool halfMonth(char c) { return c >= 'A' && c <= 'Y' && c != 'I'; }
bool secondLetter(char c) { return c >= 'A' && c <= 'Z' && c != 'I'; }

// A numbered minor planet as the MPC writes it: "(433)".
std::string numbered(long number) {
  std::string s(1, '(');
  s.append(std::to_string(number));
  s.push_back(')');
  return s;
}

std::string provisional(int year, char half, char second, long cycle) {
  std::string s = std::to_string(year) + " " + half + second;
  if (cycle > 0) s += std::to_string(cycle);
  return s;
}

}  // namespace

namespace {

// The packed date's year, month (1-12) and day (1-31), not yet checked
// against the month's length; none when it is not of the packed form.
std::optional<CalendarDate> packedParts(std::string_view p) {
  if (p.size() != 5 || century(p[0]) < 0 || !digit(p[1]) || !digit(p[2])) return std::nullopt;
  const int month = base62(p[3]), day = base62(p[4]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return CalendarDate{century(p[0]) * 100 + (p[1] - '0') * 10 + (p[2] - '0'), month, static_cast<double>(day)};
}

}  // namespace

std::optional<CalendarDate> unpackDate(std::string_view p) {
  const std::optional<CalendarDate> d = packedParts(p);
  // A day beyond its month's length (K262V, 31 February) is no date.
  if (!d || !dateExists(d->year, d->month, static_cast<int>(d->day))) return std::nullopt;
  return d;
}

bool packedDayBeyondItsMonth(std::string_view p) {
  const std::optional<CalendarDate> d = packedParts(p);
  return d && !dateExists(d->year, d->month, static_cast<int>(d->day));
}

std::string unpackDesignation(std::string_view packed) {
  const std::string_view p = trim(packed);
  if (p.size() == 5) {
    // A number.
    long tail = 0;
    if (p[0] == '~') {
      for (size_t k = 1; k < 5; ++k) {
        if (base62(p[k]) < 0) return "";
        tail = tail * 62 + base62(p[k]);
      }
      return numbered(620000 + tail);
    }
    for (size_t k = 1; k < 5; ++k) {
      if (!digit(p[k])) return "";
      tail = tail * 10 + (p[k] - '0');
    }
    const int head = base62(p[0]);
    if (head < 0 || head * 10000L + tail == 0) return "";
    return numbered(head * 10000L + tail);
  }
  if (p.size() != 7) return "";
  const bool number4 = digit(p[3]) && digit(p[4]) && digit(p[5]) && digit(p[6]);
  if (number4 && p.substr(1, 2) == "LS" && p[0] == 'P') return std::string(p.substr(3)) + " P-L";
  if (number4 && p[0] == 'T' && p[1] >= '1' && p[1] <= '3' && p[2] == 'S') {
    return std::string(p.substr(3)) + " T-" + p[1];
  }
  if (p[0] == '_') {
    const int year = base62(p[1]);
    if (year < 0 || !halfMonth(p[2])) return "";
    long count = 0;
    for (size_t k = 3; k < 7; ++k) {
      if (base62(p[k]) < 0) return "";
      count = count * 62 + base62(p[k]);
    }
    // The objects of a half-month from the 15,501st: cycle 620, letter A.
    const long order = count + 620L * 25;
    return provisional(2000 + year, p[2], LETTERS[static_cast<size_t>(order % 25)], order / 25);
  }
  if (century(p[0]) < 0 || !digit(p[1]) || !digit(p[2]) || !halfMonth(p[3]) || base62(p[4]) < 0 || !digit(p[5]) ||
      !secondLetter(p[6])) {
    return "";
  }
  return provisional(century(p[0]) * 100 + (p[1] - '0') * 10 + (p[2] - '0'), p[3], p[6],
                     base62(p[4]) * 10L + (p[5] - '0'));
}

}  // namespace shower::catalogue
