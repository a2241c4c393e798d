// The prediction as one JSON object: what `shower predict --format json`
// writes, and what every other front end hands out byte for byte.
//
// {"orbit": {"q", "e", "peri", "node", "incl", "tp", "perihelion_date"},
//  "years": [{"year",
//             "pre":  {"best": {"method", "name", "d"} or null,
//                      "approach": {"t_jd", "date", "min_dist", "dist", "dt",
//                                   "true_anomaly"} or null,
//                      "methods": [{"method", "name", "status", "message",
//                                   "d", "alpha", "delta", "vg", "vh",
//                                   "solar_longitude", "max_jd", "max_date",
//                                   "max_utc", "q", "e", "peri", "node", "incl"}, ... six]},
//             "post": {...}}, ...]}
// (with a list of showers, each arc also ends with "match": [...]; with an
// observer's site, the object has "site" after "orbit" and each arc ends
// with "visibility"). max_utc is the maximum in UTC, ISO 8601 to the second.
//
// Angles in degrees (J2000.0), distances in AU, speeds in km/s, times as
// Julian dates (TT; tp the perihelion passage, t_jd the approach's T*,
// max_jd the maximum), dt in days; status "ok", "not-applicable" or
// "stopped" (with the consistency message); absent values, and numbers that
// are not finite, are null. Numbers are written in the shortest form that
// reads back to the same double. The JSON Schema of the object, with every
// field's type and unit: docs/schema/prediction.schema.json.
#pragma once

#include <string>
#include <vector>

#include "shower/orbit.hpp"
#include "shower/predict.hpp"
#include "shower/showers.hpp"
#include "shower/sky.hpp"

namespace shower {

// The object of the predictions of one orbit for consecutive years, on one
// line with its newline.
std::string prediction_json(const std::vector<Prediction>& years);
// The same with each arc's best method matched against a list of showers:
// every arc object ends with "match", the matches (at most options.count,
// the best first; empty when none, or when no method applies), each
// {"iau_no", "iau_code", "iau_name", "iau_status", "ad_no", "match_dsh",
// "match_sep", "match_dlambda", "match_dvg", "obs_alpha", "obs_delta",
// "obs_solar_longitude", "obs_vg"} (D_SH, the radiant's distance and
// |delta solar longitude| in degrees, |delta Vg| in km/s, and the solution's
// own radiant, solar longitude and Vg; null where absent). Without a list
// (null) the object is the one above.
std::string prediction_json(const std::vector<Prediction>& years, const ShowerList* showers,
                            const MatchOptions& options);

// An observer's site for the object: each arc then ends with "visibility",
// what the site sees of its best method's maximum (null when no method
// applies, or its radiant or time is not a number): {"method",
// "radiant_alt", "radiant_az", "sun_alt", "moon_alt", "moon_illum",
// "moon_sep", "factor", "night_kind", "dark_start_utc",
// "dark_end_utc", "dark_reason", "best_utc", "best_alt", "best_factor",
// "radiant_lowest", "moon_lowest", "moon_highest", "dark_moon_illum"} and,
// with options.night_table, "night": [{"utc", "radiant_alt", "radiant_az",
// "sun_alt", "moon_alt", "moon_illum"}, ...] in steps of 10 minutes. The
// object begins with "site": {"lat", "lon", "height", "darkness"}.
struct JsonSite {
  Site site;
  VisibilityOptions options;
};
std::string prediction_json(const std::vector<Prediction>& years, const ShowerList* showers,
                            const MatchOptions& options, const JsonSite* site);

// Predicts the orbit for every year first_year..last_year and writes the
// object. Throws InputError for an orbit or a year out of range, and
// std::invalid_argument when last_year is before first_year.
std::string prediction_json(const ParentOrbit& orbit, int first_year, int last_year);

}  // namespace shower
