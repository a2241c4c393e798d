// The prediction of one orbit for consecutive years as one JSON object.
#include <stdexcept>

#include <fmt/format.h>

#include "clones/clones_json.hpp"
#include "scan/dates.hpp"
#include "scan/writer.hpp"
#include "shower/epoch.hpp"
#include "shower/json.hpp"
#include "shower/scan.hpp"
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
  } else {
    w.null();
    w.key("max_date").null();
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

void arcObject(JsonWriter& w, const ArcPrediction& a, const ArcCloneSummary* clones, const ShowerList* showers,
               const MatchOptions& options) {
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
  w.end_object();
}

}  // namespace

namespace {

std::string predictionJson(const std::vector<Prediction>& years, const std::vector<CloneSummary>* clones,
                           const ShowerList* showers, const MatchOptions& options) {
  JsonWriter w;
  w.begin_object();
  w.key("orbit");
  if (years.empty()) {
    w.null();
  } else {
    orbitObject(w, years.front().orbit);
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
    arcObject(w, p.pre_perihelion, c ? &c->pre_perihelion : nullptr, showers, options);
    w.key("post");
    arcObject(w, p.post_perihelion, c ? &c->post_perihelion : nullptr, showers, options);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return w.text() + '\n';
}

}  // namespace

std::string prediction_json(const std::vector<Prediction>& years) {
  return predictionJson(years, nullptr, nullptr, {});
}

std::string prediction_json(const std::vector<Prediction>& years, const ShowerList* showers,
                            const MatchOptions& options) {
  return predictionJson(years, nullptr, showers, options);
}

std::string prediction_json(const std::vector<CloneResult>& years, const ShowerList* showers,
                            const MatchOptions& options) {
  std::vector<Prediction> nominal;
  std::vector<CloneSummary> clones;
  for (const CloneResult& r : years) {
    nominal.push_back(r.nominal);
    clones.push_back(r.summary);
  }
  return predictionJson(nominal, &clones, showers, options);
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
