// The sky of an observer's site and the times of UTC: shower::Site, the sky
// at a moment, what a site sees of a maximum and the night around it, and
// the conversions between TT and UTC. The values are the library's own
// doubles; the package turns the times into datetime objects and the night
// into a DataFrame.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "shower/shower.hpp"
#include "shower/sky.hpp"

namespace py = pybind11;

namespace shower::python {

Darkness darkness_argument(const std::string& name) {
  const std::optional<Darkness> darkness = darkness_from_name(name);
  if (!darkness) {
    throw py::value_error("darkness: 'nautical' (the Sun below -12 degrees) or 'astronomical' "
                          "(below -18 degrees), not '" + name + "'");
  }
  return *darkness;
}

py::tuple utc_fields(double jd_tt) {
  const UtcDateTime u = utc_from_tt(jd_tt);
  return py::make_tuple(u.year, u.month, u.day, u.hour, u.minute, u.second);
}

namespace {

const char* kind_key(NightKind kind) {
  switch (kind) {
    case NightKind::Dark: return "dark";
    case NightKind::MidnightSun: return "midnight-sun";
    case NightKind::PolarNight: return "polar-night";
  }
  return "dark";
}

template <typename F>
py::array_t<double> table_column(const std::vector<NightStep>& table, F value) {
  py::array_t<double> a(static_cast<py::ssize_t>(table.size()));
  double* out = a.mutable_data();
  for (const NightStep& step : table) *out++ = value(step);
  return a;
}

// The night's table as columns of NumPy arrays, in the order of the steps.
py::dict table_columns(const std::vector<NightStep>& table) {
  py::dict d;
  d["jd_tt"] = table_column(table, [](const NightStep& s) { return s.jd_tt; });
  d["radiant_alt"] = table_column(table, [](const NightStep& s) { return s.radiant_altitude; });
  d["radiant_az"] = table_column(table, [](const NightStep& s) { return s.radiant_azimuth; });
  d["sun_alt"] = table_column(table, [](const NightStep& s) { return s.sun_altitude; });
  d["moon_alt"] = table_column(table, [](const NightStep& s) { return s.moon_altitude; });
  d["moon_illum"] = table_column(table, [](const NightStep& s) { return s.moon_illumination; });
  return d;
}

py::tuple site_state(const Site& s) { return py::make_tuple(s.latitude, s.longitude, s.height); }

Visibility visibility_unlocked(const Site& site, double alpha, double delta, double jd_tt,
                               const std::string& darkness, bool night) {
  VisibilityOptions options;
  options.darkness = darkness_argument(darkness);
  options.night_table = night;
  const py::gil_scoped_release unlocked;
  return visibility(site, alpha, delta, jd_tt, options);
}

}  // namespace

void bind_sky(py::module_& m) {
  // SiteError: a ValueError naming the field of the site refused. The type
  // lives as long as the interpreter (see InputError).
  static auto& site_error = *new py::exception<SiteError>(m, "SiteError", PyExc_ValueError);
  site_error.doc() =
      "A site's value refused: a latitude beyond -90 to 90 degrees, a longitude beyond -360 to 360\n"
      "degrees, a height beyond -400 to 9000 m, or a value that is not a number.\n\n"
      "Attributes: field ('latitude', 'longitude' or 'height') and value (the value refused).";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const SiteError& e) {
      py::object error = py::object(site_error)(e.what());
      error.attr("field") = site_field_name(e.field());
      error.attr("value") = e.value();
      PyErr_SetObject(site_error.ptr(), error.ptr());
    }
  });

  py::class_<Site>(m, "Site", R"(An observer's site on the Earth (WGS84 ellipsoid).

Site(lat, lon, height=0)

lat: geodetic latitude, north positive [degrees, -90 to 90]; lon: longitude,
east positive [degrees, -360 to 360, kept as -180 < lon <= 180: 270 is -90,
-180 is 180]; height above the ellipsoid [m, -400 to 9000]. SiteError (a
ValueError) names the first field refused.)")
      .def(py::init(&make_site), py::arg("lat"), py::arg("lon"), py::arg("height") = 0.0)
      .def_readonly("lat", &Site::latitude, "geodetic latitude, north positive [degrees]")
      .def_readonly("lon", &Site::longitude, "longitude, east positive [degrees, -180 < lon <= 180]")
      .def_readonly("height", &Site::height, "height above the ellipsoid [m]")
      .def_readonly("latitude", &Site::latitude, "alias of lat")
      .def_readonly("longitude", &Site::longitude, "alias of lon")
      .def(
          "__eq__",
          [](const Site& a, const AnyOf<AnyName>& other) {
            return equal_if<Site>(
                other.value,
                [](const Site& x, const Site& y) {
                  return x.latitude == y.latitude && x.longitude == y.longitude && x.height == y.height;
                },
                a);
          },
          py::arg("other"))
      .def("__hash__", [](const Site& s) { return py::hash(site_state(s)); })
      .def(py::pickle(&site_state, [](const py::tuple& s) {
        check_state(s, 3, "Site");
        return make_site(state_value<double>(s, 0, "Site"), state_value<double>(s, 1, "Site"),
                         state_value<double>(s, 2, "Site"));
      }));

  py::class_<SkyAt>(m, "SkyAt",
                    "The sky of a site at a moment: observed (refracted) altitudes of the centres "
                    "[degrees], azimuths from north through east [degrees, 0 to 360).")
      .def_readonly("jd_tt", &SkyAt::jd_tt, "the moment [Julian date, TT]")
      .def_readonly("radiant_alt", &SkyAt::radiant_altitude, "the radiant's altitude [degrees]")
      .def_readonly("radiant_az", &SkyAt::radiant_azimuth, "the radiant's azimuth [degrees]")
      .def_readonly("sun_alt", &SkyAt::sun_altitude, "the Sun's altitude [degrees]")
      .def_readonly("moon_alt", &SkyAt::moon_altitude, "the Moon's altitude, topocentric [degrees]")
      .def_readonly("moon_az", &SkyAt::moon_azimuth, "the Moon's azimuth, topocentric [degrees]")
      .def_readonly("moon_illum", &SkyAt::moon_illumination,
                    "the illuminated fraction of the Moon's disc, 0 to 1")
      .def_readonly("moon_sep", &SkyAt::moon_separation,
                    "the angle between the Moon and the radiant [degrees]");

  py::class_<Visibility>(m, "Visibility", "What a site sees of a maximum, and the night around it.",
                         py::dynamic_attr())
      .def_readonly("site", &Visibility::site, "the site")
      .def_property_readonly(
          "darkness", [](const Visibility& v) { return darkness_name(v.darkness); },
          "'nautical' (the Sun below -12 degrees) or 'astronomical' (below -18 degrees)")
      .def_readonly("at_maximum", &Visibility::at_maximum, "the sky at the maximum (a SkyAt)")
      .def_readonly("factor_at_maximum", &Visibility::factor_at_maximum,
                    "sin h of the radiant's altitude at the maximum (0 below the horizon): the "
                    "factor that turns a zenithal hourly rate into the rate seen")
      .def_property_readonly(
          "kind", [](const Visibility& v) { return kind_key(v.kind); },
          "'dark' (a dark period), 'midnight-sun' (the Sun stays above the darkness's limit) or "
          "'polar-night' (it stays below all day)")
      .def_property_readonly(
          "kind_text", [](const Visibility& v) { return night_kind_text(v.kind, v.darkness); },
          "the kind of the night in words")
      .def_readonly("dark_start_jd", &Visibility::dark_start_jd,
                    "start of the dark period nearest the maximum [Julian date, TT], None without one")
      .def_readonly("dark_end_jd", &Visibility::dark_end_jd,
                    "end of that dark period [Julian date, TT], None without one")
      .def_readonly("best_jd", &Visibility::best_jd,
                    "when the radiant stands highest in the dark [Julian date, TT]")
      .def_readonly("best_alt", &Visibility::best_altitude,
                    "the radiant's altitude then [degrees]")
      .def_readonly("best_factor", &Visibility::best_factor, "sin h there (0 below the horizon)")
      .def_readonly("radiant_lowest", &Visibility::radiant_lowest,
                    "the radiant's lowest altitude in the dark [degrees]")
      .def_readonly("moon_lowest", &Visibility::moon_lowest,
                    "the Moon's lowest altitude in the dark [degrees]")
      .def_readonly("moon_highest", &Visibility::moon_highest,
                    "the Moon's highest altitude in the dark [degrees]")
      .def_readonly("moon_illumination", &Visibility::moon_illumination,
                    "the Moon's illuminated fraction in the middle of the dark period")
      .def_property_readonly(
          "table", [](const Visibility& v) { return table_columns(v.table); },
          "the night in steps of 10 minutes of UTC, as columns (jd_tt, radiant_alt, radiant_az, "
          "sun_alt, moon_alt, moon_illum); empty unless asked for");

  m.def(
      "sky_at",
      [](const Site& site, double alpha, double delta, double jd_tt) {
        const py::gil_scoped_release unlocked;
        return sky_at(site, alpha, delta, jd_tt);
      },
      py::arg("site"), py::arg("alpha"), py::arg("delta"), py::arg("jd_tt"),
      "The sky of the site at a moment [Julian date, TT] for a radiant of J2000 right ascension "
      "and declination [degrees].");
  m.def("visibility_of_radiant", &visibility_unlocked, py::arg("site"), py::arg("alpha"),
        py::arg("delta"), py::arg("jd_tt"), py::arg("darkness") = "nautical",
        py::arg("night") = true,
        "What the site sees of a maximum at jd_tt [Julian date, TT] of a radiant of J2000 right "
        "ascension and declination [degrees].");
  m.def(
      "visibility",
      [](const Site& site, const ShowerPrediction& p, const std::string& darkness, bool night) {
        return visibility_unlocked(site, p.right_ascension, p.declination, max_julian_date(p),
                                   darkness, night);
      },
      py::arg("site"), py::arg("prediction"), py::arg("darkness") = "nautical", py::arg("night") = true,
      "What the site sees of a method's prediction: its radiant at its time of maximum.");

  m.def("utc_fields", &utc_fields, py::arg("jd_tt"),
        "The UTC of a moment in TT [Julian date] as (year, month, day, hour, minute, second), "
        "the calendar of the library (Julian before 1582 October 15), the second with its fraction "
        "(60 and up within a leap second).");
  m.def(
      "tt_from_utc",
      [](int year, int month, int day, int hour, int minute, double second) {
        return tt_from_utc(UtcDateTime{year, month, day, hour, minute, second});
      },
      py::arg("year"), py::arg("month"), py::arg("day"), py::arg("hour"), py::arg("minute"),
      py::arg("second"), "The Julian date (TT) of a moment of UTC given by its fields.");
  m.def("format_utc", &format_utc_of_tt, py::arg("jd_tt"), py::arg("decimals") = 0,
        "A moment given in TT [Julian date] as the ISO 8601 text of its UTC, 2026-08-12T10:33:12Z.");
  m.def(
      "tt_minus_utc",
      [](double jd_tt) {
        const TimeOffset offset = tt_minus_utc(jd_tt);
        return py::make_tuple(offset.seconds, offset.source == TimeSource::LeapSeconds
                                                  ? "leap-seconds"
                                                  : "delta-t-model");
      },
      py::arg("jd_tt"),
      "TT - UTC at a moment in TT [s], and where it comes from: 'leap-seconds' (32.184 s + TAI - "
      "UTC, 1960 to the table's end) or 'delta-t-model' (Delta T of Espenak & Meeus 2006).");
  m.def("delta_t_model", &delta_t_model, py::arg("year"),
        "Delta T = TT - UT of the model of Espenak & Meeus (2006) for a decimal year [s].");
}

}  // namespace shower::python
