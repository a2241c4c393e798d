#include "dialogue/console.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/text.hpp"

namespace shower {

namespace {

std::string rightJustify(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// The magnitude of x to 16 significant decimal digits, correctly rounded:
// digits holds the 16 digits, and the value is 0.digits * 10^point.
void sixteenDigits(double mag, std::string& digits, int& point) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", mag);  // d.ddddddddddddddde+XX
  const std::string s(buf);
  const size_t epos = s.find('e');
  digits = s.substr(0, 1) + s.substr(2, epos - 2);
  point = std::atoi(s.c_str() + epos + 1) + 1;
  if (mag == 0.0) point = 1;
}

// Increments a string of decimal digits by one unit in its last place.
std::string incrementDigits(std::string n) {
  for (size_t k = n.size(); k-- > 0;) {
    if (n[k] != '9') {
      ++n[k];
      return n;
    }
    n[k] = '0';
  }
  n.insert(n.begin(), '1');
  return n;
}

}  // namespace

std::string EDITX(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string EDITA(std::string_view s, int w) {
  std::string t(s.substr(0, static_cast<size_t>(w)));
  t.resize(static_cast<size_t>(w), ' ');
  return t;
}

std::string EDITI(long long v, int w) { return rightJustify(std::to_string(v), w); }

// Fw.d output editing:
//  1. the magnitude to 16 significant digits, correctly rounded;
//  2. that decimal string rounded to d decimals, a first dropped digit of 5 or
//     more rounding up (2.675 -> "2.68", since its 16-digit string is
//     2.675000000000000);
//  3. a minus sign only for a negative value whose rounded result is not zero;
//  4. no digit before the point when the rounded magnitude is below 1 (".123");
//  5. right-justified in w columns, or w asterisks when longer than w or when
//     the value is not finite.
std::string EDITF(double x, int w, int d) {
  if (!std::isfinite(x)) return std::string(static_cast<size_t>(w), '*');
  std::string digits;
  int point = 0;
  sixteenDigits(std::fabs(x), digits, point);

  // Keep the digits down to the d-th decimal: point + d of them.
  const int keep = point + d;
  std::string n;  // the rounded result in units of 10^-d
  if (keep >= static_cast<int>(digits.size())) {
    n = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
  } else if (keep >= 0) {
    n = digits.substr(0, static_cast<size_t>(keep));
    if (digits[static_cast<size_t>(keep)] >= '5') n = incrementDigits(n);
  }
  // Drop leading zeros; an empty n is zero.
  const size_t first = n.find_first_not_of('0');
  n = first == std::string::npos ? std::string() : n.substr(first);
  const bool zero = n.empty();

  if (static_cast<int>(n.size()) < d) n = std::string(static_cast<size_t>(d) - n.size(), '0') + n;
  const std::string intPart = n.substr(0, n.size() - static_cast<size_t>(d));
  const std::string fracPart = n.substr(n.size() - static_cast<size_t>(d));
  std::string text = (x < 0.0 && !zero) ? "-" : "";
  text += (intPart.empty() && d == 0) ? "0" : intPart;
  text += "." + fracPart;
  return rightJustify(text, w);
}

// List-directed output of one real: right-justified in 24 columns; fixed point
// with 15 decimals (edited as Fw.d) for 1 <= |x| < 10000000, otherwise one
// digit, the point, 15 decimals, E and a signed three-digit exponent.
std::string EDITLIST(double x) {
  const double mag = std::fabs(x);
  if (mag >= 1.0 && mag < 10000000.0) return EDITF(x, 24, 15);
  if (!std::isfinite(x)) return std::string(24, '*');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15E", x);
  std::string s(buf);
  const size_t epos = s.find('E');
  const int exponent = std::atoi(s.c_str() + epos + 1);
  char expo[16];
  std::snprintf(expo, sizeof expo, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return rightJustify(s.substr(0, epos) + expo, 24);
}

namespace {

// The characters of a numeric field: at most w from the start of the line,
// ending early at a comma, with every blank and tab dropped.
std::string numericField(std::string_view line, int w) {
  std::string field;
  const size_t n = std::min(line.size(), static_cast<size_t>(w));
  for (size_t k = 0; k < n; ++k) {
    const char ch = line[k];
    if (ch == ',') break;
    if (ch == ' ' || ch == '\t') continue;
    field += ch;
  }
  return field;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Iw input: an optional sign followed by at least one decimal digit; an empty
// field is 0.
bool READI(std::string_view line, int w, int& value) {
  const std::string field = numericField(line, w);
  if (field.empty()) {
    value = 0;
    return true;
  }
  size_t pos = 0;
  bool negative = false;
  if (field[0] == '+' || field[0] == '-') {
    negative = field[0] == '-';
    pos = 1;
  }
  if (pos == field.size()) return false;
  long long v = 0;
  for (; pos < field.size(); ++pos) {
    if (!isDigit(field[pos])) return false;
    if (v < 1000000000LL) v = v * 10 + (field[pos] - '0');
  }
  if (v > 2147483647LL) return false;
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// Fw.d input: an optional sign, digits with an optional decimal point (at least
// one digit), and an optional exponent: E, D, e or d followed by an optionally
// signed integer, or a sign followed by an integer. Without a decimal point
// the last d digits of the mantissa are its fraction. The value is the
// correctly rounded double of the exact decimal number; an exponent too large
// gives an infinite value, one too small gives zero.
bool READF(std::string_view line, int w, int d, double& value) {
  const std::string field = numericField(line, w);
  if (field.empty()) {
    value = 0.0;
    return true;
  }
  size_t pos = 0;
  const size_t n = field.size();
  std::string sign;
  if (field[pos] == '+' || field[pos] == '-') {
    if (field[pos] == '-') sign = "-";
    ++pos;
  }
  std::string mantissa;
  int fraction = 0;
  bool point = false;
  for (; pos < n; ++pos) {
    const char ch = field[pos];
    if (isDigit(ch)) {
      mantissa += ch;
      if (point) ++fraction;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa.empty()) return false;
  long long exponent = 0;
  if (pos < n) {
    const char ch = field[pos];
    if (ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') ++pos;
    else if (ch != '+' && ch != '-') return false;
    bool negativeExponent = false;
    if (pos < n && (field[pos] == '+' || field[pos] == '-')) {
      negativeExponent = field[pos] == '-';
      ++pos;
    }
    if (pos == n) return false;
    for (; pos < n; ++pos) {
      if (!isDigit(field[pos])) return false;
      if (exponent < 100000000LL) exponent = exponent * 10 + (field[pos] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  const long long scale = exponent - (point ? fraction : d);
  // The exact decimal number in the decimal grammar, read by the one reader
  // of decimal numbers: correctly rounded as strtod rounds, but the same
  // under every C locale.
  value = *text::decimal(sign + mantissa + "e" + std::to_string(scale));
  return true;
}

char READA1(std::string_view line) { return line.empty() ? ' ' : line[0]; }

// Writing a record: when a line is open, the advance asked for by the control
// character comes first (a blank: one line end; "0": two; "1": a line end and
// a form feed wiped off the screen; "+": a carriage return alone; any other
// character counts as a blank); then the record without its control character.
void Console::record(const std::string& rec) {
  errno = 0;
  const char control = rec.empty() ? ' ' : rec[0];
  if (lineOpen_) {
    switch (control) {
      case '0': out_ << "\n\n"; break;
      case '1': out_ << "\n\f\b \r"; break;
      case '+': out_ << "\r"; break;
      default: out_ << "\n"; break;
    }
  }
  if (rec.size() > 1) out_ << std::string_view(rec).substr(1);
  lineOpen_ = true;
  checkOutput();
}

void Console::write(std::initializer_list<Item> format) {
  std::string rec;
  for (const Item& item : format) {
    if (item.kind == Item::Kind::Slash) {
      record(rec);
      rec.clear();
    } else {
      rec += item.text;
    }
  }
  record(rec);
}

void Console::writeList(double x) {
  std::string rec(1, ' ');
  rec += EDITLIST(x);
  record(rec);
}

namespace {

// The line as typed, for a diagnostic: whole, with control and non-ASCII
// bytes written as \xNN.
std::string shown(std::string_view line) { return text::escapedBytes(line); }

std::string theQuestion(const char* question) {
  return question ? std::string("the ") + question : std::string("the question");
}

std::string invalid(const char* question, const std::string& line, const char* kind) {
  return "invalid answer to " + theQuestion(question) + ": \"" + shown(line) + "\" is not " + kind;
}

}  // namespace

void Console::checkOutput() {
  if (!out_) {
    const int error = errno;
    std::string what = "the output could not be written";
    if (error != 0) what += std::string(" (") + std::strerror(error) + ")";
    throw OutputFailure(what);
  }
}

std::string Console::readLine(const char* question) {
  errno = 0;
  if (lineOpen_) out_ << "\n";
  out_.flush();
  checkOutput();
  std::string line;
  if (!std::getline(in_, line)) {
    throw InputFailure("the input ended before the answer to " + theQuestion(question));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  lineOpen_ = false;
  return line;
}

int Console::readI(int w, const char* question) {
  const std::string line = readLine(question);
  int value = 0;
  if (!READI(line, w, value)) throw InputFailure(invalid(question, line, "a whole number"));
  return value;
}

double Console::readF(int w, int d, const char* question) {
  const std::string line = readLine(question);
  double value = 0.0;
  if (!READF(line, w, d, value)) throw InputFailure(invalid(question, line, "a number"));
  return value;
}

char Console::readA1(const char* question) { return READA1(readLine(question)); }

void Console::writeStop() {
  errno = 0;
  if (lineOpen_) out_ << "\n";
  out_ << "Stop - Program terminated.\n";
  out_.flush();
  checkOutput();
}

void Console::stop() {
  writeStop();
  throw ProgramStop{};
}

}  // namespace shower
