// Catalogues and scans: the library's readers, and its parallel scan run on
// C++ threads without the interpreter's lock, its records handed back as the
// columns of a table.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "shower/catalogue.hpp"
#include "shower/objects.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"

namespace py = pybind11;

namespace shower::python {

namespace {

const char* format_key(CatalogueFormat format) {
  switch (format) {
    case CatalogueFormat::JplComets: return "jpl";
    case CatalogueFormat::MpcComets: return "mpc";
    case CatalogueFormat::MpcOrbits: return "mpc-orbits";
    case CatalogueFormat::Csv: return "csv";
    case CatalogueFormat::Unknown: return "unknown";
  }
  return "unknown";
}

// The columns of the records of a scan, in the order of the command line's
// CSV: text where the CSV has text ("" where its field is empty), numbers as
// doubles (NaN where its field is empty). object: the position of the record's
// object in the input.
struct Columns {
  static constexpr int number_count = 15;
  static constexpr const char* number_names[number_count] = {
      "d", "alpha", "delta", "vg", "vh", "solar_longitude", "max_jd", "q", "e", "peri", "node",
      "incl", "min_dist", "dist", "dt"};

  std::vector<std::string> name, arc, method, max_date, status, max_utc;
  std::vector<std::int64_t> year, object;
  std::vector<double> numbers[number_count];
  std::vector<double> epoch;  // the columns after the status

  // With a site: what it sees of each maximum (the fields of the records
  // written with --site), NaN and "" for a record without a prediction. The
  // scan's threads compute it (ScanOptions::site) with the records, as for
  // the command line; here it is only collected.
  static constexpr int site_number_count = 7;
  static constexpr const char* site_number_names[site_number_count] = {
      "radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum", "moon_sep", "best_alt"};
  bool with_site = false;
  std::vector<double> site_numbers[site_number_count];
  std::vector<std::string> dark_start_utc, dark_end_utc, best_utc;

  void add_site(const ScanRecord& r) {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    std::array<double, site_number_count> v;
    v.fill(none);
    std::string start, end, best;
    if (r.visibility) {
      const Visibility& seen = *r.visibility;
      const SkyAt& at = seen.at_maximum;
      v = {at.radiant_altitude, at.radiant_azimuth, at.sun_altitude, at.moon_altitude,
           at.moon_illumination, at.moon_separation, seen.best_altitude.value_or(none)};
      if (seen.dark_start_jd) start = format_utc_of_tt(*seen.dark_start_jd);
      if (seen.dark_end_jd) end = format_utc_of_tt(*seen.dark_end_jd);
      if (seen.best_jd) best = format_utc_of_tt(*seen.best_jd);
    }
    for (int k = 0; k < site_number_count; ++k) site_numbers[k].push_back(v[k]);
    dark_start_utc.push_back(std::move(start));
    dark_end_utc.push_back(std::move(end));
    best_utc.push_back(std::move(best));
  }

  void add(const ScanRecord& r, std::int64_t position) {
    if (with_site) add_site(r);
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    name.push_back(r.name);
    year.push_back(r.year);
    object.push_back(position);
    arc.push_back(r.arc == Arc::PrePerihelion ? "pre" : "post");
    method.push_back(r.method ? std::string(1, method_letter(*r.method)) : std::string());
    status.push_back(status_text(r));
    std::array<double, number_count> v;
    v.fill(none);
    if (r.prediction) {
      const ShowerPrediction& p = *r.prediction;
      v = {p.d, p.right_ascension, p.declination, p.geocentric_speed, p.heliocentric_speed,
           p.solar_longitude, julian_date_from_centuries(p.time_of_maximum),
           p.orbit.perihelion_distance, p.orbit.eccentricity, p.orbit.argument_of_perihelion,
           p.orbit.ascending_node, p.orbit.inclination, none, none, none};
      max_date.push_back(format_max_date(p.date_of_maximum));
      max_utc.push_back(format_utc_of_tt(max_julian_date(p)));
    } else {
      max_date.emplace_back();
      max_utc.emplace_back();
    }
    if (r.approach) {
      v[12] = r.approach->min_distance;
      v[13] = r.approach->body_distance;
      v[14] = r.approach->days_since_nearest_point.value_or(none);
    }
    for (int k = 0; k < number_count; ++k) numbers[k].push_back(v[k]);
    epoch.push_back(r.epoch_jd.value_or(none));
  }
};

template <typename T>
py::array_t<T> to_array(const std::vector<T>& v) {
  py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

py::list to_list(const std::vector<std::string>& v) {
  py::list l(v.size());
  for (size_t k = 0; k < v.size(); ++k) l[k] = catalogue_text(v[k]);
  return l;
}

// The columns as a dictionary of NumPy arrays and lists of str, with the
// object's position as "_object".
py::dict to_dict(const Columns& c) {
  py::dict d;
  d["name"] = to_list(c.name);
  d["year"] = to_array(c.year);
  d["arc"] = to_list(c.arc);
  d["method"] = to_list(c.method);
  for (int k = 0; k < 7; ++k) d[Columns::number_names[k]] = to_array(c.numbers[k]);
  d["max_date"] = to_list(c.max_date);
  for (int k = 7; k < Columns::number_count; ++k) d[Columns::number_names[k]] = to_array(c.numbers[k]);
  d["status"] = to_list(c.status);
  d["epoch_jd"] = to_array(c.epoch);
  d["max_utc"] = to_list(c.max_utc);
  if (c.with_site) {
    for (int k = 0; k < 6; ++k) d[Columns::site_number_names[k]] = to_array(c.site_numbers[k]);
    d["dark_start_utc"] = to_list(c.dark_start_utc);
    d["dark_end_utc"] = to_list(c.dark_end_utc);
    d["best_utc"] = to_list(c.best_utc);
    d["best_alt"] = to_array(c.site_numbers[6]);
  }
  d["_object"] = to_array(c.object);
  return d;
}

// The most threads a scan takes, as the command line's --jobs accepts them.
constexpr int scan_jobs_limit = max_scan_jobs;

struct ProgressName {
  static constexpr auto name = py::detail::const_name("Callable[[int, int], object] | None");
};

// How often a scan looks for an interrupt (Ctrl-C) and reports progress.
constexpr auto CHECK_INTERVAL = std::chrono::milliseconds(200);

py::dict scan_columns(const std::vector<CatalogueEntry>& entries, int first_year, int last_year,
                      int jobs, bool all_methods, std::optional<double> max_d,
                      std::optional<double> max_dist, const AnyOf<ProgressName>& progress_any,
                      std::optional<Site> site, const std::string& darkness) {
  const py::object& progress = progress_any.value;
  ScanOptions options;
  options.first_year = first_year;
  options.last_year = last_year;
  options.jobs = jobs;
  options.all_methods = all_methods;
  options.max_d = max_d;
  options.max_dist = max_dist;

  options.site = site;
  options.visibility.darkness = darkness_argument(darkness);
  Columns columns;
  columns.with_site = site.has_value();
  std::int64_t position = 0;
  auto checked = std::chrono::steady_clock::now();
  const long total = static_cast<long>(entries.size());
  // emit comes from one thread at a time, in input order.
  const auto emit = [&](const std::vector<ScanRecord>& records) {
    for (const ScanRecord& r : records) columns.add(r, position);
    ++position;
    const auto now = std::chrono::steady_clock::now();
    if (now - checked < CHECK_INTERVAL && position != total) return;
    checked = now;
    const py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!progress.is_none()) progress(position, total);
  };
  // Ctrl-C during a long object: the scan asks between objects and while it
  // waits for its threads, and they stop between years. Python's signal
  // handlers run here under the interpreter's lock; the exception one of
  // them raises (KeyboardInterrupt) is kept aside until the scan has
  // stopped and then raised.
  std::optional<py::error_already_set> interrupted;
  auto polled = std::chrono::steady_clock::now();
  options.should_stop = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - polled < CHECK_INTERVAL) return false;
    polled = now;
    const py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() == 0) return false;
    interrupted.emplace();
    return true;
  };
  {
    const py::gil_scoped_release unlocked;
    scan(entries, options, emit);
  }
  if (interrupted) throw *interrupted;
  return to_dict(columns);
}

}  // namespace

void bind_scan(py::module_& m) {
  py::class_<CatalogueEntry>(m, "CatalogueEntry", "One object of a catalogue: name, orbit, line.")
      .def(py::init([](const AnyOf<TextName>& name, const ParentOrbit& orbit, std::int64_t line) {
             return CatalogueEntry{catalogue_bytes(name.value), orbit, line};
           }),
           py::arg("name"), py::arg("orbit"), py::arg("line") = 0)
      .def_property_readonly(
          "name", [](const CatalogueEntry& e) { return catalogue_text(e.name); },
          "the object's name as the catalogue writes it")
      .def_readonly("orbit", &CatalogueEntry::orbit, "the parent orbit")
      .def_readonly("line", &CatalogueEntry::line, "line number in its file, from 1 (0: none)")
      .def(py::pickle(
          [](const CatalogueEntry& e) { return py::make_tuple(catalogue_text(e.name), e.orbit, e.line); },
          [](const py::tuple& s) {
            if (s.size() != 3) throw py::value_error("shower.CatalogueEntry: state of 3 values expected");
            return CatalogueEntry{catalogue_bytes(s[0]), s[1].cast<ParentOrbit>(), s[2].cast<int>()};
          }));

  py::class_<CatalogueProblem>(m, "CatalogueProblem",
                               "A line not taken: unreadable, or read with elements outside the "
                               "accepted ranges.")
      .def_property_readonly(
          "file", [](const CatalogueProblem& p) { return catalogue_text(p.file); },
          "the file as it was named to the reader")
      .def_readonly("line", &CatalogueProblem::line, "line number in the file, from 1")
      .def_property_readonly(
          "reason", [](const CatalogueProblem& p) { return catalogue_text(p.reason); },
          "why the line was not taken")
      .def_readonly("unreadable", &CatalogueProblem::unreadable,
                    "True: the line could not be read; False: read, but outside the ranges");

  py::class_<Catalogue>(m, "Catalogue",
                        "The objects of a catalogue (a sequence of CatalogueEntry), the problems "
                        "of the lines not taken, and the format recognised.")
      .def_property_readonly("format", [](const Catalogue& c) { return format_key(c.format); },
                             "'jpl' (JPL's comet list), 'mpc' (the Minor Planet Center's one-line "
                             "comet elements), 'csv' or 'unknown'")
      .def_property_readonly("format_name",
                             [](const Catalogue& c) { return catalogue_format_name(c.format); },
                             "the format recognised, in words")
      .def_readonly("entries", &Catalogue::entries, "the objects taken, a list of CatalogueEntry")
      .def_readonly("problems", &Catalogue::problems,
                    "the lines not taken, a list of CatalogueProblem")
      .def("__len__", [](const Catalogue& c) { return c.entries.size(); })
      .def(
          "__getitem__",
          [](const Catalogue& c, py::ssize_t k) -> const CatalogueEntry& {
            const auto n = static_cast<py::ssize_t>(c.entries.size());
            if (k < 0) k += n;
            if (k < 0 || k >= n) throw py::index_error("catalogue index out of range");
            return c.entries[static_cast<size_t>(k)];
          },
          py::arg("index"), py::return_value_policy::reference_internal)
      .def(
          "__getitem__",
          [](const Catalogue& c, const AnyOf<TextName>& name) -> const CatalogueEntry& {
            const std::string query = catalogue_bytes(name.value);
            const std::vector<std::size_t> found = find_objects(c.entries, query);
            if (found.size() == 1) return c.entries[found.front()];
            ObjectFinder finder(query, max_candidates_listed);
            for (const CatalogueEntry& e : c.entries) finder.offer(e);
            const std::string message = object_search_message(finder);
            if (found.empty()) throw py::key_error(message);
            throw py::value_error(message);
          },
          py::arg("name"), py::return_value_policy::reference_internal)
      .def(
          "find",
          [](const Catalogue& c, const AnyOf<TextName>& name) {
            py::list out;
            for (const std::size_t k : find_objects(c.entries, catalogue_bytes(name.value))) {
              out.append(py::cast(c.entries[k]));
            }
            return out;
          },
          py::arg("name"),
          "The objects of a name, a list of CatalogueEntry (empty for none): those whose whole name, "
          "designation (109P, C/1995 O1, 2003 EH1), number (3200, (3200)) or name (Phaethon) it is, in any "
          "case and spacing; failing any, those whose name holds it.")
      .def(
          "__iter__",
          [](const Catalogue& c) { return py::make_iterator(c.entries.begin(), c.entries.end()); },
          py::keep_alive<0, 1>());

  m.def(
      "read_catalogue_file",
      [](const AnyOf<TextName>& path) {
        const std::string file = catalogue_bytes(path.value);
        const py::gil_scoped_release unlocked;
        return read_catalogue_file(file);
      },
      py::arg("path"), "The catalogue of a file named by its bytes (os.fsencode) or a str.");
  m.def(
      "read_catalogue_text",
      [](const py::bytes& text, const AnyOf<TextName>& file) {
        std::istringstream in(static_cast<std::string>(text));
        const std::string name = catalogue_bytes(file.value);
        const py::gil_scoped_release unlocked;
        return read_catalogue(in, name);
      },
      py::arg("text"), py::arg("file"), "The catalogue of the bytes of a file, named file.");

  m.def("scan_columns", &scan_columns, py::arg("entries"), py::arg("first_year"),
        py::arg("last_year"), py::arg("jobs"), py::arg("all_methods"), py::arg("max_d"),
        py::arg("max_dist"), py::arg("progress"), py::arg("site") = py::none(),
        py::arg("darkness") = "nautical",
        "The records of a scan as columns (see shower.scan).");
  m.attr("max_scan_jobs") = scan_jobs_limit;
  m.def("csv_header", static_cast<std::string (*)()>(&csv_header), "The header line of the command line's CSV.");
  m.def("format_max_date", &format_max_date, py::arg("date"),
        "A date as the records write it: YYYY-MM-DD.dd, the day rounded to hundredths.");
}

}  // namespace shower::python
