// Decimal numbers of the catalogues, the answers and the options, read by
// one grammar and converted by std::from_chars: exact (the nearest double,
// as strtod gives in the "C" locale) and independent of the C locale, which
// strtod is not: under a locale with a decimal comma (a Python session that
// called locale.setlocale(LC_ALL, "de_DE.UTF-8")) strtod stops at the '.'
// and reads 0.58597811 as 0.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "text/text.hpp"

namespace shower::text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the leading nonzero digit of a text in the decimal
// grammar (2 for "123.4", -3 for "0.00123e0", 7 for "1e7"), the exponent
// saturated far beyond any double: only to tell a magnitude too large for a
// double from one too small. The text must not be zero.
long long leadingPower(std::string_view t) {
  size_t k = (t.front() == '+' || t.front() == '-') ? 1 : 0;
  long long lead = 0;
  bool found = false;
  long long integerDigits = 0;
  for (; k < t.size() && isDigit(t[k]); ++k) {
    if (found || t[k] != '0') {
      found = true;
      ++integerDigits;
    }
  }
  if (found) lead = integerDigits - 1;
  if (k < t.size() && t[k] == '.') {
    ++k;
    long long zeros = 0;
    for (; k < t.size() && isDigit(t[k]); ++k) {
      if (found) continue;
      if (t[k] == '0') {
        ++zeros;
      } else {
        found = true;
        lead = -(zeros + 1);
      }
    }
  }
  long long exponent = 0;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    const bool negative = t[k] == '-';
    if (t[k] == '+' || t[k] == '-') ++k;
    constexpr long long FAR = 1000000000000LL;
    for (; k < t.size(); ++k) {
      if (exponent < FAR) exponent = exponent * 10 + (t[k] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent;
}

}  // namespace

bool isDecimal(std::string_view t) {
  size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  size_t digits = 0;
  while (k < t.size() && isDigit(t[k])) ++k, ++digits;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && isDigit(t[k])) ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    size_t exponentDigits = 0;
    while (k < t.size() && isDigit(t[k])) ++k, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return k == t.size();
}

std::optional<double> decimal(std::string_view text) {
  const std::string_view t = trim(text);
  if (!isDecimal(t)) return std::nullopt;
  // std::from_chars takes a minus sign but no plus sign.
  const char* first = t.data() + (t.front() == '+' ? 1 : 0);
  const char* last = t.data() + t.size();
  double x = 0.0;
  const std::from_chars_result r = std::from_chars(first, last, x, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // The value is left alone then: it is an infinity (too large) or a zero
    // (too small for the smallest subnormal value, 4.9e-324), of the sign
    // of the text, as strtod gives it.
    x = leadingPower(t) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return t.front() == '-' ? -x : x;
  }
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;  // not met: the grammar is from_chars' own
  return x;
}

bool isNumber(std::string_view text) { return isDecimal(trim(text)); }

double number(std::string_view text, const std::string& what) {
  const std::string_view t = trim(text);
  if (t.empty()) throw Unreadable(what + " is empty");
  const std::optional<double> x = decimal(t);
  if (!x) throw Unreadable(what + " " + quoted(t) + " is not a number");
  // A magnitude too small for a double reads as zero or a subnormal value,
  // as the dialogue reads its answers; one too large is refused.
  if (!std::isfinite(*x)) throw Unreadable(what + " " + quoted(t) + " is too large");
  return *x;
}

int integer(std::string_view text, const std::string& what) {
  std::string_view t = trim(text);
  if (t.empty()) throw Unreadable(what + " is empty");
  if (t.front() == '+' && t.size() > 1 && t[1] != '-') t.remove_prefix(1);
  int v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) {
    throw Unreadable(what + " " + quoted(trim(text)) + " is not a whole number");
  }
  return v;
}

std::string shortest(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

}  // namespace shower::text
