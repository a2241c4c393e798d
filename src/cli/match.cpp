#include "cli/match.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "text/text.hpp"

namespace shower::cli {

namespace {

// A threshold: a number of at least 0.
double threshold(const std::string& option, const std::string& text) {
  const double x = realOption(option, text);
  if (!(x >= 0.0) || !std::isfinite(x)) {
    throw UsageError(option + " " + text::quoted(text) + ": a number of at least 0 is needed");
  }
  return x;
}

}  // namespace

void addMatchOptions(CLI::App& sub, MatchArgs& a, bool matches) {
  sub.add_flag("--match", a.match,
               "match each prediction against the IAU Meteor Data Center's list of showers (built in, or "
               "--showers): D_SH against a solution's mean orbit, otherwise its radiant, solar longitude "
               "and Vg");
  a.showersOption = sub.add_option("--showers", a.showers,
                                   "with --match, a newer download of the list (streamfulldata, fields "
                                   "separated by |) instead of the built-in one")
                        ->type_name("FILE");
  a.maxDshOption =
      sub.add_option("--max-dsh", a.maxDsh, "with --match, the largest D_SH of a match by the orbit (default 0.25)")
          ->type_name("D");
  a.maxSepOption = sub.add_option("--max-sep", a.maxSep,
                                  "with --match, the largest distance of the radiants of a match by the "
                                  "radiant (default 5) [degrees]")
                       ->type_name("DEG");
  a.maxDlambdaOption = sub.add_option("--max-dlambda", a.maxDlambda,
                                      "with --match, the largest difference of solar longitude of any match "
                                      "(default 10) [degrees]")
                           ->type_name("DEG");
  a.maxDvgOption = sub.add_option("--max-dvg", a.maxDvg,
                                  "with --match, the largest difference of Vg of a match by the radiant, as "
                                  "a fraction of the solution's Vg (default 0.1)")
                       ->type_name("FRACTION");
  a.allSolutionsOption = sub.add_flag("--all-solutions", a.allSolutions,
                                      "with --match, match the solutions the list marks as removed or faulty "
                                      "(status -2 and below) too");
  if (matches) {
    a.matchesOption = sub.add_option("--matches", a.matches,
                                     "with --match, the matches shown for each arc, the best first (default 1)")
                          ->type_name("N");
  }
}

MatchOptions matchOptions(const MatchArgs& a) {
  MatchOptions o;
  const std::pair<CLI::Option*, const char*> options[] = {
      {a.showersOption, "--showers"},       {a.maxDshOption, "--max-dsh"}, {a.maxSepOption, "--max-sep"},
      {a.maxDlambdaOption, "--max-dlambda"}, {a.maxDvgOption, "--max-dvg"}, {a.matchesOption, "--matches"},
      {a.allSolutionsOption, "--all-solutions"}};
  if (!a.match) {
    for (const auto& [option, name] : options) {
      if (option != nullptr && option->count() > 0) throw UsageError(std::string(name) + " is an option of --match");
    }
    return o;
  }
  if (const auto t = given(a.maxDshOption, a.maxDsh)) o.max_dsh = threshold("--max-dsh", *t);
  if (const auto t = given(a.maxSepOption, a.maxSep)) o.max_separation = threshold("--max-sep", *t);
  if (const auto t = given(a.maxDlambdaOption, a.maxDlambda)) o.max_solar_longitude = threshold("--max-dlambda", *t);
  if (const auto t = given(a.maxDvgOption, a.maxDvg)) o.max_speed_fraction = threshold("--max-dvg", *t);
  if (const auto t = given(a.matchesOption, a.matches)) o.count = integerOption("--matches", *t, 1, 100);
  o.all_solutions = a.allSolutions;
  return o;
}

std::shared_ptr<const ShowerList> showerList(const MatchArgs& a) {
  if (!a.match) return nullptr;
  const std::optional<std::string> file = given(a.showersOption, a.showers);
  if (!file) return std::shared_ptr<const ShowerList>(&builtin_shower_list(), [](const ShowerList*) {});
  if (file->empty()) throw UsageError("--showers \"\": the file's name is empty");
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw UsageError("cannot open " + *file + ": " + std::strerror(errno));
  auto list = std::make_shared<ShowerList>(read_shower_list(in, *file));
  for (const ShowerListProblem& p : list->problems) {
    std::cerr << text::escapedControls(p.file) << ":" << p.line << ": skipped: " << p.reason << "\n";
  }
  for (const ShowerListProblem& p : list->notes) {
    std::cerr << text::escapedControls(p.file) << ":" << p.line << ": note: " << p.reason << "\n";
  }
  // A list of nothing would call every prediction a new shower.
  if (list->solutions.empty()) {
    throw UsageError("--showers: no solution read from " + text::escapedControls(*file) +
                     " (read is the list's form of 26 fields separated by '|', one solution a line)");
  }
  return list;
}

}  // namespace shower::cli
