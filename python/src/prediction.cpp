// predict() and the classes of its result. Every value is the library's own
// double; nothing is recomputed or rounded here.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "bindings.hpp"
#include "shower/catalogue.hpp"
#include "shower/shower.hpp"

namespace py = pybind11;

namespace shower::python {

namespace {

Arc arc_of_name(const std::string& name) {
  if (name == "pre") return Arc::PrePerihelion;
  if (name == "post") return Arc::PostPerihelion;
  throw py::key_error("arc is 'pre' or 'post', not '" + name + "'");
}

Method method_of_letter(const std::string& letter) {
  const auto method = letter.size() == 1 ? method_from_letter(letter[0]) : std::nullopt;
  if (!method) throw py::key_error("method is one of Q, B, W, A, H, P, not '" + letter + "'");
  return *method;
}

std::string letter(Method m) { return std::string(1, method_letter(m)); }

struct PredictionName {
  static constexpr auto name = py::detail::const_name("Prediction");
};

struct YearName {
  static constexpr auto name = py::detail::const_name("int");
};

// The prediction for a year of any Python form: a whole number (an int, or
// a float without a fraction) of any size, one outside the range an
// InputError; a truth value or text is no year.
Prediction predict_year(const ParentOrbit& orbit, const py::object& year) {
  if (py::isinstance<py::str>(year) || py::isinstance<py::bool_>(year) ||
      !py::hasattr(year, "__float__")) {
    throw py::type_error("year: a whole number, e.g. 2026");
  }
  const double y = py::float_(year).cast<double>();
  if (!accepted(Field::Year, y)) throw InputError(Field::Year, y);
  // One workspace per thread that calls, kept between calls.
  thread_local Workspace workspace;
  py::gil_scoped_release unlocked;
  return predict(orbit, static_cast<int>(y), workspace);
}

}  // namespace

void bind_prediction(py::module_& m) {
  m.attr("METHODS") = py::make_tuple("Q", "B", "W", "A", "H", "P");
  m.def("method_name", [](const std::string& l) { return method_name(method_of_letter(l)); },
        py::arg("method"), "What the method (a letter) changes, in words.");

  py::class_<FittedOrbit>(m, "FittedOrbit",
                          "A fitted (mean) orbit of the stream, ecliptic and equinox J2000.0.")
      .def_readonly("q", &FittedOrbit::perihelion_distance, "perihelion distance [AU]")
      .def_readonly("e", &FittedOrbit::eccentricity, "eccentricity")
      .def_readonly("peri", &FittedOrbit::argument_of_perihelion, "argument of perihelion [degrees]")
      .def_readonly("node", &FittedOrbit::ascending_node, "longitude of the ascending node [degrees]")
      .def_readonly("incl", &FittedOrbit::inclination, "inclination [degrees]");

  // The names of the command line's JSON and CSV (alpha, delta, vg, vh,
  // max_jd, max_date), with the long names of the first versions as aliases.
  py::class_<ShowerPrediction>(m, "ShowerPrediction", "What one method predicts for one arc.")
      .def_readonly("d", &ShowerPrediction::d,
                    "D-discriminant between the parent's and the fitted orbit: below about 0.1 a "
                    "good prediction, above about 0.5 an unreal one")
      .def_readonly("alpha", &ShowerPrediction::right_ascension,
                    "right ascension of the radiant, equinox 2000.0 [degrees]")
      .def_readonly("delta", &ShowerPrediction::declination,
                    "declination of the radiant, equinox 2000.0 [degrees]")
      .def_readonly("vg", &ShowerPrediction::geocentric_speed, "geocentric speed Vg [km/s]")
      .def_readonly("vh", &ShowerPrediction::heliocentric_speed, "heliocentric speed Vh [km/s]")
      .def_readonly("solar_longitude", &ShowerPrediction::solar_longitude,
                    "solar longitude L at the predicted maximum [degrees, 0 to 360]")
      .def_property_readonly(
          "max_jd",
          [](const ShowerPrediction& p) { return julian_date_from_centuries(p.time_of_maximum); },
          "time of the maximum as a Julian date (TT)")
      .def_readonly("max_date", &ShowerPrediction::date_of_maximum,
                    "calendar date of the maximum (TT)")
      .def_readonly("time_of_maximum", &ShowerPrediction::time_of_maximum,
                    "time of the maximum [Julian centuries from J2000.0]")
      .def_readonly("orbit", &ShowerPrediction::orbit, "the fitted orbit")
      .def_readonly("right_ascension", &ShowerPrediction::right_ascension, "alias of alpha")
      .def_readonly("declination", &ShowerPrediction::declination, "alias of delta")
      .def_readonly("geocentric_speed", &ShowerPrediction::geocentric_speed, "alias of vg")
      .def_readonly("heliocentric_speed", &ShowerPrediction::heliocentric_speed, "alias of vh")
      .def_property_readonly(
          "julian_date_of_maximum",
          [](const ShowerPrediction& p) { return julian_date_from_centuries(p.time_of_maximum); },
          "alias of max_jd")
      .def_readonly("date_of_maximum", &ShowerPrediction::date_of_maximum, "alias of max_date");

  py::class_<ConsistencyStop>(m, "ConsistencyStop",
                              "A consistency test that failed inside a computing routine: the method "
                              "made no prediction for either arc.")
      .def_readonly("message", &ConsistencyStop::message, "the message as the console shows it")
      .def_readonly("value", &ConsistencyStop::value,
                    "the offending value, for the tests that report one, else None");

  py::class_<MethodOutcome>(m, "MethodOutcome",
                            "The outcome of one method for one arc: prediction is None when the "
                            "method does not apply, or was stopped (then stop holds the message).")
      .def_readonly("prediction", &MethodOutcome::prediction,
                    "the method's ShowerPrediction, None when it made none")
      .def_readonly("stop", &MethodOutcome::stop,
                    "the ConsistencyStop that stopped the method, else None")
      .def_property_readonly("applicable", &MethodOutcome::applicable,
                             "True when the method made a prediction")
      .def_property_readonly(
          "status",
          [](const MethodOutcome& o) { return o.stop ? "stopped" : o.prediction ? "ok" : "not-applicable"; },
          "'ok', 'not-applicable' or 'stopped', as the command line's JSON writes it");

  py::class_<BestMethod>(m, "BestMethod",
                         "The best method of an arc: the smallest D, the earlier method winning a tie.")
      .def_property_readonly(
          "method", [](const BestMethod& b) { return letter(b.method); }, "the method's letter")
      .def_property_readonly(
          "name", [](const BestMethod& b) { return method_name(b.method); },
          "what the method changes, in words")
      .def_readonly("d", &BestMethod::d, "the method's D-discriminant");

  py::class_<ArcApproach>(m, "ArcApproach",
                          "The nearest approach of an arc of the parent's orbit to the Earth's orbit "
                          "during the year.")
      .def_property_readonly(
          "t_jd", [](const ArcApproach& a) { return julian_date_from_centuries(a.time); },
          "T*, when the Earth passes the point of its orbit nearest to the arc, as a Julian date (TT)")
      .def_property_readonly(
          "date", [](const ArcApproach& a) { return date_from_centuries(a.time); },
          "T* as a calendar date (TT)")
      .def_readonly("min_dist", &ArcApproach::min_distance,
                    "smallest distance between the arc and the Earth's orbit [AU]")
      .def_readonly("dist", &ArcApproach::body_distance,
                    "distance between the Earth and the parent body at T* [AU]")
      .def_readonly("dt", &ArcApproach::days_since_nearest_point,
                    "time since the parent body passed the arc's nearest point, at T* [days]; None "
                    "when that point lies at or beyond the asymptote of a hyperbola")
      .def_readonly("true_anomaly", &ArcApproach::true_anomaly,
                    "true anomaly of the arc's nearest point [degrees]")
      .def_readonly("time", &ArcApproach::time, "T* [Julian centuries from J2000.0]")
      .def_property_readonly(
          "julian_date", [](const ArcApproach& a) { return julian_date_from_centuries(a.time); },
          "alias of t_jd")
      .def_readonly("min_distance", &ArcApproach::min_distance, "alias of min_dist")
      .def_readonly("body_distance", &ArcApproach::body_distance, "alias of dist")
      .def_readonly("days_since_nearest_point", &ArcApproach::days_since_nearest_point,
                    "alias of dt");

  py::class_<ArcPrediction>(m, "ArcPrediction",
                            "Everything predicted for one arc; arc['Q'] is the outcome of method Q.")
      .def_property_readonly(
          "methods",
          [](py::object self) {
            const auto& arc = self.cast<const ArcPrediction&>();
            py::dict methods;
            for (const Method method : all_methods) {
              methods[py::str(letter(method))] =
                  py::cast(&arc[method], py::return_value_policy::reference_internal, self);
            }
            return methods;
          },
          "the outcome of every method, by letter, in the order of computation")
      .def(
          "__getitem__",
          [](const ArcPrediction& arc, const std::string& l) -> const MethodOutcome& {
            return arc[method_of_letter(l)];
          },
          py::arg("method"), py::return_value_policy::reference_internal,
          "the outcome of a method, by its letter")
      .def_readonly("best", &ArcPrediction::best, "the best method, None when no method applies")
      .def_readonly("approach", &ArcPrediction::approach,
                    "the arc's approach, None when it has none of its own (its nearest point moved "
                    "through the perihelion into the other arc)");

  // dynamic_attr: predict() names the prediction of a catalogue's entry.
  py::class_<Prediction>(m, "Prediction",
                         "The prediction for a parent orbit and a year of investigation.",
                         py::dynamic_attr())
      .def_readonly("orbit", &Prediction::orbit, "the parent orbit")
      .def_readonly("year", &Prediction::year, "the year of investigation")
      .def_readonly("pre_perihelion", &Prediction::pre_perihelion,
                    "the pre-perihelion arc (true anomaly 180 to 360 degrees)")
      .def_readonly("post_perihelion", &Prediction::post_perihelion,
                    "the post-perihelion arc (true anomaly 0 to 180 degrees)")
      .def(
          "arc",
          [](const Prediction& p, const std::string& name) -> const ArcPrediction& {
            return p.arc(arc_of_name(name));
          },
          py::arg("name"), py::return_value_policy::reference_internal,
          "the arc 'pre' or 'post'")
      .def_property_readonly(
          "far_from_epoch", [](const Prediction& p) { return far_from_epoch(p.orbit, p.year); },
          "True when the year lies far from the epoch of the orbit's elements (shower.far_from_epoch): "
          "the perturbations since then are not taken into account")
      .def_property_readonly("no_method_applies", &Prediction::no_method_applies,
                             "True when no method applies to either arc")
      .def_property_readonly(
          "first_stop",
          [](const Prediction& p) -> std::optional<ConsistencyStop> {
            if (const ConsistencyStop* stop = p.first_stop()) return *stop;
            return std::nullopt;
          },
          "the first consistency stop in the order of computation, or None");

  m.def(
      "predict",
      [](const ParentOrbit& orbit, const AnyOf<YearName>& year) {
        py::object prediction = py::cast(predict_year(orbit, year.value));
        prediction.attr("name") = py::none();
        return AnyOf<PredictionName>{prediction};
      },
      py::arg("orbit"), py::arg("year"),
      "The prediction for the parent orbit and the year of investigation (InputError for a year "
      "outside -9999 to 9999, TypeError for one that is not a number).");
  m.def(
      "predict",
      [](const CatalogueEntry& entry, const AnyOf<YearName>& year) {
        py::object prediction = py::cast(predict_year(entry.orbit, year.value));
        prediction.attr("name") = catalogue_text(entry.name);
        return AnyOf<PredictionName>{prediction};
      },
      py::arg("orbit"), py::arg("year"),
      "The prediction for the orbit of a catalogue's entry, named .name as the entry.");
}

}  // namespace shower::python
