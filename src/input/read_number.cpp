// The numbers of the inputs: a decimal number, and a year of investigation.
#include <cmath>
#include <optional>
#include <string>

#include "text/text.hpp"
#include "shower/input.hpp"

namespace shower::input {

// The number is read as the catalogues read theirs: the decimal grammar
// (no "inf", "nan" or hexadecimal digits), the nearest double, a magnitude
// too large for a double refused.
Result<double> read_number(Input input, std::string_view text, std::optional<Field> field) {
  try {
    return text::number(text, "value");
  } catch (const text::Unreadable&) {
    return Refusal{input, Problem::NotANumber, std::string(text), "not a number", field, std::nullopt,
                   std::nullopt};
  }
}

Result<double> read_limit(Input input, std::string_view text) {
  Result<double> x = read_number(input, text);
  if (x.ok() && std::signbit(x.value())) {
    return Refusal{input, Problem::Negative, std::string(text), "accepted is a number of at least 0",
                   std::nullopt, x.value(), std::nullopt};
  }
  return x;
}

Result<int> read_year(Input input, std::string_view text) {
  int year = 0;
  try {
    year = text::integer(text, "value");
  } catch (const text::Unreadable&) {
    // A whole number too large for an int is one all the same: out of range
    // (one too large even for a double is refused as no number below).
    const std::string_view t = text::trim(text);
    const size_t start = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (t.size() > start && t.find_first_not_of("0123456789", start) == std::string_view::npos) {
      if (const std::optional<double> v = text::decimal(t)) {
        if (std::isfinite(*v)) {
          return Refusal{input, Problem::OutOfRange, std::string(text), InputError(Field::Year, *v).what(),
                         Field::Year, *v, std::nullopt};
        }
      }
    }
    return Refusal{input,
                   Problem::NotAWholeNumber,
                   std::string(text),
                   std::string("not a whole number (") + field_name(Field::Year) + ", " +
                       describe_range(Field::Year) + ")",
                   Field::Year,
                   std::nullopt,
                   std::nullopt};
  }
  if (!accepted(Field::Year, year)) {
    return Refusal{input,       Problem::OutOfRange, std::string(text), InputError(Field::Year, year).what(),
                   Field::Year, year,                std::nullopt};
  }
  return year;
}

}  // namespace shower::input
