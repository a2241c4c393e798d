// The console's fields against arbitrary text: the input fields (Iw, Fw.d,
// A1), the console's line reads with the line-open rule, and the output
// editing of reals (Fw.d, list-directed). Each is checked against an
// independent reading of its rule. Shared by the field fuzzer and by the test
// that replays its corpus.
//
// Input layout: byte 0 chooses the check, bytes 1 and 2 give the field width
// and decimals (or the pattern of reads and prompts), the rest is the typed
// text.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue/console.hpp"

namespace fuzzing {

// The characters of a numeric field as the rule describes it: at most w from
// the start of the line, ending at a comma, blanks and tabs dropped.
inline std::string fieldOf(std::string_view line, int w) {
  std::string f;
  for (size_t k = 0; k < line.size() && k < static_cast<size_t>(w); ++k) {
    if (line[k] == ',') break;
    if (line[k] != ' ' && line[k] != '\t') f += line[k];
  }
  return f;
}

inline bool digitsOnly(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Iw: an optional sign and digits; an empty field is 0.
inline std::string checkI(std::string_view line, int w) {
  int value = 12345;
  const bool ok = shower::READI(line, w, value);
  const std::string f = fieldOf(line, w);
  if (f.empty()) return ok && value == 0 ? "" : "an empty Iw field is not 0";
  std::string_view body(f);
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  if (!digitsOnly(body)) return ok ? "Iw accepts \"" + f + "\"" : "";
  const long long v = std::strtoll(f.c_str(), nullptr, 10);
  if (v > 2147483647LL || v < -2147483647LL) return "";  // beyond 32 bits: either way
  if (!ok) return "Iw refuses \"" + f + "\"";
  return value == v ? "" : "Iw reads \"" + f + "\" as " + std::to_string(value);
}

// Fw.d: sign, digits with an optional point (at least one digit), and an
// optional exponent (E, D, e or d and a signed integer, or a sign and an
// integer); without a point the last d digits are the fraction.
inline std::string checkF(std::string_view line, int w, int d) {
  double value = 12345.0;
  const bool ok = shower::READF(line, w, d, value);
  const std::string f = fieldOf(line, w);
  if (f.empty()) return ok && value == 0.0 ? "" : "an empty Fw.d field is not 0";
  size_t k = 0;
  std::string sign;
  if (f[k] == '+' || f[k] == '-') sign = f[k++] == '-' ? "-" : "";
  const size_t m0 = k;
  while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k;
  bool point = false;
  if (k < f.size() && f[k] == '.') {
    point = true;
    ++k;
    while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k;
  }
  const std::string mantissa = f.substr(m0, k - m0);  // with its point, if any
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  bool valid = !digits.empty();
  std::string exponent = "0";
  if (valid && k < f.size()) {
    if (f[k] != '\0' && std::strchr("EeDd", f[k]) != nullptr) ++k;
    else if (f[k] != '+' && f[k] != '-') valid = false;
    if (valid) {
      std::string expSign;
      if (k < f.size() && (f[k] == '+' || f[k] == '-')) expSign = f[k++] == '-' ? "-" : "";
      const std::string expDigits = f.substr(k);
      valid = digitsOnly(expDigits);
      exponent = expSign + expDigits;
    }
  }
  if (!valid) return ok ? "Fw.d accepts \"" + f + "\"" : "";
  if (!ok) return "Fw.d refuses \"" + f + "\"";
  // The exact decimal number, correctly rounded: the mantissa as typed, with
  // the implied decimals as a further power of ten when it has no point.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  const std::string expDigits = exponent.substr(exponent.front() == '-' ? 1 : 0);
  const std::string significant = expDigits.substr(std::min(expDigits.find_first_not_of('0'), expDigits.size()));
  double expected;
  if (zero) {
    expected = 0.0;
  } else if (significant.size() > 6) {
    expected = exponent.front() == '-' ? 0.0 : HUGE_VAL;
  } else {
    long long e = std::strtoll(exponent.c_str(), nullptr, 10);
    if (!point) e -= d;
    const std::string text = sign + mantissa + "e" + std::to_string(e);
    expected = std::strtod(text.c_str(), nullptr);
  }
  if (sign == "-") expected = -std::fabs(expected);
  if (value == expected) return "";
  std::ostringstream m;
  m.precision(17);
  m << "Fw.d reads \"" << f << "\" as " << value << " instead of " << expected;
  return m.str();
}

// The console's reads over a stream of lines, with a prompt written before
// some of them: each read takes one line (a final carriage return dropped),
// the value is that of its field, and the only thing written besides the
// prompts is one line end before a read that follows a prompt.
inline std::string checkConsole(uint8_t pattern, uint8_t prompts, std::string_view text) {
  std::istringstream in{std::string(text)};
  std::istringstream lines{std::string(text)};
  std::ostringstream out;
  std::string expectedOut;
  shower::Console con(in, out);
  for (int k = 0; k < 64; ++k) {
    const int kind = (pattern >> (2 * (k % 4))) & 3;
    if ((prompts >> (k % 8)) & 1) {
      con.write({" P"});
      expectedOut += "P\n";
    }
    std::string line;
    const bool more = static_cast<bool>(std::getline(lines, line));
    if (more && !line.empty() && line.back() == '\r') line.pop_back();
    try {
      if (kind == 0) {
        const double v = con.readF(10, 7);
        double w = 0.0;
        if (!more || !shower::READF(line, 10, 7, w) || !(v == w || (v != v && w != w))) {
          return "readF gives another value than its line";
        }
      } else if (kind == 1) {
        const double v = con.readF(10, 5);
        double w = 0.0;
        if (!more || !shower::READF(line, 10, 5, w) || !(v == w || (v != v && w != w))) {
          return "readF gives another value than its line";
        }
      } else if (kind == 2) {
        const int v = con.readI(5);
        int w = 0;
        if (!more || !shower::READI(line, 5, w) || v != w) return "readI gives another value";
      } else {
        const char c = con.readA1();
        if (!more || c != (line.empty() ? ' ' : line[0])) return "readA1 gives another letter";
      }
    } catch (const shower::InputFailure& f) {
      bool valid = false;
      if (more) {
        double x;
        int i;
        valid = kind == 0   ? shower::READF(line, 10, 7, x)
                : kind == 1 ? shower::READF(line, 10, 5, x)
                : kind == 2 ? shower::READI(line, 5, i)
                            : true;
      }
      if (valid) return std::string("a read of a valid line fails: ") + f.what();
      break;
    }
  }
  if (out.str() != expectedOut) return "the reads wrote more than the line ends after prompts";
  return "";
}

// Fw.d output: exactly w characters; asterisks for a value that is not
// finite or does not fit; otherwise the value rounded to d decimals, no digit
// before the point below 1, no sign on a zero result.
inline std::string checkEditF(double x, int w, int d) {
  const std::string t = shower::EDITF(x, w, d);
  if (static_cast<int>(t.size()) != w) return "Fw.d is not w characters wide";
  const bool stars = t.find_first_not_of('*') == std::string::npos;
  if (!std::isfinite(x)) return stars ? "" : "Fw.d of a value that is not finite";
  if (stars) {
    // It must not fit: the same value in a wide field is longer than w.
    const std::string wide = shower::EDITF(x, 400, d);
    return static_cast<int>(wide.size() - wide.find_first_not_of(' ')) > w
               ? ""
               : "asterisks for a value that fits";
  }
  const size_t b = t.find_first_not_of(' ');
  std::string_view s = std::string_view(t).substr(b);
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  const size_t p = s.find('.');
  if (p == std::string_view::npos || s.size() - p - 1 != static_cast<size_t>(d)) {
    return "Fw.d without its point and d decimals";
  }
  // Only with no decimals is a zero result written with its digit ("0.").
  if (p > 0 && s.front() == '0' && !(d == 0 && p == 1)) return "Fw.d with a leading zero";
  const double v = std::strtod(std::string(s).c_str(), nullptr);
  if (negative && v == 0.0) return "Fw.d with a signed zero";
  if (negative != (x < 0.0) && v != 0.0) return "Fw.d with the wrong sign";
  const double tol = 0.5 * std::pow(10.0, -d) * (1.0 + 1e-9) + std::fabs(x) * 1e-15;
  if (std::fabs(v - std::fabs(x)) > tol) return "Fw.d shows another value";
  return "";
}

// List-directed output of one real: 24 columns, the value to about 16
// digits.
inline std::string checkEditList(double x) {
  const std::string t = shower::EDITLIST(x);
  if (t.size() != 24) return "a list-directed value is not 24 characters wide";
  if (!std::isfinite(x)) {
    return t.find_first_not_of('*') == std::string::npos ? "" : "a list-directed non-finite value";
  }
  // Read back in long double: sixteen digits of the largest doubles lie
  // beyond the range of a double.
  char* end = nullptr;
  const long double v = std::strtold(t.c_str(), &end);
  if (*end != '\0') return "a list-directed value that is not a number";
  if (std::fabs(v - static_cast<long double>(x)) > std::fabs(static_cast<long double>(x)) * 1e-15L) {
    return "a list-directed value off by more than its digits";
  }
  return "";
}

inline std::string checkFields(const uint8_t* data, size_t size) {
  if (size < 3) return "";
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const int w = 1 + data[1] % 40;
  const int d = data[2] % 16;
  switch (data[0] % 5) {
    case 0: return checkI(text, w);
    case 1: return checkF(text, w, d);
    case 2: {
      const char c = shower::READA1(text);
      return c == (text.empty() ? ' ' : text[0]) ? "" : "A1 is not the first character";
    }
    case 3: return checkConsole(data[1], data[2], text);
    default: {
      if (text.size() < 8) return "";
      double x;
      std::memcpy(&x, text.data(), sizeof x);
      const std::string f = checkEditF(x, 1 + data[1] % 30, d);
      return f.empty() ? checkEditList(x) : f;
    }
  }
}

}  // namespace fuzzing
