// The JSON of the clones' summaries.
#include "clones/clones_json.hpp"

#include "shower/sky.hpp"

namespace shower {

namespace {

void quantityJson(JsonWriter& w, const QuantitySummary& q) {
  w.begin_object();
  w.key("nominal").value(q.nominal);
  if (q.spread) {
    const Spread& s = *q.spread;
    w.key("median").value(s.median);
    w.key("sigma1").begin_array().value(s.low1).value(s.high1).end_array();
    w.key("sigma2").begin_array().value(s.low2).value(s.high2).end_array();
    w.key("sd").value(s.sd());
  } else {
    w.key("median").null();
    w.key("sigma1").null();
    w.key("sigma2").null();
    w.key("sd").null();
  }
  w.end_object();
}

// The time of maximum as UTC texts (ISO 8601, to the second): the nominal
// moment, the median and the bounds of the intervals of the clones' TT
// Julian dates, each converted on its own (TT - UTC differs by a leap
// second across a year's end).
void maxUtcJson(JsonWriter& w, const QuantitySummary& q) {
  const auto utc = [](double jd_tt) { return format_utc_of_tt(jd_tt); };
  w.begin_object();
  w.key("nominal");
  if (q.nominal) {
    w.value(utc(*q.nominal));
  } else {
    w.null();
  }
  if (q.spread) {
    const Spread& s = *q.spread;
    w.key("median").value(utc(s.median));
    w.key("sigma1").begin_array().value(utc(s.low1)).value(utc(s.high1)).end_array();
    w.key("sigma2").begin_array().value(utc(s.low2)).value(utc(s.high2)).end_array();
  } else {
    w.key("median").null();
    w.key("sigma1").null();
    w.key("sigma2").null();
  }
  w.end_object();
}

}  // namespace

void clone_counts_json(JsonWriter& w, const CloneSummary& s) {
  w.begin_object();
  w.key("seed").value(std::to_string(s.seed));
  w.key("drawn").value(static_cast<double>(s.drawn));
  w.key("dropped").value(static_cast<double>(s.dropped));
  w.key("kept").value(static_cast<double>(s.kept()));
  w.end_object();
}

void clone_method_json(JsonWriter& w, const MethodCloneSummary& m) {
  w.begin_object();
  w.key("applies").value(static_cast<double>(m.applies));
  w.key("applies_share").value(m.applies_share);
  w.key("best").value(static_cast<double>(m.best));
  w.key("best_share").value(m.best_share);
  const std::pair<const char*, const QuantitySummary*> quantities[] = {
      {"alpha", &m.alpha}, {"delta", &m.delta}, {"vg", &m.vg}, {"solar_longitude", &m.solar_longitude},
      {"max_jd", &m.max_jd}, {"d", &m.d}};
  for (const auto& [name, q] : quantities) {
    w.key(name);
    quantityJson(w, *q);
    if (q == &m.max_jd) {
      w.key("max_utc");
      maxUtcJson(w, m.max_jd);
    }
  }
  w.key("ellipse");
  if (m.ellipse) {
    const RadiantEllipse& e = *m.ellipse;
    w.begin_object();
    w.key("alpha").value(e.alpha);
    w.key("delta").value(e.delta);
    w.key("major").value(e.major);
    w.key("minor").value(e.minor);
    w.key("position_angle").value(e.position_angle);
    w.key("r1").value(e.r1);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

void clone_arc_json(JsonWriter& w, const ArcCloneSummary& a) {
  w.begin_object();
  w.key("with_approach").value(static_cast<double>(a.with_approach));
  w.key("within_001_share").value(a.within_001_share);
  w.key("within_005_share").value(a.within_005_share);
  w.key("min_dist");
  quantityJson(w, a.min_distance);
  w.end_object();
}

std::string clone_summary_json(const CloneSummary& s) {
  JsonWriter w;
  w.begin_object();
  w.key("year").value(s.year);
  w.key("counts");
  clone_counts_json(w, s);
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcCloneSummary& a = s.arc(arc);
    w.key(arc == Arc::PrePerihelion ? "pre" : "post").begin_object();
    w.key("arc");
    clone_arc_json(w, a);
    w.key("methods").begin_array();
    for (const Method m : all_methods) clone_method_json(w, a[m]);
    w.end_array();
    w.end_object();
  }
  w.end_object();
  return w.text();
}

}  // namespace shower
