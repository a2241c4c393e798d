// The options of the clones of an uncertain orbit (predict and scan): the
// uncertainties (--sigma-q ... --sigma-tp, --covariance FILE), the number
// of clones and the generator's seed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "shower/clones.hpp"

namespace shower::cli {

struct CloneArgs {
  std::array<std::string, element_count> sigma;
  std::array<CLI::Option*, element_count> sigmaOptions{};
  std::string covariance, clones, seed;
  CLI::Option* covarianceOption = nullptr;
  CLI::Option* clonesOption = nullptr;
  CLI::Option* seedOption = nullptr;
};

// Adds --clones and --seed, and with uncertainties also --sigma-* and
// --covariance.
void addCloneOptions(CLI::App* sub, CloneArgs& a, bool uncertainties);

// The uncertainty of --sigma-* or --covariance; empty when none is given.
// Throws UsageError (a negative sigma, a covariance refused, both kinds
// given).
std::optional<OrbitUncertainty> uncertaintyOption(const CloneArgs& a);
// The number of clones (1000 unless --clones is given) and the seed.
long clonesOption(const CloneArgs& a);
std::uint64_t seedOption(const CloneArgs& a);
// True when --clones or an uncertainty option is given.
bool clonesAsked(const CloneArgs& a);

}  // namespace shower::cli
