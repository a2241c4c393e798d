// Writing numbers and texts into the machine-readable outputs (CSV, JSON):
// a number in the shortest form that reads back to the same double, a CSV
// field quoted where it must be, a small JSON writer whose strings are
// escaped by the JSON library, and the output cut into blocks of whole lines.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shower {

// The shortest decimal text that reads back as the same double ("0.1",
// "2451545", "1e-05"); "nan", "inf" or "-inf" for a value that is not finite.
std::string shortest_number(double x);

// A CSV field: as it is, or between double quotes (with every quote doubled)
// when it holds a comma, a quote, a line end or blanks at either end.
std::string csv_field(std::string_view text);

// A JSON string literal with its quotes; bytes that are not UTF-8 are
// replaced by U+FFFD.
std::string json_string(std::string_view text);

// Builds one JSON text on a single line, commas and all.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);  // a name of letters, digits and underscores
  JsonWriter& value(double x);  // null when not finite
  JsonWriter& value(const std::optional<double>& x);
  JsonWriter& value(int x);
  JsonWriter& value(bool x);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& null();

  const std::string& text() const { return out_; }

 private:
  void separate();

  std::string out_;
  bool first_ = true;  // no value yet in the innermost object or array
};

// Lines of output gathered into blocks that end at a line end, each handed
// whole to out. A write(2) of at most PIPE_BUF bytes to a pipe is atomic: it
// goes into the pipe entirely or not at all, so that a reader of records
// written this way sees whole lines only, even when the writer is killed
// (SIGKILL) between two writes. A block holds as many whole lines as fit in
// the block size; a line longer than that goes out whole in a block of its
// own (not atomic then), and text after the last line end waits for its end.
class LineBlocks {
 public:
  static constexpr std::size_t pipe_block = PIPE_BUF;

  explicit LineBlocks(std::function<void(std::string_view)> out, std::size_t block = pipe_block);
  // Adds text; hands out every block it completes.
  void add(std::string_view text);
  // Hands out what is left (whole lines when every text added ended at a
  // line end).
  void flush();

 private:
  // Hands out the first n bytes waiting.
  void hand(std::size_t n);

  std::function<void(std::string_view)> out_;
  std::size_t block_;
  std::string pending_;
};

}  // namespace shower
