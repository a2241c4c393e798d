// The epoch of the elements: a date, a date and time, or a Julian date.
#include <optional>
#include <string>

#include "text/text.hpp"
#include "shower/input.hpp"
#include "shower/time.hpp"

namespace shower::input {

Result<double> read_epoch(Input input, std::string_view text) {
  const std::string given(text);
  const auto outOfRange = [&](std::optional<double> jd) {
    return Refusal{input,
                   Problem::OutOfRange,
                   given,
                   "epoch " + text::quoted(text) + " is out of range: accepted is a date of the years -9999 to "
                   "9999, a Julian date " + describe_range(Field::PerihelionJulianDate),
                   std::nullopt,
                   jd,
                   std::nullopt};
  };
  // A date first: its grammar asks for dashes between the year, the month
  // and the day, which no decimal number holds.
  const Result<CalendarDate> date = read_date(input, text);
  if (date.ok()) return julian_date_from_centuries(centuries_from_date(date.value()));
  const Problem problem = date.refusal().problem;
  if (problem == Problem::OutOfRange) return outOfRange(std::nullopt);
  const Result<double> jd = read_number(input, text);
  if (!jd.ok()) {
    return Refusal{input,
                   Problem::NotADate,
                   given,
                   "not a Julian date, nor a date YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss (TT, or UTC with Z or an offset)",
                   std::nullopt,
                   std::nullopt,
                   std::nullopt};
  }
  if (!accepted(Field::PerihelionJulianDate, jd.value())) return outOfRange(jd.value());
  return jd.value();
}

}  // namespace shower::input
