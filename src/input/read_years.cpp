// The first and last year of investigation.
#include "shower/input.hpp"

namespace shower::input {

// The inputs are asked for in the order of their checks: the first year
// (needed), the last year (optional); then each is read.
Result<YearRange> read_years(const Source& source) {
  const std::optional<std::string> year = source(Input::Year);
  if (!year) return Refusal{Input::Year, Problem::Missing, "", "", Field::Year, std::nullopt, std::nullopt};
  const std::optional<std::string> to = source(Input::To);
  const Result<int> first = read_year(Input::Year, *year);
  if (!first.ok()) return first.refusal();
  YearRange range{first.value(), first.value()};
  if (to) {
    const Result<int> last = read_year(Input::To, *to);
    if (!last.ok()) return last.refusal();
    range.last = last.value();
  }
  if (range.last < range.first) {
    return Refusal{Input::To, Problem::LastBeforeFirst, *to, "", std::nullopt, range.last, range.first};
  }
  return range;
}

}  // namespace shower::input
