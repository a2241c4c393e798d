// The options of the matching against the list of known showers, shared by
// predict and scan: --match, --showers FILE and the thresholds.
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "shower/showers.hpp"

namespace shower::cli {

struct MatchArgs {
  bool match = false;
  bool allSolutions = false;  // --all-solutions: the removed solutions too
  std::string showers, maxDsh, maxSep, maxDlambda, maxDvg, matches;
  CLI::Option *showersOption = nullptr, *maxDshOption = nullptr, *maxSepOption = nullptr;
  CLI::Option *maxDlambdaOption = nullptr, *maxDvgOption = nullptr, *matchesOption = nullptr;
  CLI::Option* allSolutionsOption = nullptr;
};

// Adds --match, --showers, --max-dsh, --max-sep, --max-dlambda, --max-dvg,
// --all-solutions
// (and, with matches, --matches N: the matches shown for each arc).
void addMatchOptions(CLI::App& sub, MatchArgs& a, bool matches);

// The thresholds of the options (the defaults of MatchOptions where not
// given); a value that is no number of at least 0 is a usage error, and so is
// any of these options without --match.
MatchOptions matchOptions(const MatchArgs& a);

// The list to match against: --showers FILE read (its bad lines reported on
// standard error, FILE:LINE: skipped: REASON), otherwise the built-in one;
// empty without --match. A file that cannot be opened, or from which no
// solution is read, is a usage error.
std::shared_ptr<const ShowerList> showerList(const MatchArgs& a);

}  // namespace shower::cli
