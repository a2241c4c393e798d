// The observer's site and the darkness asked of the night.
#include <cmath>
#include <string>

#include "scan/writer.hpp"
#include "shower/sky.hpp"

namespace shower {

namespace {

struct Range {
  double lower, upper;
  const char* unit;
};

Range rangeOf(SiteField field) {
  switch (field) {
    case SiteField::Latitude: return {-90.0, 90.0, "degrees"};
    case SiteField::Longitude: return {-360.0, 360.0, "degrees"};
    case SiteField::Height: return {-400.0, 9000.0, "m"};
  }
  return {0.0, 0.0, ""};
}

std::string describe(SiteField field, double value) {
  const Range r = rangeOf(field);
  return std::string(site_field_name(field)) + " " + shortest_number(value) +
         " is out of range: accepted is " + shortest_number(r.lower) + " to " + shortest_number(r.upper) +
         " " + r.unit;
}

void check(SiteField field, double value) {
  const Range r = rangeOf(field);
  if (!(value >= r.lower && value <= r.upper)) throw SiteError(field, value);
}

}  // namespace

const char* site_field_name(SiteField field) {
  switch (field) {
    case SiteField::Latitude: return "latitude";
    case SiteField::Longitude: return "longitude";
    case SiteField::Height: return "height";
  }
  return "";
}

SiteError::SiteError(SiteField field, double value)
    : std::invalid_argument(describe(field, value)), field_(field), value_(value) {}

// The longitude is brought to (-180, 180] by whole turns: -180 and 180 are
// the same meridian (the date line), written 180.
Site make_site(double latitude, double longitude, double height) {
  check(SiteField::Latitude, latitude);
  check(SiteField::Longitude, longitude);
  check(SiteField::Height, height);
  double lon = longitude;
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
  return Site{latitude, lon + 0.0, height};
}

const char* darkness_name(Darkness darkness) {
  return darkness == Darkness::Astronomical ? "astronomical" : "nautical";
}

std::optional<Darkness> darkness_from_name(std::string_view name) {
  if (name == "nautical") return Darkness::Nautical;
  if (name == "astronomical") return Darkness::Astronomical;
  return std::nullopt;
}

double darkness_sun_altitude(Darkness darkness) { return darkness == Darkness::Astronomical ? -18.0 : -12.0; }

std::string night_kind_text(NightKind kind, Darkness darkness) {
  const std::string limit = shortest_number(darkness_sun_altitude(darkness)) + " degrees";
  switch (kind) {
    case NightKind::Dark: return "dark period";
    case NightKind::MidnightSun:
      return "no dark period: the Sun stays above " + limit + " (midnight sun or twilight all night)";
    case NightKind::PolarNight: return "polar night: the Sun stays below " + limit + " all day";
  }
  return "";
}

}  // namespace shower
