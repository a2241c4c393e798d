// The lines a scan reports besides its records: a line of a catalogue that
// was not taken, and the closing count. The command line writes them on
// standard error, the web server in the summary of its answer.
#include <fmt/format.h>

#include "shower/scan.hpp"

namespace shower {

std::string scan_problem_line(const CatalogueProblem& p) {
  return fmt::format("{}:{}: {}: {}", p.file, p.line, p.unreadable ? "cannot be read" : "skipped",
                     p.reason);
}

std::string scan_closing_line(const ScanSummary& summary, int first_year, int last_year,
                              long unreadable, long outside) {
  const std::string span = first_year == last_year ? std::to_string(first_year)
                                                   : fmt::format("{} to {}", first_year, last_year);
  return fmt::format(
      "shower scan: {} objects read, {} computed for {}, {} skipped ({} outside the ranges, {} "
      "unreadable); {} methods stopped by a failed consistency check",
      summary.objects + unreadable + outside, summary.objects, span, unreadable + outside, outside,
      unreadable, summary.stopped_methods);
}

}  // namespace shower
