// The parent orbit from its inputs.
#include "shower/input.hpp"

namespace shower::input {

namespace {

struct Element {
  Input input;
  Field field;
};
constexpr Element ELEMENTS[] = {
    {Input::Q, Field::PerihelionDistance}, {Input::E, Field::Eccentricity},
    {Input::Peri, Field::ArgumentOfPerihelion}, {Input::Node, Field::AscendingNode},
    {Input::Incl, Field::Inclination},
};

}  // namespace

// The order is the dialogue's: the five elements, then the perihelion
// passage. Every element is read before any range is checked, so that a
// text that is not a number is named before a number out of its range.
Result<ParentOrbit> read_orbit(const Source& source) {
  double values[5] = {};
  std::string texts[5];
  for (int k = 0; k < 5; ++k) {
    const Element& element = ELEMENTS[k];
    const std::optional<std::string> text = source(element.input);
    if (!text) return Refusal{element.input, Problem::Missing, "", "", element.field, std::nullopt, std::nullopt};
    const Result<double> v = read_number(element.input, *text, element.field);
    if (!v.ok()) return v.refusal();
    values[k] = v.value();
    texts[k] = *text;
  }
  for (int k = 0; k < 5; ++k) {
    const Element& element = ELEMENTS[k];
    if (!accepted(element.field, values[k])) {
      return Refusal{element.input, Problem::OutOfRange, texts[k], InputError(element.field, values[k]).what(),
                     element.field, values[k], std::nullopt};
    }
  }

  const std::optional<std::string> date = source(Input::Perihelion);
  const std::optional<std::string> tp = source(Input::Tp);
  if (date.has_value() == tp.has_value()) {
    // Named by the one that is too many, or by the date when there is none.
    return Refusal{date ? Input::Tp : Input::Perihelion, Problem::PerihelionChoice, "", "", std::nullopt,
                   std::nullopt, std::nullopt};
  }
  ParentOrbit orbit;
  if (date) {
    const Result<CalendarDate> d = read_date(Input::Perihelion, *date);
    if (!d.ok()) return d.refusal();
    orbit = ParentOrbit::with_perihelion_date(values[0], values[1], values[2], values[3], values[4], d.value());
  } else {
    const Result<double> jd = read_number(Input::Tp, *tp, Field::PerihelionJulianDate);
    if (!jd.ok()) return jd.refusal();
    if (!accepted(Field::PerihelionJulianDate, jd.value())) {
      return Refusal{Input::Tp,
                     Problem::OutOfRange,
                     *tp,
                     InputError(Field::PerihelionJulianDate, jd.value()).what(),
                     Field::PerihelionJulianDate,
                     jd.value(),
                     std::nullopt};
    }
    orbit = ParentOrbit::with_perihelion_julian_date(values[0], values[1], values[2], values[3], values[4],
                                                     jd.value());
  }
  if (const std::optional<std::string> epoch = source(Input::Epoch)) {
    const Result<double> jd = read_epoch(Input::Epoch, *epoch);
    if (!jd.ok()) return jd.refusal();
    orbit.epoch_jd = jd.value();
  }
  return orbit;
}

}  // namespace shower::input
