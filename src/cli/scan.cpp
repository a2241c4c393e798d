// shower scan: catalogues of parent orbits (JPL's comet list, the Minor
// Planet Center's one-line elements, CSV), every object for a year or a
// range of years, as CSV or JSON Lines records on standard output. The lines
// skipped are reported on standard error with their file, line and reason,
// and a closing line there counts what was read, computed and skipped.
//
// The records go to standard output in blocks of whole lines (a reader of a
// pipe never sees half a record, even when the program is killed). SIGINT
// (Ctrl-C) and SIGTERM stop the scan between the years of the objects in
// flight: the objects computed whole are written, then the closing line, and
// the program ends with status 128 + the signal's number (130, 143); a
// second signal ends it at once.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "cli/clones.hpp"
#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/match.hpp"
#include "cli/options.hpp"
#include "text/text.hpp"
#include "cli/progress.hpp"
#include "cli/site.hpp"
#include "dialogue/console.hpp"
#include "scan/writer.hpp"
#include "shower/scan.hpp"

namespace shower::cli {

namespace {

struct ScanArgs {
  std::vector<std::string> files;
  std::string year, to, format = "csv", jobs, maxD, maxDist, object;
  bool allMethods = false;
  MatchArgs match;
  bool onlyUnknown = false;
  SiteArgs site;
  // The options given, so that an empty value is refused rather than taken
  // for an option not given.
  CLI::Option *toOption = nullptr, *jobsOption = nullptr;
  CLI::Option *maxDOption = nullptr, *maxDistOption = nullptr;
  CLI::Option* objectOption = nullptr;
  CloneArgs clones;
};

// A limit of the filters, D or a distance [AU]: a number of at least 0.
double limitOption(input::Input input, const std::string& text) {
  const input::Result<double> x = input::read_limit(input, text);
  if (!x.ok()) throw UsageError(usageMessage(x.refusal()));
  return x.value();
}

// The signal that stops the scan (0: none yet). Lock-free, so that the
// handler may set it on whichever thread the signal comes to.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) { stopSignal.store(signal); }

// SIGINT and SIGTERM set stopSignal while the scan runs; each handler is
// taken back by its first signal (SA_RESETHAND), so that a second one ends
// the program at once. The handlers before are restored at the end.
class StopSignals {
 public:
  StopSignals() {
    stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &int_);
    sigaction(SIGTERM, &action, &term_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGTERM, &term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction int_ {}, term_ {};
};

// Writes a block to standard output whole: a block of at most PIPE_BUF bytes
// goes into a pipe in one write(2). Throws OutputFailure as writeOut does.
void writeBlock(std::string_view block) {
  while (!block.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, block.data(), block.size());
    if (n >= 0) {
      block.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {  // standard output left non-blocking
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    throw OutputFailure(std::string("the output could not be written (") + std::strerror(errno) +
                        ")");
  }
}

const char* signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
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
  const YearRange years = yearRange(a.year, given(a.toOption, a.to));
  options.first_year = years.first;
  options.last_year = years.last;
  options.all_methods = a.allMethods;
  if (const auto jobs = given(a.jobsOption, a.jobs)) {
    options.jobs = integerOption("--jobs", *jobs, 1, max_scan_jobs);
  }
  if (const auto d = given(a.maxDOption, a.maxD)) options.max_d = limitOption(input::Input::MaxD, *d);
  if (const auto dist = given(a.maxDistOption, a.maxDist)) {
    options.max_dist = limitOption(input::Input::MaxDist, *dist);
  }
  options.site = siteOption(a.site, options.visibility);
  if (clonesAsked(a.clones)) {
    options.clones = clonesOption(a.clones);
    options.clone_seed = seedOption(a.clones);
  } else if (a.clones.seedOption->count() > 0) {
    throw UsageError("--seed is an option of the clones (--clones N)");
  }
  const RecordFormat format = a.format == "jsonl" ? RecordFormat::JsonLines : RecordFormat::Csv;
  const std::optional<std::string> object = given(a.objectOption, a.object);
  if (object) checkObjectQuery(*object);
  options.match = matchOptions(a.match);
  if (a.onlyUnknown && !a.match.match) throw UsageError("--only-unknown is an option of --match");
  options.only_unknown = a.onlyUnknown;
  std::vector<Input> inputs = openInputs(a.files);
  options.showers = showerList(a.match);

  // From here on SIGINT and SIGTERM stop the scan (the count of the objects
  // for the progress bar included) and it ends with its closing line.
  const StopSignals signals;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  Progress progress(terminal, terminal && !object ? countObjects(a.files) : 0);

  std::vector<CatalogueReader> readers;
  for (Input& input : inputs) {
    readers.emplace_back(*input.in, input.shown);
    readers.back().on_problem([&progress](const CatalogueProblem& p) { progress.message(scan_problem_line(p)); });
    readers.back().stop_when([] { return stopSignal.load() != 0; });
  }
  // With --object, the objects that match are found first (the catalogues
  // read whole, only the matches held), and they are the scan's objects.
  std::optional<ObjectFinder> finder;
  if (object) {
    finder.emplace(*object);
    findObjects(readers, *finder);
    if (finder->count() == 0 && stopSignal.load() == 0) {
      progress.finish();
      throw UsageError(object_search_message(*finder));
    }
  }
  size_t current = 0;
  const auto next = [&](CatalogueEntry& e) {
    if (finder) {
      if (current >= finder->found().size()) return false;
      e = finder->found()[current++];
      return true;
    }
    for (; current < readers.size(); ++current) {
      if (readers[current].next(e)) return true;
    }
    return false;
  };

  options.should_stop = [] { return stopSignal.load() != 0; };
  flushOut();  // nothing of the program's own may wait in std::cout behind the blocks
  LineBlocks out(writeBlock);
  if (format == RecordFormat::Csv) out.add(csv_header(options));
  ScanSummary summary;
  try {
    summary = scan_lines(
        next, options, format, [&](const std::string& lines) { out.add(lines); },
        [&](long done, long) { progress.update(done); }, 0);
  } catch (...) {
    // The objects emitted before the failure are written all the same.
    try {
      out.flush();
    } catch (const OutputFailure&) {
    }
    throw;
  }
  out.flush();
  progress.finish();

  long unreadable = 0, outside = 0, notCatalogues = 0;
  for (const CatalogueReader& r : readers) {
    unreadable += r.unreadable();
    outside += r.out_of_range();
    notCatalogues += r.not_a_catalogue() ? 1 : 0;
  }
  std::string closing = scan_closing_line(summary, years.first, years.last, unreadable, outside, notCatalogues);
  const int signal = stopSignal.load();
  if (signal != 0) closing += std::string("; interrupted by ") + signalName(signal);
  if (finder) {
    long read = 0;
    for (const CatalogueReader& r : readers) read += r.entries();
    std::cerr << fmt::format("shower scan: --object {}: {} of {} objects read kept ({}); the counts below are of them\n",
                             text::quoted(*object), finder->count(), read,
                             finder->exact() ? "the name or designation" : "a part of the name");
  }
  std::cerr << closing << "\n" << std::flush;
  if (signal != 0) return 128 + signal;
  return unreadable > 0 ? 1 : 0;
}

// A scan that cannot have the threads or the memory it needs ends with a
// message and status 1 (the records already written stay whole).
int runScanChecked(const ScanArgs& a) {
  try {
    return runScan(a);
  } catch (const UsageError&) {
    throw;
  } catch (const OutputFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    std::cerr << "shower: the scan ran out of memory; fewer threads (--jobs) need less\n";
  } catch (const std::system_error& e) {
    std::cerr << "shower: the scan could not go on: " << e.what()
              << "; fewer threads (--jobs) may do\n";
  } catch (const std::exception& e) {
    std::cerr << "shower: the scan could not go on: " << e.what() << "\n";
  }
  return 1;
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
  args->toOption =
      sub->add_option("--to", args->to, "last year of a range of years of investigation")->type_name("YEAR");
  sub->add_option("--format", args->format, "csv (default) or jsonl (one JSON object a line)")
      ->check(CLI::IsMember({"csv", "jsonl"}))
      ->type_name("FORMAT");
  sub->add_flag("--all-methods", args->allMethods,
                "one record for every method of every arc, with its own values");
  addSiteOptions(sub, args->site);
  args->maxDOption =
      sub->add_option("--max-d", args->maxD, "keep the records whose D is at most D (at least 0)")->type_name("D");
  args->maxDistOption = sub->add_option("--max-dist", args->maxDist,
                                        "keep the arcs that pass within this distance of the Earth's orbit "
                                        "(at least 0) [AU]")
                            ->type_name("AU");
  args->objectOption =
      sub->add_option("--object", args->object,
                      "keep the objects of this name: the whole name, a designation (109P, C/1995 O1, 2003 EH1), "
                      "a number (3200) or a name (Phaethon), in any case; failing any, the objects whose name "
                      "holds it")
          ->type_name("NAME");
  args->jobsOption = sub->add_option("--jobs", args->jobs,
                                     fmt::format("threads, 1 to {} (default: all cores); the output "
                                                 "is the same for any number",
                                                 max_scan_jobs))
                         ->type_name("N");
  addMatchOptions(*sub, args->match, false);
  sub->add_flag("--only-unknown", args->onlyUnknown,
                "with --match, keep only the records whose prediction matches no known shower (the "
                "candidates for new showers)");
  addCloneOptions(sub, args->clones, false);
  sub->footer(
      "Records: name,year,arc,method,d,alpha,delta,vg,vh,solar_longitude,max_jd,max_date,q,e,peri,node,"
      "incl,min_dist,dist,dt,status,epoch_jd,max_utc; with a site radiant_alt,radiant_az,sun_alt,moon_alt,"
      "moon_illum,moon_sep,dark_start_utc,dark_end_utc,best_utc,best_alt; with --match iau_no,iau_code,iau_name,"
      "iau_status,match_dsh,match_sep; with --clones, for the objects whose catalogue gives sigma columns "
      "(sigma_q, sigma_e, sigma_w, sigma_om, sigma_i, sigma_tp), the clones' spread: alpha_sd,"
      "delta_sd,radiant_r1,max_sd_days,applies_share,within_001_share. Exit status 0 when every line could be read, 1 when some could not "
      "(the others are still written) or when standard output, memory or threads fail, 2 on a usage "
      "error, a file that cannot be opened or an --object that matches nothing, 130 or 143 when stopped by SIGINT (Ctrl-C) or "
      "SIGTERM (the objects computed whole are written, then the closing line).\n"
      "Catalogues compressed with gzip (.gz) are read as they are.\n"
      "Example: shower scan tests/data/ELEMENTS.COMET --year 2026 --max-d 0.1 --max-dist 0.05");
  sub->callback([&run, args] { run = [args] { return runScanChecked(*args); }; });
}

}  // namespace shower::cli
