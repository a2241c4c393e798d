// The options of an observer's site.
#include "cli/site.hpp"

#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"

namespace shower::cli {

void addSiteOptions(CLI::App* sub, SiteArgs& a) {
  a.siteOption = sub->add_option("--site", a.site,
                                 "an observer's site: latitude (degrees north, -90 to 90), longitude (degrees "
                                 "east, -360 to 360) and optionally the height (m, -400 to 9000)")
                     ->type_name("LAT,LON[,HEIGHT]");
  a.latOption = sub->add_option("--lat", a.lat, "the site's latitude [degrees north]")->type_name("DEG");
  a.lonOption = sub->add_option("--lon", a.lon, "the site's longitude [degrees east]")->type_name("DEG");
  a.heightOption = sub->add_option("--height", a.height, "the site's height [m] (default 0)")->type_name("M");
  a.darknessOption = sub->add_option("--darkness", a.darkness,
                                     "with a site, the dark sky: nautical (default, the Sun below -12 degrees) "
                                     "or astronomical (below -18)")
                         ->check(CLI::IsMember({"nautical", "astronomical"}))
                         ->type_name("DARKNESS");
  a.nightOption = sub->add_flag("--night", a.night, "with a site, the night's table in steps of 10 minutes");
}

namespace {

double siteNumber(const std::string& option, const std::string& text) { return realOption(option, text); }

}  // namespace

std::optional<Site> siteOption(const SiteArgs& a, VisibilityOptions& options) {
  const bool site = a.siteOption->count() > 0;
  const bool parts = a.latOption->count() + a.lonOption->count() + a.heightOption->count() > 0;
  if (!site && !parts) {
    if (a.darknessOption->count() > 0) throw UsageError("--darkness is an option of a site (--site or --lat/--lon)");
    if (a.nightOption->count() > 0) throw UsageError("--night is an option of a site (--site or --lat/--lon)");
    return std::nullopt;
  }
  if (site && parts) throw UsageError("--site and --lat/--lon/--height: give the site one way");
  std::string names[3] = {"--lat", "--lon", "--height"};
  std::string texts[3] = {a.lat, a.lon, a.height.empty() && a.heightOption->count() == 0 ? "0" : a.height};
  if (site) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
      const size_t comma = a.site.find(',', from);
      fields.push_back(a.site.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) {
      throw UsageError("--site \"" + a.site + "\": not LAT,LON or LAT,LON,HEIGHT");
    }
    for (int k = 0; k < 3; ++k) names[k] = "--site";
    texts[0] = fields[0];
    texts[1] = fields[1];
    texts[2] = fields.size() == 3 ? fields[2] : "0";
  } else if (a.latOption->count() == 0 || a.lonOption->count() == 0) {
    throw UsageError("--lat and --lon are both needed for a site");
  }
  const double lat = siteNumber(names[0], texts[0]);
  const double lon = siteNumber(names[1], texts[1]);
  const double height = siteNumber(names[2], texts[2]);
  options.darkness = *darkness_from_name(a.darkness);
  options.night_table = a.night;
  try {
    return make_site(lat, lon, height);
  } catch (const SiteError& e) {
    const std::string option = site ? "--site" : names[static_cast<int>(e.field())];
    throw UsageError(option + ": " + e.what());
  }
}

}  // namespace shower::cli

#include <cmath>

#include <fmt/format.h>

namespace shower::cli {

namespace {

// The eight points of the compass of an azimuth [degrees from north through east].
const char* compass(double az) {
  static const char* const points[] = {"north",  "north-east", "east",  "south-east",
                                       "south", "south-west", "west", "north-west"};
  return points[static_cast<int>(std::floor(std::fmod(az + 22.5, 360.0) / 45.0)) % 8];
}

std::string clock(double jd_tt) { return format_utc_of_tt(jd_tt).substr(11, 5); }

std::string degrees(double x) { return fmt::format("{:.0f}\u00b0", x) == "-0\u00b0" ? "0\u00b0" : fmt::format("{:.0f}\u00b0", x); }

}  // namespace

std::string visibilityText(const Prediction& prediction, const Site& site, const VisibilityOptions& options) {
  std::string out = fmt::format("\nSeen from latitude {:.4f}, longitude {:.4f}, height {:.0f} m ({} darkness):\n",
                                site.latitude, site.longitude, site.height, darkness_name(options.darkness));
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcPrediction& a = prediction.arc(arc);
    if (!a.best) continue;
    const ShowerPrediction& p = *a[a.best->method].prediction;
    const Visibility v = visibility(site, p, options);
    const SkyAt& s = v.at_maximum;
    std::string line = fmt::format("{} arc (method {}): at the maximum, {} UTC ({}), the radiant is ",
                                   arc == Arc::PrePerihelion ? "Pre-perihelion" : "Post-perihelion",
                                   method_letter(a.best->method), clock(s.jd_tt), format_utc_of_tt(s.jd_tt));
    // A radiant that is not a number (a fitted hyperbola's) stands nowhere.
    const bool radiant = !std::isnan(s.radiant_altitude);
    line += !radiant                   ? std::string("nowhere (not a number)")
            : s.radiant_altitude > 0.0 ? degrees(s.radiant_altitude) + " up in the " + compass(s.radiant_azimuth)
                                       : degrees(-s.radiant_altitude) + " below the horizon";
    const double limit = darkness_sun_altitude(options.darkness);
    line += s.sun_altitude >= limit ? (radiant && s.radiant_altitude > 0.0 ? " but it is daylight or twilight"
                                                                           : ", in daylight or twilight")
                                    : ", in the dark";
    line += fmt::format(" (the Sun at {}, the Moon {:.0f}% lit at {})", degrees(s.sun_altitude),
                        100.0 * s.moon_illumination, degrees(s.moon_altitude));
    if (v.kind == NightKind::MidnightSun) {
      line += "; " + night_kind_text(v.kind, options.darkness);
    } else {
      const std::string span = v.kind == NightKind::Dark
                                   ? fmt::format("the dark hours {}\u2013{} UTC", clock(*v.dark_start_jd), clock(*v.dark_end_jd))
                                   : night_kind_text(v.kind, options.darkness) + ": the 24 hours around it";
      const std::string moon = *v.moon_highest < 0.0  ? "below the horizon"
                               : *v.moon_lowest > 0.0 ? "above the horizon"
                                                      : "up part of the time";
      if (v.best_jd) {
        line += fmt::format("; {} have the radiant from {} to {} (highest at {} UTC, factor sin h {:.2f}), the "
                            "Moon {:.0f}% lit and {}",
                            span, degrees(*v.radiant_lowest), degrees(*v.best_altitude), clock(*v.best_jd),
                            v.best_factor, 100.0 * *v.moon_illumination, moon);
      } else {
        line += fmt::format("; {} have the Moon {:.0f}% lit and {}", span, 100.0 * *v.moon_illumination, moon);
      }
    }
    out += line + ".\n";
    if (options.night_table) {
      out += "  UTC                   radiant alt    az   Sun alt  Moon alt  Moon lit\n";
      for (const NightStep& n : v.table) {
        out += fmt::format("  {}  {:9.1f} {:6.1f} {:8.1f} {:9.1f} {:8.0f}%\n", format_utc_of_tt(n.jd_tt),
                           n.radiant_altitude, n.radiant_azimuth, n.sun_altitude, n.moon_altitude,
                           100.0 * n.moon_illumination);
      }
    }
  }
  return out;
}

}  // namespace shower::cli
