// The list of known showers and the matching against it: the built-in list or
// a file read, the matches of one prediction, and the match columns of a scan's
// records (matched from the records' own values, so that they are the command
// line's to the last bit).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "shower/showers.hpp"

namespace py = pybind11;

namespace shower::python {

namespace {

MatchOptions options(double max_dsh, double max_sep, double max_dlambda, double max_dvg, int count) {
  MatchOptions o;
  o.max_dsh = max_dsh;
  o.max_separation = max_sep;
  o.max_solar_longitude = max_dlambda;
  o.max_speed_fraction = max_dvg;
  o.count = count;
  return o;
}

double none() { return std::numeric_limits<double>::quiet_NaN(); }

// The match columns of records given by their values (NaN where a record has
// no prediction): iau_no (-1 without a match), iau_code, iau_name,
// iau_status ("" without one), match_dsh and match_sep (NaN where absent).
py::dict match_columns(const ShowerList& list, const py::array_t<double>& L, const py::array_t<double>& alpha,
                       const py::array_t<double>& delta, const py::array_t<double>& vg,
                       const py::array_t<double>& q, const py::array_t<double>& e,
                       const py::array_t<double>& peri, const py::array_t<double>& node,
                       const py::array_t<double>& incl, double max_dsh, double max_sep, double max_dlambda,
                       double max_dvg) {
  const py::ssize_t n = L.size();
  for (const auto* a : {&alpha, &delta, &vg, &q, &e, &peri, &node, &incl}) {
    if (a->size() != n) throw py::value_error("the columns differ in length");
  }
  const MatchOptions o = options(max_dsh, max_sep, max_dlambda, max_dvg, 1);
  std::vector<std::optional<ShowerMatch>> found(static_cast<size_t>(n));
  {
    const auto l = L.unchecked<1>(), a = alpha.unchecked<1>(), d = delta.unchecked<1>(), v = vg.unchecked<1>(),
               qq = q.unchecked<1>(), ee = e.unchecked<1>(), w = peri.unchecked<1>(), nd = node.unchecked<1>(),
               i = incl.unchecked<1>();
    const py::gil_scoped_release unlocked;
    for (py::ssize_t k = 0; k < n; ++k) {
      if (std::isnan(qq(k))) continue;  // no prediction
      ShowerPrediction p{};
      p.solar_longitude = l(k);
      p.right_ascension = a(k);
      p.declination = d(k);
      p.geocentric_speed = v(k);
      p.orbit = {qq(k), ee(k), w(k), nd(k), i(k)};
      std::vector<ShowerMatch> m = match_showers(p, list, o);
      if (!m.empty()) found[static_cast<size_t>(k)] = std::move(m.front());
    }
  }
  py::array_t<std::int64_t> no(n);
  py::array_t<double> dsh(n), sep(n);
  py::list code(n), name(n), status(n);
  auto nm = no.mutable_unchecked<1>();
  auto dm = dsh.mutable_unchecked<1>();
  auto sm = sep.mutable_unchecked<1>();
  for (py::ssize_t k = 0; k < n; ++k) {
    const std::optional<ShowerMatch>& m = found[static_cast<size_t>(k)];
    nm(k) = m ? m->iau_no : -1;
    code[static_cast<size_t>(k)] = m ? catalogue_text(m->code) : py::str("");
    name[static_cast<size_t>(k)] = m ? catalogue_text(m->name) : py::str("");
    status[static_cast<size_t>(k)] = m ? py::str(shower_status_name(m->shower_status)) : py::str("");
    dm(k) = m && m->dsh ? *m->dsh : none();
    sm(k) = m && m->separation ? *m->separation : none();
  }
  py::dict out;
  out["iau_no"] = no;
  out["iau_code"] = code;
  out["iau_name"] = name;
  out["iau_status"] = status;
  out["match_dsh"] = dsh;
  out["match_sep"] = sep;
  return out;
}

}  // namespace

void bind_showers(py::module_& m) {
  py::class_<ShowerListProblem>(m, "ShowerListProblem", "A line of a list of showers that was not taken.")
      .def_property_readonly("file", [](const ShowerListProblem& p) { return catalogue_text(p.file); },
                             "the file as given to the reader")
      .def_readonly("line", &ShowerListProblem::line, "the line number, from 1")
      .def_readonly("reason", &ShowerListProblem::reason, "why it was not taken");

  py::class_<ShowerList>(m, "ShowerList",
                         "The IAU Meteor Data Center's list of shower solutions (read only).")
      .def_property_readonly("source", [](const ShowerList& l) { return catalogue_text(l.source); },
                             "the file read, or 'built-in'")
      .def_readonly("problems", &ShowerList::problems, "the lines not taken")
      .def("__len__", [](const ShowerList& l) { return l.solutions.size(); });

  py::class_<ShowerMatch>(m, "ShowerMatch", "A solution of the list of showers that a prediction matches.")
      .def_readonly("iau_no", &ShowerMatch::iau_no, "the shower's IAU number")
      .def_property_readonly("iau_code", [](const ShowerMatch& x) { return catalogue_text(x.code); },
                             "the shower's IAU three-letter code")
      .def_property_readonly("iau_name", [](const ShowerMatch& x) { return catalogue_text(x.name); },
                             "the shower's name as the list gives it")
      .def_property_readonly("iau_status", [](const ShowerMatch& x) { return shower_status_name(x.shower_status); },
                             "the shower's status in words (established, working list, ...): the best of "
                             "its solutions'")
      .def_property_readonly("solution_status", [](const ShowerMatch& x) { return shower_status_name(x.status); },
                             "the matched solution's own status in words")
      .def_readonly("ad_no", &ShowerMatch::ad_no, "the solution's number among the shower's (AdNo)")
      .def_readonly("match_dsh", &ShowerMatch::dsh,
                    "D_SH between the fitted orbit and the solution's mean orbit; None for a match by the radiant")
      .def_readonly("match_sep", &ShowerMatch::separation,
                    "the distance of the radiants [degrees], the solution's moved by its drift; None where "
                    "a radiant is missing")
      .def_readonly("match_dlambda", &ShowerMatch::solar_longitude_difference,
                    "|difference of solar longitude| [degrees]; None where the solution gives none")
      .def_readonly("match_dvg", &ShowerMatch::speed_difference,
                    "|difference of Vg| [km/s]; None where the solution gives none");

  m.def("builtin_shower_list", &builtin_shower_list, py::return_value_policy::reference,
        "The list of showers built into the library.");
  m.def(
      "read_shower_list_file",
      [](const py::bytes& path) {
        try {
          return read_shower_list_file(std::string(path));
        } catch (const std::runtime_error& e) {
          throw py::value_error(e.what());
        }
      },
      py::arg("path"), "A list of showers read from a file (its path as bytes).");
  m.def(
      "match_showers",
      [](const ShowerPrediction& p, const ShowerList& list, double max_dsh, double max_sep, double max_dlambda,
         double max_dvg, int count) {
        return match_showers(p, list, options(max_dsh, max_sep, max_dlambda, max_dvg, count));
      },
      py::arg("prediction"), py::arg("showers"), py::arg("max_dsh"), py::arg("max_sep"), py::arg("max_dlambda"),
      py::arg("max_dvg"), py::arg("count"), "The solutions a prediction matches, the best first.");
  m.def("match_columns", &match_columns, py::arg("showers"), py::arg("solar_longitude"), py::arg("alpha"),
        py::arg("delta"), py::arg("vg"), py::arg("q"), py::arg("e"), py::arg("peri"), py::arg("node"),
        py::arg("incl"), py::arg("max_dsh"), py::arg("max_sep"), py::arg("max_dlambda"), py::arg("max_dvg"),
        "The match columns of a scan's records, from their values.");
}

}  // namespace shower::python
