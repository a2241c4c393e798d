// Reading and showing text: the fields of fixed-column and CSV lines,
// decimal numbers read alike under every C locale, lines of a bounded
// length, and bytes escaped for messages. The catalogue readers, the
// dialogue's console and the command line's option readers all read their
// numbers here, by one decimal grammar. Pure functions (the line reader
// excepted, which reads its stream), safe on many threads at once.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shower::text {

// A text that does not read as the field it should be; the message says
// which field and why ("q in columns 53-63 \"0.9x\" is not a number").
struct Unreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- Fields -------------------------------------------------------------

// A blank of a field: a space or a tab.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks around it.
std::string_view trim(std::string_view s);

// Columns from..to of a line, counted from 1, both included; what the line
// holds of them when it ends earlier (nothing when it ends before from).
std::string_view columns(std::string_view line, int from, int to);

// ---- Escaping for messages ------------------------------------------------

// The text with control and non-ASCII bytes written as \xNN (the bytes
// 32-126 as they are): for a field or a typed line quoted in a message.
std::string escapedBytes(std::string_view text);

// The text of a field quoted for a message, with control and non-ASCII bytes
// as \xNN and a text of more than 40 bytes cut to its first 40 and "...".
std::string quoted(std::string_view text);

// The text with its control characters written as \xNN: the bytes 0-31 and
// 127, the characters U+0080-U+009F encoded in UTF-8 (C2 80 to C2 9F: a
// terminal takes some of them as commands) and every byte that is not part
// of a well-formed UTF-8 character. Other characters, non-ASCII letters
// included, are kept: for a file name in a message, as its owner reads it.
std::string escapedControls(std::string_view text);

// ---- Numbers --------------------------------------------------------------

// The decimal grammar: an optional sign, digits with an optional decimal
// point (at least one digit, before or after it), and an optional exponent
// (e or E, an optional sign, at least one digit). No blanks, no "inf",
// "nan" or hexadecimal digits (which std::from_chars and strtod would also
// take), and the decimal point is always '.', whatever the C locale says.
bool isDecimal(std::string_view t);

// The nearest double to the decimal number the text holds, blanks around it
// ignored; empty when the text, trimmed, is not in the decimal grammar. A
// magnitude too large for a double gives an infinity of its sign, one too
// small a zero of its sign or a subnormal value: the values strtod gives in
// the "C" locale, bit for bit, but read the same under every locale.
std::optional<double> decimal(std::string_view text);

// True when the text, blanks around it ignored, is in the decimal grammar.
bool isNumber(std::string_view text);

// The shortest decimal text that reads back as the same double (the form
// of the values the messages of the ranges quote), locale-independent.
std::string shortest(double x);

// The decimal number a field holds, as decimal() reads it. what names the
// field in the message ("q in columns 53-63"). Throws Unreadable for an
// empty field, a text that is not a number and a magnitude too large for a
// double.
double number(std::string_view text, const std::string& what);

// A whole number of an int in the same way: an optional sign and digits.
// Throws Unreadable for an empty field, a text that is not a whole number
// ("+-5", "2026.5") and one beyond the int's range.
int integer(std::string_view text, const std::string& what);

// ---- Lines ----------------------------------------------------------------

// The longest line read: 1 MiB of text (1,048,576 bytes, its line end not
// counted). A longer line is no catalogue line nor any answer.
constexpr std::size_t LINE_LIMIT = std::size_t{1} << 20;

// Reads a stream one line at a time, never holding more than limit bytes
// of a line, however long it is: a line beyond the limit is reported as soon
// as its first limit + 1 bytes are read, and the rest of it, up to the next
// line end, is read and dropped by the next call.
class LineReader {
 public:
  enum class Got {
    Line,     // a line, without its line end (LF, or CR LF)
    TooLong,  // a line longer than the limit (the text is left empty)
    End,      // the end of the input, or a read error: the stream's bad() tells which
  };

  // The stream must outlive the reader.
  explicit LineReader(std::istream& in, std::size_t limit = LINE_LIMIT);

  // The next line into line. Throws std::bad_alloc when the line's memory
  // cannot be had.
  Got next(std::string& line);

  // When set, asked before each piece of input is read (at least every 64
  // KiB, and at every line): once it says true, the input counts as ended,
  // so that a reader passing over an endless line or a stream of lines it
  // does not take can be stopped.
  void stopWhen(std::function<bool()> stop) { stop_ = std::move(stop); }

 private:
  bool stopped() const { return stop_ && stop_(); }

  std::istream* in_;
  std::function<bool()> stop_;
  std::size_t limit_;
  bool skipping_ = false;   // the rest of a line too long is still to be dropped
  std::vector<char> chunk_;  // the piece of a line read at a time
};

}  // namespace shower::text
