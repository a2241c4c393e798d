#include "cli/clones.hpp"

#include <charconv>
#include <fstream>

#include <fmt/format.h>

#include "cli/commands.hpp"
#include "cli/options.hpp"

namespace shower::cli {

namespace {

const char* const SIGMA_HELP[element_count] = {
    "1-sigma of the perihelion distance [AU]",     "1-sigma of the eccentricity",
    "1-sigma of the argument of perihelion [deg]", "1-sigma of the longitude of the ascending node [deg]",
    "1-sigma of the inclination [deg]",            "1-sigma of the perihelion passage [days]"};

}  // namespace

void addCloneOptions(CLI::App* sub, CloneArgs& a, bool uncertainties) {
  if (uncertainties) {
    for (const Element e : all_elements) {
      const int k = static_cast<int>(e);
      a.sigmaOptions[k] = sub->add_option(fmt::format("--sigma-{}", element_name(e)), a.sigma[k], SIGMA_HELP[k])
                              ->type_name("SIGMA");
    }
    a.covarianceOption =
        sub->add_option("--covariance", a.covariance,
                        "the 6x6 covariance of the elements instead of --sigma-*: JSON {\"order\": [\"e\", \"q\", "
                        "\"tp\", \"node\", \"peri\", \"i\"], \"matrix\": [[...], ...]} (or \"labels\" and "
                        "\"data\"), or CSV, a header of the six names and six rows; AU, degrees and days")
            ->type_name("FILE");
  }
  a.clonesOption = sub->add_option("--clones", a.clones,
                                   fmt::format("draw N clones of the orbit from its uncertainties (default 1000 "
                                               "when uncertainties are given), 1 to {}",
                                               max_clones))
                       ->type_name("N");
  a.seedOption = sub->add_option("--seed", a.seed,
                                 fmt::format("the seed of the clones' generator, 0 to 2^64 - 1 (default {}); the "
                                             "clones are the same for any --jobs",
                                             default_clone_seed))
                     ->type_name("SEED");
}

std::optional<OrbitUncertainty> uncertaintyOption(const CloneArgs& a) {
  bool sigmas = false;
  std::array<double, element_count> sigma{};
  for (const Element e : all_elements) {
    const int k = static_cast<int>(e);
    if (const auto text = given(a.sigmaOptions[k], a.sigma[k])) {
      const std::string option = fmt::format("--sigma-{}", element_name(e));
      sigma[k] = realOption(option, *text);
      if (!(sigma[k] >= 0.0)) throw UsageError(fmt::format("{} {}: a sigma must be 0 or more", option, *text));
      sigmas = true;
    }
  }
  const std::optional<std::string> file = given(a.covarianceOption, a.covariance);
  if (file && sigmas) throw UsageError("--covariance and --sigma-* are given together: give one of them");
  try {
    if (sigmas) return OrbitUncertainty::from_sigmas(sigma);
    if (file) {
      std::ifstream in(*file, std::ios::binary);
      if (!in) throw UsageError("--covariance: cannot open " + *file);
      return read_covariance(in, *file);
    }
  } catch (const UncertaintyError& e) {
    throw UsageError(std::string("--") + (sigmas ? "sigma" : "covariance") + ": " + e.what());
  }
  return std::nullopt;
}

long clonesOption(const CloneArgs& a) {
  if (const auto n = given(a.clonesOption, a.clones)) {
    return integerOption("--clones", *n, 1, static_cast<int>(max_clones));
  }
  return 1000;
}

std::uint64_t seedOption(const CloneArgs& a) {
  const std::optional<std::string> s = given(a.seedOption, a.seed);
  if (!s) return default_clone_seed;
  std::uint64_t x = 0;
  const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), x);
  if (ec != std::errc() || end != s->data() + s->size() || s->empty()) {
    throw UsageError("--seed " + *s + ": the seed is a whole number from 0 to 18446744073709551615");
  }
  return x;
}

bool clonesAsked(const CloneArgs& a) {
  if (a.clonesOption && a.clonesOption->count() > 0) return true;
  if (a.covarianceOption && a.covarianceOption->count() > 0) return true;
  for (const CLI::Option* o : a.sigmaOptions) {
    if (o && o->count() > 0) return true;
  }
  return false;
}

}  // namespace shower::cli
