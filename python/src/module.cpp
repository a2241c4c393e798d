// shower._core: the prediction of meteor showers for Python. The classes
// mirror the library's result types; the pure-Python package `shower` above
// this module adds their text forms, dictionaries, the catalogue scans as
// pandas tables, the charts and the Dask scans.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "bindings.hpp"
#include "shower/scan.hpp"
#include "shower/shower.hpp"

namespace py = pybind11;

namespace shower::python {

namespace {

// The Python names of the fields, as the arguments of ParentOrbit() and
// predict() call them; the perihelion time as a Julian date is tp, as in the
// command line's options and JSON.
const char* field_key(Field field) {
  switch (field) {
    case Field::PerihelionDistance: return "q";
    case Field::Eccentricity: return "e";
    case Field::ArgumentOfPerihelion: return "peri";
    case Field::AscendingNode: return "node";
    case Field::Inclination: return "incl";
    case Field::PerihelionYear: return "perihelion_year";
    case Field::PerihelionMonth: return "perihelion_month";
    case Field::PerihelionDay: return "perihelion_day";
    case Field::PerihelionJulianDate: return "tp";
    case Field::Year: return "year";
  }
  return "value";
}

// The whole microseconds of a datetime's time of day.
std::int64_t day_microseconds(const py::object& t) {
  return ((t.attr("hour").cast<std::int64_t>() * 60 + t.attr("minute").cast<std::int64_t>()) * 60 +
          t.attr("second").cast<std::int64_t>()) *
             1000000 +
         t.attr("microsecond").cast<std::int64_t>();
}

// The calendar date of a datetime.datetime or datetime.date. The time of day
// becomes the fraction of the day, counted in whole microseconds and divided
// once, so that the fraction is the double nearest to the time. A naive
// datetime is TT, as every time of the package (an aware one is taken by
// tt_of_aware_datetime).
CalendarDate date_of_datetime(py::handle value, const py::module_& datetime) {
  py::object t = py::reinterpret_borrow<py::object>(value);
  CalendarDate date;
  if (py::isinstance(t, datetime.attr("datetime"))) {
    const std::int64_t microseconds = day_microseconds(t);
    date.day = t.attr("day").cast<double>() + static_cast<double>(microseconds) / 86400e6;
  } else {
    date.day = t.attr("day").cast<double>();
  }
  date.year = t.attr("year").cast<int>();
  date.month = t.attr("month").cast<int>();
  return date;
}

// A datetime with a time zone (Python's "aware" datetime).
bool is_aware(const py::object& t, const py::module_& datetime) {
  return py::isinstance(t, datetime.attr("datetime")) && !t.attr("utcoffset")().is_none();
}

// The Julian date (TT) of an aware datetime: a time of UTC, or of a zone
// (turned to UTC by its offset first), turned to TT by TT - UTC (leap
// seconds from 1960 on, the Delta T model before and after the table).
// Python's dates are of the proleptic Gregorian calendar, the library's UTC
// of its own (Julian before 1582 October 15): the day goes over by its
// number, so that a datetime of shower.utc_datetime comes back to its TT.
double tt_of_aware_datetime(const py::object& t, const py::module_& datetime) {
  const py::object u = t.attr("astimezone")(datetime.attr("timezone").attr("utc"));
  // The day's noon as a Julian date: datetime's day 1 (0001-01-01) is
  // Julian day number 1721426.
  const double noon = u.attr("toordinal")().cast<double>() + 1721425.0;
  const CalendarDate day = date_from_centuries((noon - 2451545.0) / 36525.0);
  const std::int64_t us = u.attr("second").cast<std::int64_t>() * 1000000 +
                          u.attr("microsecond").cast<std::int64_t>();
  UtcDateTime utc{day.year, day.month, static_cast<int>(std::floor(day.day)),
                  u.attr("hour").cast<int>(), u.attr("minute").cast<int>(),
                  static_cast<double>(us) / 1e6};
  return tt_from_utc(utc);
}

// A whole number of a date (year, month) that Python may hold at any size:
// one outside its range is an InputError naming the field, as for the
// dialogue, not a failed conversion.
int wholeField(py::handle value, Field field) {
  const double v = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
  if (!accepted(field, v)) throw InputError(field, v);
  return static_cast<int>(v);
}

struct DatetimeName {
  static constexpr auto name = py::detail::const_name("datetime.datetime");
};

// A parent orbit from the five elements and the perihelion passage in any of
// the forms ParentOrbit() accepts.
struct PerihelionName {
  static constexpr auto name =
      py::detail::const_name("tuple[int, int, float] | CalendarDate | datetime.date | float");
};

ParentOrbit orbit_of(double q, double e, double peri, double node, double incl,
                     const AnyOf<PerihelionName>& perihelion_any) {
  const py::handle perihelion = perihelion_any.value;
  const py::module_ datetime = py::module_::import("datetime");
  if (py::isinstance<CalendarDate>(perihelion)) {
    return ParentOrbit::with_perihelion_date(q, e, peri, node, incl, perihelion.cast<CalendarDate>());
  }
  if (is_aware(py::reinterpret_borrow<py::object>(perihelion), datetime)) {
    return ParentOrbit::with_perihelion_julian_date(
        q, e, peri, node, incl,
        tt_of_aware_datetime(py::reinterpret_borrow<py::object>(perihelion), datetime));
  }
  if (py::isinstance(perihelion, datetime.attr("date"))) {
    return ParentOrbit::with_perihelion_date(q, e, peri, node, incl,
                                             date_of_datetime(perihelion, datetime));
  }
  if (py::isinstance<py::tuple>(perihelion) || py::isinstance<py::list>(perihelion)) {
    const py::sequence ymd = py::reinterpret_borrow<py::sequence>(perihelion);
    if (ymd.size() != 3) {
      throw py::value_error("perihelion as a sequence is (year, month, day), got " +
                            std::to_string(ymd.size()) + " items");
    }
    const CalendarDate date{wholeField(ymd[0], Field::PerihelionYear),
                            wholeField(ymd[1], Field::PerihelionMonth), ymd[2].cast<double>()};
    return ParentOrbit::with_perihelion_date(q, e, peri, node, incl, date);
  }
  // A Julian date: any real number but a truth value.
  if (!py::isinstance<py::bool_>(perihelion) && !py::isinstance<py::str>(perihelion) &&
      py::hasattr(perihelion, "__float__")) {
    return ParentOrbit::with_perihelion_julian_date(q, e, peri, node, incl,
                                                    py::float_(py::reinterpret_borrow<py::object>(perihelion)).cast<double>());
  }
  throw py::type_error(
      "perihelion must be a (year, month, day) tuple, a shower.CalendarDate, a datetime.datetime "
      "or datetime.date, or a Julian date");
}

// The epoch of the elements as a Julian date: within the calendar's range,
// as the command line's --epoch takes it.
std::optional<double> checked_epoch(std::optional<double> epoch_jd) {
  if (epoch_jd && !accepted(Field::PerihelionJulianDate, *epoch_jd)) {
    throw py::value_error("epoch_jd: the epoch " + py::repr(py::float_(*epoch_jd)).cast<std::string>() +
                          " is out of range: accepted is a Julian date " +
                          describe_range(Field::PerihelionJulianDate));
  }
  return epoch_jd;
}

ParentOrbit make_orbit(double q, double e, double peri, double node, double incl,
                       const AnyOf<PerihelionName>& perihelion, std::optional<double> epoch_jd) {
  ParentOrbit o = orbit_of(q, e, peri, node, incl, perihelion);
  o.epoch_jd = checked_epoch(epoch_jd);
  return o;
}

// The state: the five elements, the perihelion time [Julian centuries] and
// the epoch (None when unknown). A state of six values, without the epoch,
// is that of the package's versions before the epoch was carried: it is
// read as an orbit without one.
py::tuple orbit_state(const ParentOrbit& o) {
  return py::make_tuple(o.perihelion_distance, o.eccentricity, o.argument_of_perihelion,
                        o.ascending_node, o.inclination, o.perihelion_time, o.epoch_jd);
}

ParentOrbit orbit_from_state(const py::tuple& s) {
  if (s.size() != 6) check_state(s, 7, "ParentOrbit");
  const ParentOrbit o{state_value<double>(s, 0, "ParentOrbit"), state_value<double>(s, 1, "ParentOrbit"),
                      state_value<double>(s, 2, "ParentOrbit"), state_value<double>(s, 3, "ParentOrbit"),
                      state_value<double>(s, 4, "ParentOrbit"), state_value<double>(s, 5, "ParentOrbit"),
                      s.size() == 7 ? checked_epoch(state_value<std::optional<double>>(s, 6, "ParentOrbit"))
                                    : std::nullopt};
  validate(o);
  return o;
}

}  // namespace

void bind_orbit(py::module_& m) {
  // InputError: a ValueError that names the field (its argument name, and in
  // words), the value refused and the accepted range.
  // The type lives as long as the interpreter: it is never destroyed (a
  // static py::object would be released after the interpreter is gone).
  static auto& input_error = *new py::exception<InputError>(m, "InputError", PyExc_ValueError);
  input_error.doc() =
      "A value outside its accepted range, or not a number.\n\n"
      "Attributes: field (the argument's name: 'q', 'e', 'peri', 'node', 'incl',\n"
      "'perihelion_year', 'perihelion_month', 'perihelion_day', 'tp' (the perihelion\n"
      "as a Julian date) or 'year'),\n"
      "field_name (in words), value (the value refused) and range (the accepted range in words).";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const InputError& e) {
      py::object error = py::object(input_error)(e.what());
      error.attr("field") = field_key(e.field());
      error.attr("field_name") = field_name(e.field());
      error.attr("value") = e.value();
      error.attr("range") = describe_range(e.field());
      PyErr_SetObject(input_error.ptr(), error.ptr());
    }
  });

  py::class_<CalendarDate>(m, "CalendarDate",
                           "A calendar date: year, month (1 to 12) and day of the month with its "
                           "fraction (15.5 is noon of the 15th). Julian calendar up to 1582 October 4, "
                           "Gregorian from 1582 October 15; the year before year 1 is -1.")
      .def(py::init([](int year, int month, double day) { return CalendarDate{year, month, day}; }),
           py::arg("year"), py::arg("month"), py::arg("day"))
      .def_readonly("year", &CalendarDate::year, "year (-1 is the year before year 1)")
      .def_readonly("month", &CalendarDate::month, "month, 1 to 12")
      .def_readonly("day", &CalendarDate::day, "day of the month with its fraction")
      .def(
          "__eq__",
          [](const CalendarDate& a, const AnyOf<AnyName>& other) {
            return equal_if<CalendarDate>(
                other.value,
                [](const CalendarDate& x, const CalendarDate& y) {
                  return x.year == y.year && x.month == y.month && x.day == y.day;
                },
                a);
          },
          py::arg("other"))
      .def("__hash__",
           [](const CalendarDate& d) { return py::hash(py::make_tuple(d.year, d.month, d.day)); })
      .def(py::pickle([](const CalendarDate& d) { return py::make_tuple(d.year, d.month, d.day); },
                      [](const py::tuple& s) {
                        check_state(s, 3, "CalendarDate");
                        return CalendarDate{state_value<int>(s, 0, "CalendarDate"),
                                            state_value<int>(s, 1, "CalendarDate"),
                                            state_value<double>(s, 2, "CalendarDate")};
                      }));

  py::class_<ParentOrbit>(m, "ParentOrbit", R"(The osculating orbit of the parent body.

ParentOrbit(q, e, peri, node, incl, perihelion, epoch_jd=None)

q: perihelion distance [AU]; e: eccentricity; peri: argument of perihelion,
node: longitude of the ascending node, incl: inclination [degrees, ecliptic
and equinox J2000.0]. perihelion, the time of perihelion passage (TT), is one of
- a (year, month, day) tuple, the day with its fraction: (1992, 12, 11.99978);
- a shower.CalendarDate;
- a datetime.datetime or datetime.date: a naive one is TT, its time of day
  taken as the fraction of the day; an aware one (datetime.timezone.utc, or
  any zone, turned to UTC by its offset) is a time of UTC, turned to TT by
  TT - UTC (69.184 s in 2017-2026; the Delta T model before 1960 and after
  the leap-second table);
- a float: the Julian date.
epoch_jd, the epoch of the osculating elements as a Julian date (TT), or None
when unknown: written in the outputs, and far_from_epoch() tells whether a
year lies far from it.
Each value is checked against the range the dialogue accepts; InputError names
the first one refused.)")
      .def(py::init(&make_orbit), py::arg("q"), py::arg("e"), py::arg("peri"), py::arg("node"),
           py::arg("incl"), py::arg("perihelion"), py::kw_only(), py::arg("epoch_jd") = py::none())
      .def_readonly("q", &ParentOrbit::perihelion_distance, "perihelion distance [AU]")
      .def_readonly("e", &ParentOrbit::eccentricity, "eccentricity")
      .def_readonly("peri", &ParentOrbit::argument_of_perihelion, "argument of perihelion [degrees]")
      .def_readonly("node", &ParentOrbit::ascending_node, "longitude of the ascending node [degrees]")
      .def_readonly("incl", &ParentOrbit::inclination, "inclination [degrees]")
      .def_readonly("perihelion_time", &ParentOrbit::perihelion_time,
                    "time of perihelion passage [Julian centuries from J2000.0]")
      .def_property_readonly(
          "tp", [](const ParentOrbit& o) { return julian_date_from_centuries(o.perihelion_time); },
          "time of perihelion passage as a Julian date (TT)")
      .def_property_readonly(
          "perihelion_jd",
          [](const ParentOrbit& o) { return julian_date_from_centuries(o.perihelion_time); },
          "alias of tp")
      .def_property_readonly(
          "perihelion_date",
          [](const ParentOrbit& o) { return date_from_centuries(o.perihelion_time); },
          "time of perihelion passage as a calendar date (TT)")
      .def_readonly("epoch_jd", &ParentOrbit::epoch_jd,
                    "the epoch of the osculating elements as a Julian date (TT); None when unknown")
      .def(
          "__eq__",
          [](const ParentOrbit& a, const AnyOf<AnyName>& other) {
            return equal_if<ParentOrbit>(
                other.value,
                [](const ParentOrbit& x, const ParentOrbit& y) {
                  return x.perihelion_distance == y.perihelion_distance &&
                         x.eccentricity == y.eccentricity &&
                         x.argument_of_perihelion == y.argument_of_perihelion &&
                         x.ascending_node == y.ascending_node && x.inclination == y.inclination &&
                         x.perihelion_time == y.perihelion_time && x.epoch_jd == y.epoch_jd;
                },
                a);
          },
          py::arg("other"))
      .def("__hash__", [](const ParentOrbit& o) { return py::hash(orbit_state(o)); })
      .def(py::pickle(&orbit_state, &orbit_from_state));

  m.def("far_from_epoch", &far_from_epoch, py::arg("orbit"), py::arg("year"),
        "True when the year of investigation lies far from the epoch of the orbit's elements: more than 50 "
        "years and more than one orbital period from it (never for an unbound orbit, nor without an "
        "epoch). The perturbations since the epoch are not taken into account.");
  m.def(
      "jd_tt_of_datetime",
      [](const AnyOf<DatetimeName>& value) {
        const py::module_ datetime = py::module_::import("datetime");
        const py::object& t = value.value;
        if (!py::isinstance(t, datetime.attr("datetime"))) {
          throw py::type_error("a datetime.datetime, not " + std::string(Py_TYPE(t.ptr())->tp_name));
        }
        if (is_aware(t, datetime)) return tt_of_aware_datetime(t, datetime);
        return julian_date_from_centuries(centuries_from_date(date_of_datetime(t, datetime)));
      },
      py::arg("moment"),
      "The Julian date (TT) of a datetime: an aware one is UTC (or a zone's time), a naive one TT.");
  m.def("format_perihelion_date", &format_perihelion_date,
      py::arg("date"), "A perihelion date as the command line's JSON writes it: YYYY-MM-DD.ddddd.");
  m.def("julian_date_from_centuries", &julian_date_from_centuries, py::arg("centuries"),
        "Julian date of a time in Julian centuries from J2000.0.");
  m.def("date_from_centuries", &date_from_centuries, py::arg("centuries"),
        "Calendar date of a time in Julian centuries from J2000.0.");
  m.def("centuries_from_date", &centuries_from_date, py::arg("date"),
        "Julian centuries from J2000.0 of a calendar date.");
}

}  // namespace shower::python

PYBIND11_MODULE(_core, m) {
  m.doc() = "The computation of shower predictions (C++); use the package shower.";
  m.attr("version") = shower::version;
  shower::python::bind_orbit(m);
  // The catalogue's classes before predict(), which takes an entry.
  shower::python::bind_scan(m);
  shower::python::bind_prediction(m);
  shower::python::bind_showers(m);
  shower::python::bind_sky(m);
  shower::python::bind_clones(m);
}
