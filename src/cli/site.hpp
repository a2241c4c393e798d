// The options of an observer's site for predict and scan: --site LAT,LON[,HEIGHT]
// or --lat, --lon and --height; --darkness and --night.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "shower/sky.hpp"

namespace shower::cli {

struct SiteArgs {
  std::string site, lat, lon, height, darkness = "nautical";
  bool night = false;
  CLI::Option *siteOption = nullptr, *latOption = nullptr, *lonOption = nullptr, *heightOption = nullptr;
  CLI::Option* darknessOption = nullptr;
  CLI::Option* nightOption = nullptr;
};

// Adds the options to a subcommand.
void addSiteOptions(CLI::App* sub, SiteArgs& args);
// The site given, checked (UsageError naming the option), or none; the
// visibility options with it. --darkness and --night without a site are
// refused.
std::optional<Site> siteOption(const SiteArgs& args, VisibilityOptions& options);

}  // namespace shower::cli

namespace shower::cli {
// What the site sees of the best method's maximum of each arc, in words, a
// line for each arc with a maximum.
std::string visibilityText(const Prediction& prediction, const Site& site, const VisibilityOptions& options);
}  // namespace shower::cli
