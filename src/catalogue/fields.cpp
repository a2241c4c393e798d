#include "catalogue/fields.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace shower::catalogue {

std::string_view trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string_view columns(std::string_view line, int from, int to) {
  const size_t a = static_cast<size_t>(from - 1);
  if (a >= line.size()) return {};
  return line.substr(a, static_cast<size_t>(to - from + 1));
}

std::string escapedBytes(std::string_view text) {
  std::string s;
  for (const char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 32 || u > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      s += buf;
    } else {
      s += ch;
    }
  }
  return s;
}

std::string quoted(std::string_view text) {
  constexpr size_t LONGEST = 40;
  std::string s = "\"";
  s += escapedBytes(text.substr(0, LONGEST));
  if (text.size() > LONGEST) s += "...";
  return s + "\"";
}

namespace {

// The decimal grammar of the catalogues; std::from_chars alone would also
// take "inf", "nan" and hexadecimal digits.
bool decimal(std::string_view t) {
  size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  size_t digits = 0;
  while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    size_t expDigits = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++expDigits;
    if (expDigits == 0) return false;
  }
  return k == t.size();
}

}  // namespace

bool isNumber(std::string_view text) { return decimal(trim(text)); }

double number(std::string_view text, const std::string& what) {
  std::string_view t = trim(text);
  if (t.empty()) throw Unreadable(what + " is empty");
  if (!decimal(t)) throw Unreadable(what + " " + quoted(t) + " is not a number");
  // The nearest double, as the dialogue reads its answers: a magnitude too
  // small for a double reads as zero or a subnormal value, one too large is
  // refused.
  const double x = std::strtod(std::string(t).c_str(), nullptr);
  if (!std::isfinite(x)) throw Unreadable(what + " " + quoted(t) + " is too large");
  return x;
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

}  // namespace shower::catalogue
