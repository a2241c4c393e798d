// Bytes escaped for messages: a field or a typed line shown byte for byte,
// and a file name shown as its owner reads it, without the controls that a
// terminal would obey.
#include <cstdio>

#include "text/text.hpp"

namespace shower::text {

namespace {

void appendHex(std::string& s, unsigned char u) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", u);
  s += buf;
}

// The length of the well-formed UTF-8 character that begins at t[k] (2 to 4
// bytes, by the table of well-formed byte sequences of the Unicode
// Standard, section 3.9), or 0 when the bytes there are none.
size_t utf8Length(std::string_view t, size_t k) {
  const auto at = [&](size_t j) { return k + j < t.size() ? static_cast<unsigned char>(t[k + j]) : 0u; };
  const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  const unsigned b0 = at(0);
  if (in(b0, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  if (in(b0, 0xE0, 0xEF)) {
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(b0, 0xF0, 0xF4)) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string escapedBytes(std::string_view text) {
  std::string s;
  for (const char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 32 || u > 126) {
      appendHex(s, u);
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

std::string escapedControls(std::string_view text) {
  std::string s;
  size_t k = 0;
  while (k < text.size()) {
    const unsigned char u = static_cast<unsigned char>(text[k]);
    if (u < 0x80) {
      if (u < 32 || u == 127) {
        appendHex(s, u);
      } else {
        s += text[k];
      }
      ++k;
      continue;
    }
    const size_t n = utf8Length(text, k);
    // A byte that begins no character, and the C1 controls U+0080-U+009F.
    const bool control = n == 0 || (n == 2 && u == 0xC2 && static_cast<unsigned char>(text[k + 1]) <= 0x9F);
    if (control) {
      for (size_t j = 0; j < (n == 0 ? 1 : n); ++j) appendHex(s, static_cast<unsigned char>(text[k + j]));
    } else {
      s.append(text.substr(k, n));
    }
    k += n == 0 ? 1 : n;
  }
  return s;
}

}  // namespace shower::text
