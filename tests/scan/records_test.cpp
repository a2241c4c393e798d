// The records of a scan: one for each arc (its best method) or one for each
// method of each arc, their status, the filters, and their lines of CSV and
// JSON Lines, read back to the same values bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/scan_records.hpp"
#include "scan/writer.hpp"
#include "shower/json.hpp"
#include "shower/scan.hpp"

namespace shower {
namespace {

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// The Perseids' parent, 2026: no approach before perihelion, A and P not
// applicable there, A not applicable after it.
Prediction perseids() {
  return predict(ParentOrbit::with_perihelion_date(0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382,
                                                   {1992, 12, 11.99978}),
                 2026);
}

// Method Q stopped by RADIANT's first consistency test on both arcs.
Prediction stopped() {
  return predict(ParentOrbit::with_perihelion_date(0.275, 0.9988, 180.0, 213.0, 14.0, {2000, 1, 1.0}), 2026);
}

// A parabola of q = 5 AU: no method applies after perihelion.
Prediction noMethodAfterPerihelion() {
  return predict(ParentOrbit::with_perihelion_date(5.0, 1.0, 0.0, 100.0, 10.0, {2026, 1, 1.0}), 2026);
}

// The interstellar comet 2I/Borisov (e = 3.36), 2026: method B's fitted
// orbit after perihelion is a hyperbola whose radiant is not a number.
Prediction hyperbola() {
  return predict(ParentOrbit::with_perihelion_date(2.00658189, 3.35621510, 209.12368, 308.14873, 44.05257,
                                                   {2019, 12, 8.54507}),
                 2026);
}

std::string statuses(const std::vector<ScanRecord>& records) {
  std::string s;
  for (const ScanRecord& r : records) {
    s += std::string(r.arc == Arc::PrePerihelion ? "-" : "+") + (r.method ? method_letter(*r.method) : '_') +
         " " + status_text(r) + "; ";
  }
  return s;
}

TEST(ScanRecords, BestMethodOfEachArc) {
  const Prediction p = perseids();
  const std::vector<ScanRecord> r = scan_records("109P", p, ScanOptions{});
  EXPECT_EQ(statuses(r), "-B ok; +P ok; ");
  for (const ScanRecord& x : r) {
    EXPECT_EQ(x.name, "109P");
    EXPECT_EQ(x.year, 2026);
    const ArcPrediction& a = p.arc(x.arc);
    ASSERT_TRUE(x.prediction);
    EXPECT_EQ(bits(x.prediction->d), bits(a.best->d));
    EXPECT_EQ(bits(x.prediction->right_ascension), bits(a[*x.method].prediction->right_ascension));
    EXPECT_EQ(x.approach.has_value(), a.approach.has_value());
  }
  EXPECT_FALSE(r[0].approach);
  ASSERT_TRUE(r[1].approach);
  EXPECT_EQ(bits(r[1].approach->min_distance), bits(p.post_perihelion.approach->min_distance));

  // Stopped methods leave the choice to the others; no method: its status.
  EXPECT_EQ(statuses(scan_records("x", stopped(), ScanOptions{})), "-H ok; +H ok; ");
  const std::vector<ScanRecord> n = scan_records("x", noMethodAfterPerihelion(), ScanOptions{});
  EXPECT_EQ(statuses(n), "-Q ok; +_ no-method; ");
  EXPECT_FALSE(n[1].prediction);
}

TEST(ScanRecords, EveryMethodOfEveryArc) {
  ScanOptions all;
  all.all_methods = true;
  EXPECT_EQ(statuses(scan_records("109P", perseids(), all)),
            "-Q ok; -B ok; -W ok; -A not-applicable; -H ok; -P not-applicable; "
            "+Q ok; +B ok; +W ok; +A not-applicable; +H ok; +P ok; ");
  const std::string stop = "stopped: ERROR IN SUBROUTINE `RADIANT` (ABS(SIN**2(HFI) + COS**2(HFI)).GT.1)";
  const std::vector<ScanRecord> s = scan_records("x", stopped(), all);
  EXPECT_EQ(statuses(s), "-Q " + stop + "; -B ok; -W ok; -A ok; -H ok; -P ok; +Q " + stop +
                             "; +B ok; +W ok; +A ok; +H ok; +P ok; ");
  // A stopped method keeps the arc's approach; its status carries the
  // message, which the other statuses leave empty.
  EXPECT_TRUE(s[0].approach);
  EXPECT_FALSE(s[0].prediction);
  EXPECT_EQ(s[0].status, RecordStatus::Stopped);
  EXPECT_EQ("stopped: " + s[0].message, stop);
  for (size_t k = 1; k < 6; ++k) {
    EXPECT_EQ(s[k].status, RecordStatus::Ok);
    EXPECT_EQ(s[k].message, "");
  }
  EXPECT_EQ(scan_records("x", perseids(), all)[3].status, RecordStatus::NotApplicable);
  EXPECT_EQ(scan_records("x", noMethodAfterPerihelion(), ScanOptions{})[1].status, RecordStatus::NoMethod);
}

TEST(ScanRecords, Filters) {
  const Prediction p = perseids();
  const struct {
    std::optional<double> maxD, maxDist;
    bool all;
    const char* kept;
  } cases[] = {
      {0.5, {}, false, "+P ok; "},
      {0.7533414678654928, {}, false, "-B ok; +P ok; "},  // at most: B's D itself is kept
      {0.7533414678654927, {}, false, "+P ok; "},
      {{}, 0.01, false, "+P ok; "},          // the pre-perihelion arc has no approach
      {{}, 0.0001, false, ""},
      {0.001, {}, true, "+Q ok; +B ok; +P ok; "},
      {0.9, 0.01, true, "+Q ok; +B ok; +W ok; +H ok; +P ok; "},
  };
  for (const auto& c : cases) {
    ScanOptions o;
    o.max_d = c.maxD;
    o.max_dist = c.maxDist;
    o.all_methods = c.all;
    EXPECT_EQ(statuses(scan_records("x", p, o)), c.kept);
  }
  // Records without a D never pass a limit on D.
  ScanOptions o;
  o.max_d = 1e300;
  EXPECT_EQ(statuses(scan_records("x", noMethodAfterPerihelion(), o)), "-Q ok; ");
}

// Every record of a few predictions as CSV and as JSON Lines: the fields in
// their order, each number reading back to the record's double, empty or
// null where the record has no value.
TEST(FormatRecord, CsvAndJsonReadBackToTheValues) {
  ScanOptions all;
  all.all_methods = true;
  std::vector<ScanRecord> records;
  // The parent's orbit with the epoch of its elements, and without.
  Prediction withEpoch = perseids();
  withEpoch.orbit.epoch_jd = 2448960.5;
  for (const Prediction& p : {perseids(), withEpoch, stopped(), noMethodAfterPerihelion(), hyperbola()}) {
    for (ScanRecord& r : scan_records("Comet \"A\", the first", p, all)) records.push_back(r);
    for (ScanRecord& r : scan_records("plain", p, ScanOptions{})) records.push_back(r);
  }
  EXPECT_EQ(csv_header(), "name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,"
                          "node,incl,min_dist,dist,dt,status,epoch_jd,max_utc\n");
  int epochs = 0;
  for (const ScanRecord& r : records) {
    const std::string csv = format_record(r, RecordFormat::Csv);
    const std::string json = format_record(r, RecordFormat::JsonLines);
    SCOPED_TRACE(csv);
    ASSERT_EQ(csv.back(), '\n');
    ASSERT_EQ(json.back(), '\n');
    ASSERT_EQ(json.find('\n'), json.size() - 1);
    const std::vector<std::string> f = support::csvFields(csv.substr(0, csv.size() - 1));
    ASSERT_EQ(f.size(), 23u);
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(json);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, support::recordFields());

    EXPECT_EQ(f[0], r.name);
    EXPECT_EQ(j["name"], r.name);
    EXPECT_EQ(f[1], "2026");
    EXPECT_EQ(j["year"], 2026);
    EXPECT_EQ(f[2], r.arc == Arc::PrePerihelion ? "pre" : "post");
    EXPECT_EQ(j["arc"], f[2]);
    EXPECT_EQ(f[3], r.method ? std::string(1, method_letter(*r.method)) : "");
    EXPECT_EQ(j["method"].is_null() ? "" : j["method"].get<std::string>(), f[3]);
    EXPECT_EQ(f[20], status_text(r));
    EXPECT_EQ(j["status"], status_text(r));
    if (r.epoch_jd) {
      ++epochs;
      EXPECT_EQ(f[21], "2448960.5");
      EXPECT_EQ(bits(j["epoch_jd"].get<double>()), bits(2448960.5));
    } else {
      EXPECT_EQ(f[21], "");
      EXPECT_TRUE(j["epoch_jd"].is_null());
    }
    // The maximum in UTC, to the second, where there is a prediction.
    if (r.prediction) {
      const std::string utc = format_utc_of_tt(2451545.0 + 36525.0 * r.prediction->time_of_maximum);
      EXPECT_EQ(f[22], utc);
      EXPECT_EQ(j["max_utc"], utc);
    } else {
      EXPECT_EQ(f[22], "");
      EXPECT_TRUE(j["max_utc"].is_null());
    }

    const ShowerPrediction* p = r.prediction ? &*r.prediction : nullptr;
    const ArcApproach* a = r.approach ? &*r.approach : nullptr;
    const std::optional<double> expected[] = {
        p ? std::optional(p->d) : std::nullopt,
        p ? std::optional(p->right_ascension) : std::nullopt,
        p ? std::optional(p->declination) : std::nullopt,
        p ? std::optional(p->geocentric_speed) : std::nullopt,
        p ? std::optional(p->heliocentric_speed) : std::nullopt,
        p ? std::optional(p->solar_longitude) : std::nullopt,
        p ? std::optional(2451545.0 + 36525.0 * p->time_of_maximum) : std::nullopt,
        std::nullopt,  // max_date: a text
        p ? std::optional(p->orbit.perihelion_distance) : std::nullopt,
        p ? std::optional(p->orbit.eccentricity) : std::nullopt,
        p ? std::optional(p->orbit.argument_of_perihelion) : std::nullopt,
        p ? std::optional(p->orbit.ascending_node) : std::nullopt,
        p ? std::optional(p->orbit.inclination) : std::nullopt,
        a ? std::optional(a->min_distance) : std::nullopt,
        a ? std::optional(a->body_distance) : std::nullopt,
        a ? a->days_since_nearest_point : std::nullopt,
    };
    for (size_t k = 0; k < std::size(expected); ++k) {
      const std::string& name = support::recordFields()[4 + k];
      SCOPED_TRACE(name);
      if (name == "max_date") {
        EXPECT_EQ(f[11], p ? format_max_date(p->date_of_maximum) : "");
        EXPECT_EQ(j["max_date"].is_null() ? "" : j["max_date"].get<std::string>(), f[11]);
        continue;
      }
      const std::optional<double> csvValue = support::number(f[4 + k]);
      // Absent, or not a finite number (the radiant of the hyperbola's
      // method B after perihelion): empty in CSV, null in JSON.
      if (!expected[k] || !std::isfinite(*expected[k])) {
        EXPECT_EQ(f[4 + k], "");
        EXPECT_TRUE(j[name].is_null());
        continue;
      }
      ASSERT_TRUE(csvValue) << f[4 + k];
      EXPECT_EQ(bits(*csvValue), bits(*expected[k]));
      EXPECT_EQ(bits(j[name].get<double>()), bits(*expected[k]));
      // The shortest form: one digit fewer would read back otherwise.
      EXPECT_EQ(f[4 + k], shortest_number(*expected[k]));
    }
  }
  // Every record of the orbit with an epoch carries it: two arcs, and six
  // methods of each.
  EXPECT_EQ(epochs, 14);
}

// A number that is not finite (an overflow, or a fit that lost its way) is
// no value: empty in CSV and null in JSON, in every number field of the
// records and of the prediction JSON, and nothing else changes.
TEST(FormatRecord, NonFiniteNumbersAreNoValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using SetRecord = void (*)(ScanRecord&, double);
  const struct {
    const char* field;
    SetRecord set;
  } recordCases[] = {
      {"d", [](ScanRecord& r, double x) { r.prediction->d = x; }},
      {"alpha", [](ScanRecord& r, double x) { r.prediction->right_ascension = x; }},
      {"delta", [](ScanRecord& r, double x) { r.prediction->declination = x; }},
      {"vg", [](ScanRecord& r, double x) { r.prediction->geocentric_speed = x; }},
      {"vh", [](ScanRecord& r, double x) { r.prediction->heliocentric_speed = x; }},
      {"solar_longitude", [](ScanRecord& r, double x) { r.prediction->solar_longitude = x; }},
      {"max_jd", [](ScanRecord& r, double x) { r.prediction->time_of_maximum = x; }},
      {"q", [](ScanRecord& r, double x) { r.prediction->orbit.perihelion_distance = x; }},
      {"e", [](ScanRecord& r, double x) { r.prediction->orbit.eccentricity = x; }},
      {"peri", [](ScanRecord& r, double x) { r.prediction->orbit.argument_of_perihelion = x; }},
      {"node", [](ScanRecord& r, double x) { r.prediction->orbit.ascending_node = x; }},
      {"incl", [](ScanRecord& r, double x) { r.prediction->orbit.inclination = x; }},
      {"min_dist", [](ScanRecord& r, double x) { r.approach->min_distance = x; }},
      {"dist", [](ScanRecord& r, double x) { r.approach->body_distance = x; }},
      {"dt", [](ScanRecord& r, double x) { r.approach->days_since_nearest_point = x; }},
      {"epoch_jd", [](ScanRecord& r, double x) { r.epoch_jd = x; }},
  };
  using SetPrediction = void (*)(Prediction&, double);
  const struct {
    const char* pointer;
    SetPrediction set;
  } predictionCases[] = {
      {"/orbit/q", [](Prediction& p, double x) { p.orbit.perihelion_distance = x; }},
      {"/orbit/e", [](Prediction& p, double x) { p.orbit.eccentricity = x; }},
      {"/orbit/peri", [](Prediction& p, double x) { p.orbit.argument_of_perihelion = x; }},
      {"/orbit/node", [](Prediction& p, double x) { p.orbit.ascending_node = x; }},
      {"/orbit/incl", [](Prediction& p, double x) { p.orbit.inclination = x; }},
      {"/years/0/post/best/d", [](Prediction& p, double x) { p.post_perihelion.best->d = x; }},
      {"/years/0/post/approach/min_dist",
       [](Prediction& p, double x) { p.post_perihelion.approach->min_distance = x; }},
      {"/years/0/post/approach/dist",
       [](Prediction& p, double x) { p.post_perihelion.approach->body_distance = x; }},
      {"/years/0/post/approach/dt",
       [](Prediction& p, double x) { p.post_perihelion.approach->days_since_nearest_point = x; }},
      {"/years/0/post/approach/true_anomaly",
       [](Prediction& p, double x) { p.post_perihelion.approach->true_anomaly = x; }},
      {"/years/0/post/methods/0/d", [](Prediction& p, double x) { p.post_perihelion.methods[0].prediction->d = x; }},
      {"/years/0/post/methods/1/alpha",
       [](Prediction& p, double x) { p.post_perihelion.methods[1].prediction->right_ascension = x; }},
      {"/years/0/post/methods/2/delta",
       [](Prediction& p, double x) { p.post_perihelion.methods[2].prediction->declination = x; }},
      {"/years/0/post/methods/4/vg",
       [](Prediction& p, double x) { p.post_perihelion.methods[4].prediction->geocentric_speed = x; }},
      {"/years/0/post/methods/5/vh",
       [](Prediction& p, double x) { p.post_perihelion.methods[5].prediction->heliocentric_speed = x; }},
      {"/years/0/pre/methods/0/solar_longitude",
       [](Prediction& p, double x) { p.pre_perihelion.methods[0].prediction->solar_longitude = x; }},
      {"/years/0/pre/methods/1/max_jd",
       [](Prediction& p, double x) { p.pre_perihelion.methods[1].prediction->time_of_maximum = x; }},
      {"/years/0/pre/methods/2/q",
       [](Prediction& p, double x) { p.pre_perihelion.methods[2].prediction->orbit.perihelion_distance = x; }},
      {"/years/0/pre/methods/4/e",
       [](Prediction& p, double x) { p.pre_perihelion.methods[4].prediction->orbit.eccentricity = x; }},
      {"/years/0/post/methods/1/peri",
       [](Prediction& p, double x) { p.post_perihelion.methods[1].prediction->orbit.argument_of_perihelion = x; }},
      {"/years/0/post/methods/1/node",
       [](Prediction& p, double x) { p.post_perihelion.methods[1].prediction->orbit.ascending_node = x; }},
      {"/years/0/post/methods/1/incl",
       [](Prediction& p, double x) { p.post_perihelion.methods[1].prediction->orbit.inclination = x; }},
  };

  // The Perseids' parent: its post-perihelion record has every field.
  const Prediction base = perseids();
  ScanRecord plain = scan_records("109P", base, ScanOptions{})[1];
  plain.epoch_jd = 2448960.5;
  ASSERT_TRUE(plain.prediction && plain.approach && plain.approach->days_since_nearest_point);
  const nlohmann::json before = nlohmann::json::parse(prediction_json(std::vector<Prediction>{base}));
  const std::vector<std::string>& names = support::recordFields();
  for (const double x : {nan, -nan, inf, -inf}) {
    for (const auto& c : recordCases) {
      SCOPED_TRACE(std::string(c.field) + " = " + shortest_number(x));
      ScanRecord r = plain;
      c.set(r, x);
      const std::string csv = format_record(r, RecordFormat::Csv);
      const std::vector<std::string> f = support::csvFields(csv.substr(0, csv.size() - 1));
      const nlohmann::json j = nlohmann::json::parse(format_record(r, RecordFormat::JsonLines));
      ASSERT_EQ(f.size(), names.size());
      for (size_t k = 0; k < names.size(); ++k) {
        // A maximum that is not a number has no UTC either.
        const bool changed = names[k] == c.field || (std::string(c.field) == "max_jd" && names[k] == "max_utc");
        EXPECT_EQ(f[k].empty(), changed) << names[k];
        EXPECT_EQ(j[names[k]].is_null(), changed) << names[k];
      }
    }
    for (const auto& c : predictionCases) {
      SCOPED_TRACE(std::string(c.pointer) + " = " + shortest_number(x));
      const nlohmann::json::json_pointer at(c.pointer);
      ASSERT_TRUE(before.contains(at));
      ASSERT_TRUE(before[at].is_number());
      Prediction p = base;
      c.set(p, x);
      const nlohmann::json after = nlohmann::json::parse(prediction_json(std::vector<Prediction>{p}));
      EXPECT_TRUE(after[at].is_null());
      nlohmann::json restored = after;
      restored[at] = before[at];
      // A maximum that is not a number has no UTC either.
      if (at.back() == "max_jd") {
        const nlohmann::json::json_pointer utc = at.parent_pointer() / "max_utc";
        EXPECT_TRUE(after[utc].is_null());
        restored[utc] = before[utc];
      }
      EXPECT_EQ(restored, before);
    }
  }
}

TEST(FormatRecord, TextsAndDates) {
  const struct {
    const char* text;
    const char* field;
  } fields[] = {
      {"1P/Halley", "1P/Halley"},
      {"C/2019 Y4 (ATLAS)", "C/2019 Y4 (ATLAS)"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {",", "\",\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lone\rCR", "\"lone\rCR\""},  // a reader with universal line ends ends the record at a bare CR
      {"\r", "\"\r\""},
      {" padded", "\" padded\""},        // a leading space: dropped by readers that skip initial spaces
      {"trailing ", "\"trailing \""},    // a trailing one: dropped by readers that trim fields
      {" ", "\" \""},
      {"inner blank", "inner blank"},
      {"tab\tinside", "tab\tinside"},
      {"", ""},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(csv_field(f.text), f.field);
    // The name of a record reads back whole, with the record's 23 fields.
    ScanRecord r;
    r.name = f.text;
    const std::string line = format_record(r, RecordFormat::Csv);
    const std::vector<std::string> read = support::csvFields(line.substr(0, line.size() - 1));
    ASSERT_EQ(read.size(), 23u);
    EXPECT_EQ(read[0], f.text);
    EXPECT_EQ(nlohmann::json::parse(format_record(r, RecordFormat::JsonLines))["name"], f.text);
  }
  EXPECT_EQ(json_string("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  EXPECT_EQ(json_string("caf\xe9"), "\"caf\xef\xbf\xbd\"");  // not UTF-8: replaced

  const struct {
    CalendarDate date;
    const char* text;
  } dates[] = {
      {{2026, 8, 12.4371}, "2026-08-12.44"},
      {{2026, 2, 8.5}, "2026-02-08.50"},
      {{-44, 3, 15.5}, "-0044-03-15.50"},
      // A day that rounds up past the month's end is the first of the next
      // month (the screens show it as day 31.0 or 32.0).
      {{-9999, 12, 31.999}, "-9998-01-01.00"},
      {{2026, 11, 30.996}, "2026-12-01.00"},
      {{2026, 11, 30.994}, "2026-11-30.99"},
      {{2024, 2, 29.998}, "2024-03-01.00"},
      {{2023, 2, 28.999}, "2023-03-01.00"},
      {{1500, 2, 29.5}, "1500-02-29.50"},  // Julian calendar: a leap year
      {{812, 1, 1.0}, "0812-01-01.00"},
  };
  for (const auto& d : dates) EXPECT_EQ(format_max_date(d.date), d.text);

  // Around the start of the era: the day after -0001-12-31 is 0001-01-01,
  // with no year 0 between them, whether the date comes from a Julian date or
  // rounds up past the last day of year -1.
  const struct {
    double jd;
    const char* text;
  } era[] = {
      {1721422.0, "-0001-12-30.50"},
      {1721422.5, "-0001-12-31.00"},
      {1721423.0, "-0001-12-31.50"},
      {1721423.499, "0001-01-01.00"},
      {1721423.5, "0001-01-01.00"},
  };
  for (const auto& e : era) {
    EXPECT_EQ(format_max_date(date_from_centuries(centuries_from_julian_date(e.jd))), e.text) << e.jd;
  }
  EXPECT_EQ(format_perihelion_date(date_from_centuries(centuries_from_julian_date(1721422.5))),
            "-0001-12-31.00000");
}

}  // namespace
}  // namespace shower
