// The lines a scan reports besides its records: a line of a catalogue that
// was not taken, and the closing count. The command line writes them on
// standard error, the web server in the summary of its answer.
#include <fmt/format.h>

#include "shower/scan.hpp"
#include "text/text.hpp"

namespace shower {

std::string scan_problem_line(const CatalogueProblem& p) {
  // The file's name as given, with its control characters escaped: a name
  // may hold any byte but '/' and NUL, and a message must not move the
  // cursor or clear the screen of the terminal it is written to.
  return fmt::format("{}:{}: {}: {}", text::escapedControls(p.file), p.line, p.unreadable ? "cannot be read" : "skipped",
                     p.reason);
}

std::string scan_closing_line(const ScanSummary& summary, int first_year, int last_year,
                              std::int64_t unreadable, std::int64_t outside, std::int64_t not_catalogues) {
  const std::string span = first_year == last_year ? std::to_string(first_year)
                                                   : fmt::format("{} to {}", first_year, last_year);
  // A file of no known format has one problem, counted as unreadable by
  // its reader, but it holds no object: it is counted apart.
  const std::int64_t lines = unreadable - not_catalogues;
  const std::string files =
      not_catalogues == 0 ? ""
      : not_catalogues == 1 ? "; 1 file not a catalogue of a known format"
                            : fmt::format("; {} files not catalogues of a known format", not_catalogues);
  // Objects whose elements are far from a year of the range are counted
  // only when there are any: most catalogues' epochs are recent.
  const std::string far =
      summary.far_from_epoch == 0 ? ""
      : summary.far_from_epoch == 1
          ? "; 1 object far from its elements' epoch (perturbations since then not taken into account)"
          : fmt::format("; {} objects far from their elements' epoch (perturbations since then not taken "
                        "into account)",
                        summary.far_from_epoch);
  return fmt::format(
      "shower scan: {} objects read, {} computed for {}, {} skipped ({} outside the ranges, {} "
      "unreadable){}; {} methods stopped by a failed consistency check{}",
      summary.objects + lines + outside, summary.objects, span, lines + outside, outside, lines, files,
      summary.stopped_methods, far);
}

}  // namespace shower
