// shower scan: catalogues of parent orbits (JPL's comet list, the Minor
// Planet Center's one-line elements, CSV), every object for a year or a
// range of years, as CSV or JSON Lines records on standard output. The lines
// skipped are reported on standard error with their file, line and reason,
// and a closing line there counts what was read, computed and skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/progress.hpp"
#include "shower/scan.hpp"

namespace shower::cli {

namespace {

struct ScanArgs {
  std::vector<std::string> files;
  std::string year, to, format = "csv", jobs, maxD, maxDist;
  bool allMethods = false;
};

// An input: standard input ("-") or a file, and the name its problems show.
struct Input {
  std::string shown;
  std::unique_ptr<std::ifstream> file;
  std::istream* in = nullptr;
};

std::vector<Input> openInputs(const std::vector<std::string>& files) {
  std::vector<Input> inputs;
  bool stdinNamed = false;
  for (const std::string& f : files) {
    Input input;
    if (f == "-") {
      if (stdinNamed) throw UsageError("standard input (-) is named more than once");
      stdinNamed = true;
      input.shown = "stdin";
      input.in = &std::cin;
    } else {
      input.shown = f;
      struct stat st {};
      if (::stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw UsageError("cannot read " + f + ": " + std::strerror(EISDIR));
      }
      input.file = std::make_unique<std::ifstream>(f, std::ios::binary);
      if (!*input.file) throw UsageError("cannot open " + f + ": " + std::strerror(errno));
      input.in = input.file.get();
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// True for a regular file, which can be read twice.
bool regularFile(const std::string& f) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The objects of the files, for the progress bar's total. Only regular files
// are counted: standard input, a pipe or a terminal cannot be read twice (what
// the count read would be lost to the scan), and then there is no total.
long countObjects(const std::vector<std::string>& files) {
  long n = 0;
  for (const std::string& f : files) {
    if (f == "-" || !regularFile(f)) return 0;
    std::ifstream in(f, std::ios::binary);
    CatalogueReader reader(in, f);
    CatalogueEntry e;
    while (reader.next(e)) ++n;
  }
  return n;
}

int runScan(const ScanArgs& a) {
  ScanOptions options;
  const YearRange years = yearRange(a.year, a.to.empty() ? std::nullopt : std::optional<std::string>(a.to));
  options.first_year = years.first;
  options.last_year = years.last;
  options.all_methods = a.allMethods;
  if (!a.jobs.empty()) options.jobs = integerOption("--jobs", a.jobs, 1, 4096);
  if (!a.maxD.empty()) options.max_d = realOption("--max-d", a.maxD);
  if (!a.maxDist.empty()) options.max_dist = realOption("--max-dist", a.maxDist);
  const RecordFormat format = a.format == "jsonl" ? RecordFormat::JsonLines : RecordFormat::Csv;
  std::vector<Input> inputs = openInputs(a.files);

  const bool terminal = isatty(STDERR_FILENO) == 1;
  Progress progress(terminal, terminal ? countObjects(a.files) : 0);

  std::vector<CatalogueReader> readers;
  for (Input& input : inputs) {
    readers.emplace_back(*input.in, input.shown);
    readers.back().on_problem([&progress](const CatalogueProblem& p) { progress.message(scan_problem_line(p)); });
  }
  size_t current = 0;
  const auto next = [&](CatalogueEntry& e) {
    for (; current < readers.size(); ++current) {
      if (readers[current].next(e)) return true;
    }
    return false;
  };

  if (format == RecordFormat::Csv) writeOut(csv_header());
  const ScanSummary summary = scan_lines(
      next, options, format, [](const std::string& lines) { writeOut(lines); },
      [&](long done, long) { progress.update(done); }, 0);
  flushOut();
  progress.finish();

  long unreadable = 0, outside = 0, notCatalogues = 0;
  for (const CatalogueReader& r : readers) {
    unreadable += r.unreadable();
    outside += r.out_of_range();
    notCatalogues += r.not_a_catalogue() ? 1 : 0;
  }
  std::cerr << scan_closing_line(summary, years.first, years.last, unreadable, outside, notCatalogues) << "\n";
  return unreadable > 0 ? 1 : 0;
}

}  // namespace

void addScanCommand(CLI::App& app, std::function<int()>& run) {
  auto args = std::make_shared<ScanArgs>();
  CLI::App* sub = app.add_subcommand("scan", "Predict the showers of every object of catalogues of orbits");
  sub->add_option("files", args->files,
                  "catalogues: JPL's comet list, the Minor Planet Center's one-line comet elements, or CSV "
                  "with a header line naming name,q,e,peri,node,incl and tp or peri_year,peri_month,peri_day "
                  "(recognised by their content); - for standard input")
      ->required()
      ->type_name("FILE");
  sub->add_option("--year", args->year, "year of investigation, -9999 to 9999")->required()->type_name("YEAR");
  sub->add_option("--to", args->to, "last year of a range of years of investigation")->type_name("YEAR");
  sub->add_option("--format", args->format, "csv (default) or jsonl (one JSON object a line)")
      ->check(CLI::IsMember({"csv", "jsonl"}))
      ->type_name("FORMAT");
  sub->add_flag("--all-methods", args->allMethods,
                "one record for every method of every arc, with its own values");
  sub->add_option("--max-d", args->maxD, "keep the records whose D is at most D")->type_name("D");
  sub->add_option("--max-dist", args->maxDist,
                  "keep the arcs that pass within this distance of the Earth's orbit [AU]")
      ->type_name("AU");
  sub->add_option("--jobs", args->jobs, "threads (default: all cores); the output is the same for any number")
      ->type_name("N");
  sub->footer(
      "Records: name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,node,"
      "incl,min_dist,dist,dt,status. Exit status 0 when every line could be read, 1 when some could not "
      "(the others are still written), 2 on a usage error.\n"
      "Example: shower scan tests/data/ELEMENTS.COMET --year 2026 --max-d 0.1 --max-dist 0.05");
  sub->callback([&run, args] { run = [args] { return runScan(*args); }; });
}

}  // namespace shower::cli
