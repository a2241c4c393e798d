// Bytes escaped for messages: every byte outside 32-126 of a field or a
// typed line as \xNN; in a file name only the control characters and the
// bytes of no well-formed UTF-8 character, so that a name in another
// script stays readable and none moves the terminal's cursor.
#include <gtest/gtest.h>

#include <string>

#include "text/text.hpp"

namespace shower::text {
namespace {

TEST(Escape, BytesOfFieldsAndLines) {
  const struct {
    std::string text, bytes, quoted;
  } cases[] = {
      {"plain 1.5", "plain 1.5", "\"plain 1.5\""},
      {std::string("a\0b", 3), "a\\x00b", "\"a\\x00b\""},
      {"\t\r\n\x1B[2J\x7F", "\\x09\\x0D\\x0A\\x1B[2J\\x7F", "\"\\x09\\x0D\\x0A\\x1B[2J\\x7F\""},
      {"K\xC3\xB6ln", "K\\xC3\\xB6ln", "\"K\\xC3\\xB6ln\""},
      {std::string(41, '7'), std::string(41, '7'), "\"" + std::string(40, '7') + "...\""},
      {"", "", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(escapedBytes(c.text), c.bytes);
    EXPECT_EQ(text::quoted(c.text), c.quoted);
  }
}

TEST(Escape, ControlsOfFileNames) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"comets.txt", "comets.txt"},
      {"dir/ELEMENTS.COMET", "dir/ELEMENTS.COMET"},
      {"a\nb.txt", "a\\x0Ab.txt"},
      {"\x1B]0;title\x07x.csv", "\\x1B]0;title\\x07x.csv"},
      {"\r\b\x7F", "\\x0D\\x08\\x7F"},
      {"K\xC3\xB6ln \xE2\x98\x84 \xF0\x9F\x8C\xA0", "K\xC3\xB6ln \xE2\x98\x84 \xF0\x9F\x8C\xA0"},  // ö, a comet, a star
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},            // U+009B, a control sequence introducer
      {"\xC2\xA0", "\xC2\xA0"},                      // U+00A0, a letter-like space, kept
      {"\x9B" "31m", "\\x9B31m"},                    // a lone continuation byte
      {"\xC3", "\\xC3"},                             // a character cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(escapedBytes(c.name));
    EXPECT_EQ(escapedControls(c.name), c.shown);
  }
}

}  // namespace
}  // namespace shower::text
