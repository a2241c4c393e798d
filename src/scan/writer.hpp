// Writing numbers and texts into the machine-readable outputs (CSV, JSON):
// a number in the shortest form that reads back to the same double, a CSV
// field quoted where it must be, and a small JSON writer whose strings are
// escaped by the JSON library.
#pragma once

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

}  // namespace shower
