// The records of a scan: one for each arc of a prediction (its best method),
// or one for each method of each arc; and their lines of CSV and JSON Lines.
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "scan/dates.hpp"
#include "scan/writer.hpp"
#include "text/text.hpp"
#include "shower/clones.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"

namespace shower {

namespace {
// The records of a prediction (with their clones' fields, given clones),
// before the site's view of them.
std::vector<ScanRecord> records_of(const std::string& name, const Prediction& prediction,
                                   const ScanOptions& options, const CloneSummary* clones);

}  // namespace

namespace {

const char* arcName(Arc arc) { return arc == Arc::PrePerihelion ? "pre" : "post"; }

ScanRecord record(const std::string& name, int year, Arc arc, const ArcPrediction& a,
                  const std::optional<double>& epoch) {
  ScanRecord r;
  r.name = name;
  r.year = year;
  r.arc = arc;
  r.approach = a.approach;
  r.epoch_jd = epoch;
  return r;
}

// The values of a record, in the order of the fields after name, year and
// arc: each present or not.
struct Values {
  std::optional<double> d, alpha, delta, vg, vh, L, jd;
  std::optional<std::string> date;
  std::optional<double> q, e, peri, node, incl, minDist, dist, dt;
};

Values values(const ScanRecord& r) {
  Values v;
  if (r.prediction) {
    const ShowerPrediction& p = *r.prediction;
    v.d = p.d;
    v.alpha = p.right_ascension;
    v.delta = p.declination;
    v.vg = p.geocentric_speed;
    v.vh = p.heliocentric_speed;
    v.L = p.solar_longitude;
    v.jd = julian_date_from_centuries(p.time_of_maximum);
    v.date = format_max_date(p.date_of_maximum);
    v.q = p.orbit.perihelion_distance;
    v.e = p.orbit.eccentricity;
    v.peri = p.orbit.argument_of_perihelion;
    v.node = p.orbit.ascending_node;
    v.incl = p.orbit.inclination;
  }
  if (r.approach) {
    v.minDist = r.approach->min_distance;
    v.dist = r.approach->body_distance;
    v.dt = r.approach->days_since_nearest_point;
  }
  return v;
}

// A number of CSV: empty when absent, and empty too when it is not finite, as
// JSON writes null, so that a reader of either gets "no value" rather than a
// word ("nan", "inf") that not every CSV reader takes for a number.
std::string csvNumber(const std::optional<double>& x) {
  return x && std::isfinite(*x) ? shortest_number(*x) : "";
}

}  // namespace

std::string format_date(const CalendarDate& date, int decimals,
                        const std::function<std::string(double, int)>& roundDay) {
  int Y = date.year;
  int M = date.month;
  std::string day = roundDay(date.day, decimals);
  // A day that rounds up to the first day of the next month (30 November at
  // 23h59 is day 30.999: "31.00" in a 30-day month) is written as that day,
  // so that the text is a date of the calendar. The month's length is the
  // calendar's own: from its first day to the first of the next.
  // The year after -1 is 1: the calendar has no year 0 (a date typed in year
  // 0 is read as one of the days around it, and never written).
  const int nextY = M == 12 ? (Y == -1 ? 1 : Y + 1) : Y;
  const int nextM = M == 12 ? 1 : M + 1;
  const double length = std::round(
      (centuries_from_date({nextY, nextM, 1.0}) - centuries_from_date({Y, M, 1.0})) * 36525.0);
  // The day as written, read back the same under every C locale (a day that
  // is not a decimal number, not finite, is left as it is).
  const double rounded = text::decimal(day).value_or(0.0);
  if (rounded >= length + 1.0) {
    Y = nextY;
    M = nextM;
    day = roundDay(rounded - length, decimals);
  }
  if (day.find('.') == 1 || day.size() == 1) day = "0" + day;
  return fmt::format("{}{:04d}-{:02d}-{}", Y < 0 ? "-" : "", std::abs(Y), M, day);
}

std::string format_max_date(const CalendarDate& date) {
  return format_date(date, 2, [](double d, int decimals) { return fmt::format("{:.{}f}", d, decimals); });
}

std::string format_perihelion_date(const CalendarDate& date) {
  return format_date(date, 5, [](double d, int decimals) { return fmt::format("{:.{}f}", d, decimals); });
}

// The site's view of a record's maximum.
static void see(ScanRecord& r, const ScanOptions& options) {
  r.with_site = options.site.has_value();
  if (options.site && r.prediction) r.visibility = visibility(*options.site, *r.prediction, options.visibility);
}

std::vector<ScanRecord> scan_records(const std::string& name, const Prediction& prediction,
                                     const ScanOptions& options) {
  return scan_records(name, prediction, options, nullptr);
}

namespace {

ScanRecord::CloneFields cloneFields(const ScanRecord& r, const CloneSummary* c) {
  ScanRecord::CloneFields f;
  if (!c) return f;
  const ArcCloneSummary& a = c->arc(r.arc);
  f.within_001_share = a.within_001_share;
  if (!r.method) return f;
  const MethodCloneSummary& m = a[*r.method];
  f.applies_share = m.applies_share;
  if (m.alpha.spread) {
    f.alpha_sd = m.alpha.spread->sd();
    f.delta_sd = m.delta.spread->sd();
    f.max_sd_days = m.max_jd.spread->sd();
  }
  if (m.ellipse) f.radiant_r1 = m.ellipse->r1;
  return f;
}

}  // namespace

std::vector<ScanRecord> scan_records(const std::string& name, const Prediction& prediction,
                                     const ScanOptions& options, const CloneSummary* clones) {
  std::vector<ScanRecord> out = records_of(name, prediction, options, clones);
  for (ScanRecord& r : out) see(r, options);
  return out;
}

namespace {
std::vector<ScanRecord> records_of(const std::string& name, const Prediction& prediction,
                                   const ScanOptions& options, const CloneSummary* clones) {
  std::vector<ScanRecord> out;
  const auto withClones = [&](std::vector<ScanRecord>& records, size_t from) {
    if (options.clones <= 0) return;
    for (size_t k = from; k < records.size(); ++k) records[k].clones = cloneFields(records[k], clones);
  };
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcPrediction& a = prediction.arc(arc);
    const size_t first = out.size();
    if (options.max_dist && !(a.approach && a.approach->min_distance <= *options.max_dist)) continue;
    const auto keep = [&](const ScanRecord& r) {
      return !options.max_d || (r.prediction && r.prediction->d <= *options.max_d);
    };
    if (options.all_methods) {
      for (const Method m : all_methods) {
        ScanRecord r = record(name, prediction.year, arc, a, prediction.orbit.epoch_jd);
        const MethodOutcome& o = a[m];
        r.method = m;
        r.prediction = o.prediction;
        if (o.stop) {
          r.status = RecordStatus::Stopped;
          r.message = o.stop->message;
        } else {
          r.status = o.prediction ? RecordStatus::Ok : RecordStatus::NotApplicable;
        }
        if (keep(r)) out.push_back(std::move(r));
      }
    } else {
      ScanRecord r = record(name, prediction.year, arc, a, prediction.orbit.epoch_jd);
      if (a.best) {
        r.method = a.best->method;
        r.prediction = a[a.best->method].prediction;
        r.status = RecordStatus::Ok;
      } else {
        r.status = RecordStatus::NoMethod;
      }
      if (keep(r)) out.push_back(std::move(r));
    }
    withClones(out, first);
  }
  if (options.showers) {
    MatchOptions best = options.match;
    best.count = 1;
    std::vector<ScanRecord> kept;
    for (ScanRecord& r : out) {
      r.match_fields = true;
      if (r.prediction) {
        std::vector<ShowerMatch> m = match_showers(*r.prediction, *options.showers, best);
        if (!m.empty()) r.match = std::move(m.front());
      }
      if (!options.only_unknown || (r.prediction && !r.match)) kept.push_back(std::move(r));
    }
    out = std::move(kept);
  }
  return out;
}
}  // namespace

std::string status_text(const ScanRecord& record) {
  switch (record.status) {
    case RecordStatus::Ok:
      return "ok";
    case RecordStatus::NoMethod:
      return "no-method";
    case RecordStatus::NotApplicable:
      return "not-applicable";
    case RecordStatus::Stopped:
      return "stopped: " + record.message;
  }
  return "";
}

// The fields appended after status, in order: the epoch of the elements,
// the UTC of the maximum, then the site's, then the match's.
const char* const SITE_FIELDS[] = {"radiant_alt", "radiant_az",     "sun_alt",      "moon_alt", "moon_illum",
                                   "moon_sep",    "dark_start_utc", "dark_end_utc", "best_utc", "best_alt"};
constexpr const char* MATCH_FIELDS = "iau_no,iau_code,iau_name,iau_status,match_dsh,match_sep";

std::string csv_header() {
  return "name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,node,"
         "incl,min_dist,dist,dt,status,epoch_jd,max_utc\n";
}

std::string csv_header(const ScanOptions& options) {
  std::string h = csv_header();
  h.pop_back();
  if (options.site) {
    for (const char* f : SITE_FIELDS) h += std::string(",") + f;
  }
  if (options.showers) h += std::string(",") + MATCH_FIELDS;
  if (options.clones > 0) h += ",alpha_sd,delta_sd,radiant_r1,max_sd_days,applies_share,within_001_share";
  return h + '\n';
}
// The appended fields of a record, each present or not: numbers or UTC texts.
struct Appended {
  std::optional<std::string> max_utc;
  std::optional<double> numbers[6];
  std::optional<std::string> texts[3];
  std::optional<double> best_alt;
};

Appended appended(const ScanRecord& r) {
  Appended a;
  // A maximum that is not a number (a record made by hand) has no time.
  if (r.prediction) {
    const double jd = max_julian_date(*r.prediction);
    if (std::isfinite(jd)) a.max_utc = format_utc_of_tt(jd);
  }
  if (r.visibility) {
    const Visibility& v = *r.visibility;
    const SkyAt& s = v.at_maximum;
    const double n[6] = {s.radiant_altitude, s.radiant_azimuth,   s.sun_altitude,
                         s.moon_altitude,    s.moon_illumination, s.moon_separation};
    for (int k = 0; k < 6; ++k) a.numbers[k] = n[k];
    if (v.dark_start_jd) a.texts[0] = format_utc_of_tt(*v.dark_start_jd);
    if (v.dark_end_jd) a.texts[1] = format_utc_of_tt(*v.dark_end_jd);
    if (v.best_jd) a.texts[2] = format_utc_of_tt(*v.best_jd);
    a.best_alt = v.best_altitude;
  }
  return a;
}

// The CSV of the records: fields separated by commas, a record a line ended
// by LF. A text field is quoted, its double quotes doubled, when it holds a
// comma, a double quote or a line break, as RFC 4180 (section 2, rules 6 and
// 7) requires; a lone CR counts as a line break, since readers with universal
// line ends (Python's csv module among them) end the record there. RFC 4180
// (rule 4) keeps spaces as part of a field and needs no quotes for them, but
// readers may drop unquoted ones (Python's csv.Dialect.skipinitialspace
// ignores the spaces after a delimiter), so a field with a space at either
// end is quoted as well: quoted, it is kept whole. Numbers need no quotes: an
// absent value, or one that is not a finite number, is an empty field.
std::string format_record(const ScanRecord& r, RecordFormat format) {
  const Values v = values(r);
  const std::string letter = r.method ? std::string(1, method_letter(*r.method)) : "";
  if (format == RecordFormat::Csv) {
    std::string s = csv_field(r.name);
    s += ',' + std::to_string(r.year) + ',' + arcName(r.arc) + ',' + letter;
    for (const auto* x : {&v.d, &v.alpha, &v.delta, &v.vg, &v.vh, &v.L, &v.jd}) s += ',' + csvNumber(*x);
    s += ',' + (v.date ? *v.date : "");
    for (const auto* x : {&v.q, &v.e, &v.peri, &v.node, &v.incl, &v.minDist, &v.dist, &v.dt}) {
      s += ',' + csvNumber(*x);
    }
    s += ',' + csv_field(status_text(r));
    // The fields after the status, in their order.
    s += ',' + csvNumber(r.epoch_jd);
    const Appended a = appended(r);
    s += ',' + a.max_utc.value_or("");
    if (r.with_site) {
      for (const auto& x : a.numbers) s += ',' + csvNumber(x);
      for (const auto& x : a.texts) s += ',' + x.value_or("");
      s += ',' + csvNumber(a.best_alt);
    }
    if (r.match_fields) {
      const std::optional<ShowerMatch>& m = r.match;
      s += ',' + (m ? std::to_string(m->iau_no) : "") + ',' + (m ? csv_field(m->code) : "") + ',' +
           (m ? csv_field(m->name) : "") + ',' + (m ? csv_field(shower_status_name(m->shower_status)) : "") + ',' +
           csvNumber(m ? m->dsh : std::nullopt) + ',' + csvNumber(m ? m->separation : std::nullopt);
    }
    if (r.clones) {
      const ScanRecord::CloneFields& c = *r.clones;
      for (const auto* x : {&c.alpha_sd, &c.delta_sd, &c.radiant_r1, &c.max_sd_days, &c.applies_share,
                            &c.within_001_share}) {
        s += ',' + csvNumber(*x);
      }
    }
    return s + '\n';
  }
  JsonWriter w;
  w.begin_object();
  w.key("name").value(r.name);
  w.key("year").value(r.year);
  w.key("arc").value(arcName(r.arc));
  if (r.method) {
    w.key("method").value(letter);
  } else {
    w.key("method").null();
  }
  const char* const numbers1[] = {"d", "alpha", "delta", "vg", "vh", "solar_longitude", "max_jd"};
  const std::optional<double>* values1[] = {&v.d, &v.alpha, &v.delta, &v.vg, &v.vh, &v.L, &v.jd};
  for (int k = 0; k < 7; ++k) w.key(numbers1[k]).value(*values1[k]);
  if (v.date) {
    w.key("max_date").value(*v.date);
  } else {
    w.key("max_date").null();
  }
  const char* const numbers2[] = {"q", "e", "peri", "node", "incl", "min_dist", "dist", "dt"};
  const std::optional<double>* values2[] = {&v.q,    &v.e,       &v.peri, &v.node,
                                            &v.incl, &v.minDist, &v.dist, &v.dt};
  for (int k = 0; k < 8; ++k) w.key(numbers2[k]).value(*values2[k]);
  w.key("status").value(status_text(r));
  w.key("epoch_jd").value(r.epoch_jd);
  const Appended a = appended(r);
  const auto text = [&](const char* key, const std::optional<std::string>& x) {
    if (x) {
      w.key(key).value(*x);
    } else {
      w.key(key).null();
    }
  };
  text("max_utc", a.max_utc);
  if (r.with_site) {
    for (int k = 0; k < 6; ++k) w.key(SITE_FIELDS[k]).value(a.numbers[k]);
    for (int k = 0; k < 3; ++k) text(SITE_FIELDS[6 + k], a.texts[k]);
    w.key(SITE_FIELDS[9]).value(a.best_alt);
  }
  if (r.match_fields) {
    if (const std::optional<ShowerMatch>& m = r.match) {
      w.key("iau_no").value(m->iau_no);
      w.key("iau_code").value(m->code);
      w.key("iau_name").value(m->name);
      w.key("iau_status").value(shower_status_name(m->shower_status));
      w.key("match_dsh").value(m->dsh);
      w.key("match_sep").value(m->separation);
    } else {
      for (const char* k : {"iau_no", "iau_code", "iau_name", "iau_status", "match_dsh", "match_sep"}) w.key(k).null();
    }
  }
  if (r.clones) {
    const ScanRecord::CloneFields& c = *r.clones;
    w.key("alpha_sd").value(c.alpha_sd);
    w.key("delta_sd").value(c.delta_sd);
    w.key("radiant_r1").value(c.radiant_r1);
    w.key("max_sd_days").value(c.max_sd_days);
    w.key("applies_share").value(c.applies_share);
    w.key("within_001_share").value(c.within_001_share);
  }
  w.end_object();
  return w.text() + '\n';
}

}  // namespace shower
