// Clones of an uncertain orbit for Python: the nominal prediction, the
// clones' summary (as the JSON the command line writes) and every clone's
// records (as predict --clones-out writes them); the package turns them into
// a DataFrame and dictionaries (shower/_clones.py).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "shower/catalogue.hpp"
#include "shower/clones.hpp"
#include "shower/scan.hpp"

namespace py = pybind11;

namespace shower::python {

namespace {

// The uncertainty of sigmas by element name (q, e, peri or w, node or om,
// incl or i, tp), or of a covariance whose rows follow order.
OrbitUncertainty uncertainty_of(const std::optional<std::map<std::string, double>>& sigma,
                                const std::optional<Matrix6>& covariance,
                                const std::optional<std::vector<std::string>>& order) {
  if (sigma && covariance) throw py::value_error("sigma and covariance are given together: give one of them");
  if (sigma) {
    std::array<double, element_count> s{};
    std::array<bool, element_count> seen{};
    for (const auto& [name, value] : *sigma) {
      const std::optional<Element> e = element_from_name(name);
      if (!e) throw py::value_error("sigma: unknown element '" + name + "': the elements are q, e, peri, node, incl, tp");
      const int k = static_cast<int>(*e);
      if (seen[k]) throw py::value_error(std::string("sigma: ") + element_name(*e) + " is given twice");
      seen[k] = true;
      s[k] = value;
    }
    return OrbitUncertainty::from_sigmas(s);
  }
  if (!covariance) throw py::value_error("the clones need the uncertainties of the orbit: sigma= or covariance=");
  std::array<Element, element_count> o = all_elements;
  if (order) {
    if (order->size() != element_count) throw py::value_error("order: the six elements, each once");
    for (int k = 0; k < element_count; ++k) {
      const std::optional<Element> e = element_from_name((*order)[k]);
      if (!e) throw py::value_error("order: unknown element '" + (*order)[k] + "'");
      o[k] = *e;
    }
  }
  return OrbitUncertainty::from_covariance(*covariance, o);
}

}  // namespace

void bind_clones(py::module_& m) {
  m.def(
      "clones",
      [](const ParentOrbit& orbit, int year, const std::optional<std::map<std::string, double>>& sigma,
         const std::optional<Matrix6>& covariance, const std::optional<std::vector<std::string>>& order, long n,
         std::uint64_t seed, int jobs, const std::string& name) {
        const OrbitUncertainty u = uncertainty_of(sigma, covariance, order);
        std::string records = "clone," + csv_header();
        std::vector<CloneResult> results;
        // Ctrl-C during a long run: Python's signal handlers run here, under
        // the interpreter's lock, every 200 ms; the exception one of them
        // raises (KeyboardInterrupt) is kept aside until the clones in flight
        // are done, then raised.
        std::optional<py::error_already_set> interrupted;
        auto polled = std::chrono::steady_clock::now();
        const auto should_stop = [&] {
          const auto now = std::chrono::steady_clock::now();
          if (now - polled < std::chrono::milliseconds(200)) return false;
          polled = now;
          const py::gil_scoped_acquire locked;
          if (PyErr_CheckSignals() == 0) return false;
          interrupted.emplace();
          return true;
        };
        try {
          const py::gil_scoped_release unlocked;
          ScanOptions every;
          every.all_methods = true;
          results = predict_clones(orbit, u, year, year, CloneOptions{n, seed, jobs, should_stop},
                                   [&](std::int64_t k, const Prediction& p) {
                                     for (const ScanRecord& r : scan_records(name, p, every)) {
                                       records += std::to_string(k) + ',' + format_record(r, RecordFormat::Csv);
                                     }
                                   });
        } catch (const ClonesStopped&) {
          if (interrupted) throw *interrupted;
          throw;
        }
        return py::make_tuple(results.front().nominal, clone_summary_json(results.front().summary), records);
      },
      py::arg("orbit"), py::arg("year"), py::arg("sigma"), py::arg("covariance"), py::arg("order"), py::arg("n"),
      py::arg("seed"), py::arg("jobs"), py::arg("name"),
      "(nominal prediction, the clones' summary as JSON, every clone's records as CSV with a clone column)");
  m.def(
      "entry_sigmas",
      [](const CatalogueEntry& e) -> std::optional<std::map<std::string, double>> {
        if (!e.uncertainty) return std::nullopt;
        std::map<std::string, double> s;
        for (const Element x : all_elements) s[element_name(x)] = e.uncertainty->sigma(x);
        return s;
      },
      py::arg("entry"), "the 1-sigma values of a catalogue entry's elements by name, or None");
  m.attr("default_clone_seed") = py::int_(default_clone_seed);
  m.attr("max_clones") = py::int_(max_clones);
}

}  // namespace shower::python
