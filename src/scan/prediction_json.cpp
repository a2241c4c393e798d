// The prediction of one orbit for consecutive years as one JSON object.
#include <cmath>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "clones/clones_json.hpp"
#include "scan/dates.hpp"
#include "scan/writer.hpp"
#include "shower/epoch.hpp"
#include "shower/json.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"

namespace shower {

namespace {

void orbitObject(JsonWriter& w, const ParentOrbit& o) {
  const CalendarDate date = date_from_centuries(o.perihelion_time);
  w.begin_object();
  w.key("q").value(o.perihelion_distance);
  w.key("e").value(o.eccentricity);
  w.key("peri").value(o.argument_of_perihelion);
  w.key("node").value(o.ascending_node);
  w.key("incl").value(o.inclination);
  w.key("tp").value(julian_date_from_centuries(o.perihelion_time));
  w.key("perihelion_date").value(format_perihelion_date(date));
  // The epoch of the elements, where their source gives one: its Julian
  // date and its date as the perihelion passage's is written; null without.
  w.key("epoch_jd").value(o.epoch_jd);
  w.key("epoch_date");
  if (o.epoch_jd && accepted(Field::PerihelionJulianDate, *o.epoch_jd)) {
    w.value(format_perihelion_date(date_from_centuries(centuries_from_julian_date(*o.epoch_jd))));
  } else {
    w.null();
  }
  w.end_object();
}

void methodObject(JsonWriter& w, Method m, const MethodOutcome& o, const MethodCloneSummary* clones) {
  w.begin_object();
  w.key("method").value(std::string(1, method_letter(m)));
  w.key("name").value(method_name(m));
  w.key("status").value(o.stop ? "stopped" : o.prediction ? "ok" : "not-applicable");
  if (o.stop) {
    w.key("message").value(o.stop->message);
  } else {
    w.key("message").null();
  }
  const ShowerPrediction* p = o.prediction ? &*o.prediction : nullptr;
  const auto number = [&](const char* name, double ShowerPrediction::*field) {
    w.key(name);
    if (p) {
      w.value(p->*field);
    } else {
      w.null();
    }
  };
  number("d", &ShowerPrediction::d);
  number("alpha", &ShowerPrediction::right_ascension);
  number("delta", &ShowerPrediction::declination);
  number("vg", &ShowerPrediction::geocentric_speed);
  number("vh", &ShowerPrediction::heliocentric_speed);
  number("solar_longitude", &ShowerPrediction::solar_longitude);
  w.key("max_jd");
  if (p) {
    w.value(julian_date_from_centuries(p->time_of_maximum));
    w.key("max_date").value(format_max_date(p->date_of_maximum));
    // A time that is not a number has no UTC either.
    const double jd = max_julian_date(*p);
    w.key("max_utc");
    if (std::isfinite(jd)) {
      w.value(format_utc_of_tt(jd));
    } else {
      w.null();
    }
  } else {
    w.null();
    w.key("max_date").null();
    w.key("max_utc").null();
  }
  const auto element = [&](const char* name, double FittedOrbit::*field) {
    w.key(name);
    if (p) {
      w.value(p->orbit.*field);
    } else {
      w.null();
    }
  };
  element("q", &FittedOrbit::perihelion_distance);
  element("e", &FittedOrbit::eccentricity);
  element("peri", &FittedOrbit::argument_of_perihelion);
  element("node", &FittedOrbit::ascending_node);
  element("incl", &FittedOrbit::inclination);
  if (clones) clone_method_json(w.key("clones"), *clones);
  w.end_object();
}

void matchArray(JsonWriter& w, const ArcPrediction& a, const ShowerList& showers, const MatchOptions& options) {
  w.key("match").begin_array();
  if (a.best) {
    for (const ShowerMatch& m : match_showers(*a[a.best->method].prediction, showers, options)) {
      w.begin_object();
      w.key("iau_no").value(m.iau_no);
      w.key("iau_code").value(m.code);
      w.key("iau_name").value(m.name);
      w.key("iau_status").value(shower_status_name(m.shower_status));
      w.key("solution_status").value(shower_status_name(m.status));
      w.key("ad_no").value(m.ad_no);
      w.key("match_dsh").value(m.dsh);
      w.key("match_sep").value(m.separation);
      w.key("match_dlambda").value(m.solar_longitude_difference);
      w.key("match_dvg").value(m.speed_difference);
      // The solution's own (observed) radiant, solar longitude and speed.
      const ShowerSolution& sol = showers.solutions[static_cast<size_t>(m.solution)];
      w.key("obs_alpha").value(sol.alpha);
      w.key("obs_delta").value(sol.delta);
      w.key("obs_solar_longitude").value(sol.solar_longitude);
      w.key("obs_vg").value(sol.vg);
      w.end_object();
    }
  }
  w.end_array();
}

void utcOrNull(JsonWriter& w, const char* key, const std::optional<double>& jd_tt) {
  w.key(key);
  if (jd_tt) {
    w.value(format_utc_of_tt(*jd_tt));
  } else {
    w.null();
  }
}

const char* nightKindName(NightKind kind) {
  switch (kind) {
    case NightKind::Dark: return "dark";
    case NightKind::MidnightSun: return "midnight-sun";
    case NightKind::PolarNight: return "polar-night";
  }
  return "dark";
}

// What the site sees of the arc's best method's maximum, the night's table
// only when asked for (it costs about as much again as the rest).
void visibilityObject(JsonWriter& w, const ArcPrediction& a, const JsonSite& site) {
  w.key("visibility");
  const ShowerPrediction* p = a.best ? &*a[a.best->method].prediction : nullptr;
  // A radiant or a time that is not a number (a fitted hyperbola's, say)
  // has no place in the sky.
  if (!p || !std::isfinite(p->right_ascension) || !std::isfinite(p->declination) ||
      !std::isfinite(max_julian_date(*p))) {
    w.null();
    return;
  }
  const Visibility v = visibility(site.site, *p, site.options);
  const SkyAt& s = v.at_maximum;
  w.begin_object();
  w.key("method").value(std::string(1, method_letter(a.best->method)));
  w.key("radiant_alt").value(s.radiant_altitude);
  w.key("radiant_az").value(s.radiant_azimuth);
  w.key("sun_alt").value(s.sun_altitude);
  w.key("moon_alt").value(s.moon_altitude);
  w.key("moon_illum").value(s.moon_illumination);
  w.key("moon_sep").value(s.moon_separation);
  w.key("factor").value(v.factor_at_maximum);
  w.key("night_kind").value(nightKindName(v.kind));
  utcOrNull(w, "dark_start_utc", v.dark_start_jd);
  utcOrNull(w, "dark_end_utc", v.dark_end_jd);
  // Why there is no dark period (midnight sun, polar night), in words.
  w.key("dark_reason");
  if (v.kind == NightKind::Dark) {
    w.null();
  } else {
    w.value(night_kind_text(v.kind, site.options.darkness));
  }
  utcOrNull(w, "best_utc", v.best_jd);
  w.key("best_alt").value(v.best_altitude);
  w.key("best_factor");
  if (v.best_jd) {
    w.value(v.best_factor);
  } else {
    w.null();
  }
  // Over the dark period (the 24 hours of a polar night): the radiant's
  // lowest altitude, the Moon's lowest and highest, its illumination at the
  // middle; null without darkness.
  w.key("radiant_lowest").value(v.radiant_lowest);
  w.key("moon_lowest").value(v.moon_lowest);
  w.key("moon_highest").value(v.moon_highest);
  w.key("dark_moon_illum").value(v.moon_illumination);
  if (site.options.night_table) {
    w.key("night").begin_array();
    for (const NightStep& n : v.table) {
      w.begin_object();
      w.key("utc").value(format_utc_of_tt(n.jd_tt));
      w.key("radiant_alt").value(n.radiant_altitude);
      w.key("radiant_az").value(n.radiant_azimuth);
      w.key("sun_alt").value(n.sun_altitude);
      w.key("moon_alt").value(n.moon_altitude);
      w.key("moon_illum").value(n.moon_illumination);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

void arcObject(JsonWriter& w, const ArcPrediction& a, const ArcCloneSummary* clones, const ShowerList* showers,
               const MatchOptions& options, const JsonSite* site) {
  w.begin_object();
  w.key("best");
  if (a.best) {
    w.begin_object();
    w.key("method").value(std::string(1, method_letter(a.best->method)));
    w.key("name").value(method_name(a.best->method));
    w.key("d").value(a.best->d);
    w.end_object();
  } else {
    w.null();
  }
  w.key("approach");
  if (a.approach) {
    const ArcApproach& x = *a.approach;
    w.begin_object();
    w.key("t_jd").value(julian_date_from_centuries(x.time));
    w.key("date").value(format_max_date(date_from_centuries(x.time)));
    w.key("min_dist").value(x.min_distance);
    w.key("dist").value(x.body_distance);
    w.key("dt").value(x.days_since_nearest_point);
    w.key("true_anomaly").value(x.true_anomaly);
    w.end_object();
  } else {
    w.null();
  }
  if (clones) clone_arc_json(w.key("clones"), *clones);
  w.key("methods").begin_array();
  for (const Method m : all_methods) methodObject(w, m, a[m], clones ? &(*clones)[m] : nullptr);
  w.end_array();
  if (showers != nullptr) matchArray(w, a, *showers, options);
  if (site != nullptr) visibilityObject(w, a, *site);
  w.end_object();
}

}  // namespace

namespace {

std::string predictionJson(const std::vector<Prediction>& years, const std::vector<CloneSummary>* clones,
                           const ShowerList* showers, const MatchOptions& options, const JsonSite* site) {
  JsonWriter w;
  w.begin_object();
  w.key("orbit");
  if (years.empty()) {
    w.null();
  } else {
    orbitObject(w, years.front().orbit);
  }
  if (site != nullptr) {
    w.key("site").begin_object();
    w.key("lat").value(site->site.latitude);
    w.key("lon").value(site->site.longitude);
    w.key("height").value(site->site.height);
    w.key("darkness").value(darkness_name(site->options.darkness));
    w.end_object();
  }
  w.key("years").begin_array();
  for (size_t k = 0; k < years.size(); ++k) {
    const Prediction& p = years[k];
    const CloneSummary* c = clones ? &(*clones)[k] : nullptr;
    w.begin_object();
    w.key("year").value(p.year);
    w.key("far_from_epoch").value(far_from_epoch(p.orbit, p.year));
    if (c) clone_counts_json(w.key("clones"), *c);
    w.key("pre");
    arcObject(w, p.pre_perihelion, c ? &c->pre_perihelion : nullptr, showers, options, site);
    w.key("post");
    arcObject(w, p.post_perihelion, c ? &c->post_perihelion : nullptr, showers, options, site);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.text() + '\n';
}

}  // namespace

std::string prediction_json(const std::vector<Prediction>& years) {
  return predictionJson(years, nullptr, nullptr, {}, nullptr);
}

std::string prediction_json(const std::vector<Prediction>& years, const ShowerList* showers,
                            const MatchOptions& options) {
  return predictionJson(years, nullptr, showers, options, nullptr);
}

std::string prediction_json(const std::vector<Prediction>& years, const ShowerList* showers,
                            const MatchOptions& options, const JsonSite* site) {
  return predictionJson(years, nullptr, showers, options, site);
}

std::string prediction_json(const std::vector<CloneResult>& years, const ShowerList* showers,
                            const MatchOptions& options, const JsonSite* site) {
  std::vector<Prediction> nominal;
  std::vector<CloneSummary> clones;
  for (const CloneResult& r : years) {
    nominal.push_back(r.nominal);
    clones.push_back(r.summary);
  }
  return predictionJson(nominal, &clones, showers, options, site);
}

std::string prediction_json(const ParentOrbit& orbit, int first_year, int last_year) {
  validate(orbit);
  validate_year(first_year);
  validate_year(last_year);
  if (last_year < first_year) throw std::invalid_argument("the last year is before the first");
  std::vector<Prediction> years;
  Workspace ws;
  for (int y = first_year; y <= last_year; ++y) years.push_back(predict(orbit, y, ws));
  return prediction_json(years);
}

}  // namespace shower
