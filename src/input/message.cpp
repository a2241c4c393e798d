// A refusal in words, with a door's names of the inputs.
#include <cmath>
#include <string>

#include "text/text.hpp"
#include "shower/input.hpp"

namespace shower::input {

namespace {

// A year, whole as it was read.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

}  // namespace

std::string message(const Refusal& r, const std::function<std::string(Input)>& name) {
  switch (r.problem) {
    case Problem::Missing:
      if (!r.field) return name(r.input) + " is missing";
      return name(r.input) + " is missing: the " + field_name(*r.field) + ", " + describe_range(*r.field);
    case Problem::NotANumber:
    case Problem::NotAWholeNumber:
    case Problem::NotADate:
    case Problem::Negative:
      return name(r.input) + " " + text::quoted(r.value) + ": " + r.reason;
    case Problem::OutOfRange: return name(r.input) + ": " + r.reason;
    case Problem::PerihelionChoice:
      return "give the perihelion passage as " + name(Input::Perihelion) + " (a date, TT) or as " +
             name(Input::Tp) + " (its Julian date), one of the two";
    case Problem::LastBeforeFirst:
      return name(r.input) + " " + whole(r.number.value_or(0.0)) + " is before " + name(Input::Year) + " " +
             whole(r.first.value_or(0.0));
  }
  return name(r.input) + ": " + r.reason;
}

}  // namespace shower::input
