// shower predict: the prediction for one orbit, given as options, for a year
// or a range of years; as text, one JSON object, or the CSV records of scan.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fstream>
#include <iostream>

#include "cli/clones.hpp"
#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/match.hpp"
#include "cli/options.hpp"
#include "cli/site.hpp"
#include "cli/text.hpp"
#include "dialogue/console.hpp"
#include <fmt/format.h>

#include "shower/clones.hpp"
#include "shower/json.hpp"
#include "shower/scan.hpp"
#include "text/text.hpp"

namespace shower::cli {

namespace {

struct PredictArgs {
  OrbitOptions orbit;
  std::string perihelion, tp;  // the texts of --perihelion and --tp, when given
  std::string epoch;           // the text of --epoch, when given
  std::string year;
  std::string to;  // the text of --to, when given
  std::string format = "text";
  std::string name;
  std::string object;
  std::vector<std::string> catalogues;
  bool allMethods = false;
  SiteArgs site;
  CloneArgs clones;
  std::string jobs, clonesOut;
  CLI::Option* jobsOption = nullptr;
  CLI::Option* clonesOutOption = nullptr;
  // The options given, whatever their text (an empty text is a value too,
  // refused by its reader, never taken for an option left out).
  CLI::Option* perihelionOption = nullptr;
  CLI::Option* tpOption = nullptr;
  CLI::Option* epochOption = nullptr;
  CLI::Option* toOption = nullptr;
  CLI::Option* nameOption = nullptr;
  CLI::Option* objectOption = nullptr;
  CLI::Option* catalogueOption = nullptr;
  // The options of the orbit, in the order of their help.
  std::vector<CLI::Option*> orbitOptions;
  MatchArgs match;
};

// The object of --object in the catalogues of --catalogue: the one entry
// whose name or designation it is, or else the one whose name holds it.
// None, or more than one, is a usage error that lists the candidates.
std::optional<CatalogueEntry> objectOf(const std::string& query, const std::vector<std::string>& files,
                                       std::string& file) {
  std::vector<Input> inputs = openInputs(files);
  std::vector<CatalogueReader> readers;
  std::vector<CatalogueProblem> problems;
  // Each catalogue's last problem: the one that ended its reading, when it
  // could not be read to its end.
  std::vector<std::optional<CatalogueProblem>> last(inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    readers.emplace_back(*inputs[k].in, inputs[k].shown);
    readers.back().on_problem([&problems, &last, k](const CatalogueProblem& p) {
      if (problems.empty()) problems.push_back(p);
      if (p.unreadable) last[k] = p;
    });
  }
  ObjectFinder finder(query, max_candidates_listed);
  findObjects(readers, finder);
  // A catalogue not read to its end (a read error, damaged or cut gzip data,
  // a file of no known format) may have held the object, or a second one of
  // the name: the object found cannot be known to be the only one, nor the
  // absence to be one. No prediction, status 1, as a scan of such a file.
  bool incomplete = false;
  for (std::size_t k = 0; k < readers.size(); ++k) {
    if (!readers[k].cut_short() && !readers[k].not_a_catalogue()) continue;
    incomplete = true;
    if (last[k]) std::cerr << "shower: " << scan_problem_line(*last[k]) << "\n";
  }
  if (incomplete) {
    std::cerr << "shower: --object \"" << text::escapedControls(query)
              << "\": a catalogue could not be read to its end, so the object found cannot be known to be the "
                 "only one of the name (nor its absence): no prediction\n";
    return std::nullopt;
  }
  if (finder.count() == 1) {
    file = finder.files().front();
    return finder.found().front();
  }
  std::string message = object_search_message(finder);
  if (finder.count() == 0) {
    long objects = 0;
    for (const CatalogueReader& r : readers) objects += r.entries();
    message += " among the " + std::to_string(objects) + " objects of the catalogues";
    // What was not read may have held it.
    if (!problems.empty()) message += " (some lines could not be taken: the first, " + scan_problem_line(problems[0]) + ")";
  } else {
    message += "\ngive one of them (the whole name, or its designation)";
  }
  throw UsageError(message);
}

int runPredict(PredictArgs a) {
  // Everything is checked before anything is written. The options of the
  // CSV records are refused with the other formats, which would ignore them.
  if (a.format != "csv") {
    if (a.allMethods) {
      throw UsageError("--all-methods is an option of --format csv (the text and JSON hold every method)");
    }
    if (a.nameOption->count() > 0) throw UsageError("--name is an option of --format csv (its name column)");
  }
  if (a.nameOption->count() > 0 && a.name.empty()) throw UsageError("--name \"\": the name is empty");
  const MatchOptions matching = matchOptions(a.match);
  a.orbit.perihelion = given(a.perihelionOption, a.perihelion);
  a.orbit.tp = given(a.tpOption, a.tp);
  a.orbit.epoch = given(a.epochOption, a.epoch);
  const std::optional<std::string> object = given(a.objectOption, a.object);
  if (object) {
    checkObjectQuery(*object);
    for (const CLI::Option* o : a.orbitOptions) {
      if (o->count() > 0) {
        throw UsageError("--object and " + o->get_name() +
                         " are given together: the orbit is either the object's, from its catalogue, or the "
                         "one given by --q, --e, --peri, --node, --incl and --perihelion or --tp");
      }
    }
    if (a.catalogues.empty()) throw UsageError("--object needs --catalogue FILE...: the catalogues to find it in");
  } else {
    if (a.catalogueOption->count() > 0) throw UsageError("--catalogue is an option of --object");
    for (std::size_t k = 0; k < 5; ++k) {
      if (a.orbitOptions[k]->count() == 0) {
        throw UsageError(a.orbitOptions[k]->get_name() + " is required (or --object NAME --catalogue FILE)");
      }
    }
  }
  const YearRange years = yearRange(a.year, given(a.toOption, a.to));
  VisibilityOptions seen;
  const std::optional<Site> site = siteOption(a.site, seen);
  std::string objectFile;
  const std::optional<CatalogueEntry> entry = object ? objectOf(*object, a.catalogues, objectFile) : std::nullopt;
  if (object && !entry) return 1;
  const ParentOrbit orbit = entry ? entry->orbit : orbitOption(a.orbit);
  if (entry && a.nameOption->count() == 0) a.name = entry->name;
  // The clones: the uncertainties of the options, or else those of the
  // object's catalogue.
  std::optional<OrbitUncertainty> uncertainty = uncertaintyOption(a.clones);
  const bool clones = clonesAsked(a.clones);
  if (!clones) {
    if (a.clones.seedOption->count() > 0) throw UsageError("--seed is an option of the clones (--clones N)");
    if (a.clonesOutOption->count() > 0) throw UsageError("--clones-out is an option of the clones (--clones N)");
    if (a.jobsOption->count() > 0) throw UsageError("--jobs is an option of the clones (--clones N)");
  }
  if (clones && !uncertainty) {
    if (entry && entry->uncertainty) {
      uncertainty = entry->uncertainty;
    } else {
      throw UsageError("--clones needs the uncertainties of the orbit: --sigma-q, --sigma-e, --sigma-peri, "
                       "--sigma-node, --sigma-incl, --sigma-tp or --covariance FILE (or an --object whose "
                       "catalogue has sigma columns)");
    }
  }
  std::vector<Prediction> predictions;
  const std::shared_ptr<const ShowerList> showers = showerList(a.match);
  std::vector<CloneResult> cloneResults;
  if (clones) {
    CloneOptions co;
    co.clones = clonesOption(a.clones);
    co.seed = seedOption(a.clones);
    if (const auto jobs = given(a.jobsOption, a.jobs)) co.jobs = integerOption("--jobs", *jobs, 1, max_scan_jobs);
    // Every clone's records, all methods of both arcs, after its index.
    std::unique_ptr<std::ofstream> out;
    if (const auto file = given(a.clonesOutOption, a.clonesOut)) {
      out = std::make_unique<std::ofstream>(*file, std::ios::binary);
      if (!*out) throw UsageError("--clones-out: cannot write " + *file);
      *out << "clone," << csv_header();
    }
    ScanOptions every;
    every.all_methods = true;
    const std::string name = a.name;
    cloneResults = predict_clones(orbit, *uncertainty, years.first, years.last, co,
                                  [&](std::int64_t k, const Prediction& p) {
                                    if (!out) return;
                                    for (const ScanRecord& r : scan_records(name, p, every)) {
                                      *out << k << ',' << format_record(r, RecordFormat::Csv);
                                    }
                                  });
    if (out) {
      out->flush();
      if (!*out) throw OutputFailure("--clones-out: the clones' records could not be written");
    }
    for (const CloneResult& r : cloneResults) predictions.push_back(r.nominal);
  } else {
    Workspace ws;
    for (int y = years.first; y <= years.last; ++y) predictions.push_back(predict(orbit, y, ws));
  }

  if (a.format == "json") {
    const std::optional<JsonSite> sky = site ? std::optional<JsonSite>(JsonSite{*site, seen}) : std::nullopt;
    const JsonSite* where = sky ? &*sky : nullptr;
    writeOut(clones ? prediction_json(cloneResults, showers.get(), matching, where)
                    : prediction_json(predictions, showers.get(), matching, where));
  } else if (a.format == "csv") {
    ScanOptions options;
    options.all_methods = a.allMethods;
    options.showers = showers;
    options.match = matching;
    options.site = site;
    options.visibility = seen;
    writeOut(csv_header(options));
    for (const Prediction& p : predictions) {
      for (const ScanRecord& r : scan_records(a.name, p, options)) writeOut(format_record(r, RecordFormat::Csv));
    }
  } else {
    if (entry) writeOut("Object: " + entry->name + " (" + objectFile + ", line " + std::to_string(entry->line) + ")\n");
    writeOut(orbitText(orbit));
    for (size_t k = 0; k < predictions.size(); ++k) {
      const Prediction& p = predictions[k];
      writeOut(predictionText(p, showers.get(), matching, clones ? &cloneResults[k].summary : nullptr));
      if (site) writeOut(visibilityText(p, *site, seen));
    }
  }
  return 0;
}

}  // namespace

void addPredictCommand(CLI::App& app, std::function<int()>& run) {
  auto args = std::make_shared<PredictArgs>();
  CLI::App* sub = app.add_subcommand("predict", "Predict the showers of one parent orbit, for a year or a range of years");
  args->orbitOptions.push_back(
      sub->add_option("--q", args->orbit.q, "perihelion distance [AU], greater than 1e-08 and less than 10")
          ->type_name("AU"));
  args->orbitOptions.push_back(
      sub->add_option("--e", args->orbit.e, "eccentricity, from 0 to less than 10")->type_name("E"));
  args->orbitOptions.push_back(
      sub->add_option("--peri", args->orbit.peri, "argument of perihelion [degrees, J2000.0], 0 to less than 360")
          ->type_name("DEG"));
  args->orbitOptions.push_back(
      sub->add_option("--node", args->orbit.node,
                      "longitude of the ascending node [degrees, J2000.0], 0 to less than 360")
          ->type_name("DEG"));
  args->orbitOptions.push_back(
      sub->add_option("--incl", args->orbit.incl, "inclination [degrees, J2000.0], 0 to less than 180")
          ->type_name("DEG"));
  args->perihelionOption =
      sub->add_option("--perihelion", args->perihelion,
                      "date of the perihelion passage (TT), the day with its fraction, e.g. 1992-12-11.99978, "
                      "or a date and time of ISO 8601, TT, e.g. 1992-12-11T23:59:41, or UTC with Z or an offset, "
                      "e.g. 1992-12-11T23:58:42Z or 1992-12-12T00:58:42+01:00, turned to TT")
          ->type_name("YYYY-MM-DD.ddddd");
  args->tpOption =
      sub->add_option("--tp", args->tp, "the perihelion passage as a Julian date (TT)")->type_name("JD");
  args->perihelionOption->excludes(args->tpOption);
  args->epochOption =
      sub->add_option("--epoch", args->epoch,
                      "the epoch of the elements, a date (TT, or UTC with Z) as --perihelion takes it or a Julian date, e.g. "
                      "2460200.5; written in the outputs, and a year far from it is noted")
          ->type_name("DATE|JD");
  args->orbitOptions.push_back(args->perihelionOption);
  args->orbitOptions.push_back(args->tpOption);
  args->orbitOptions.push_back(args->epochOption);
  sub->add_option("--year", args->year, "year of investigation, -9999 to 9999")->required()->type_name("YEAR");
  args->toOption =
      sub->add_option("--to", args->to, "last year of a range of years of investigation")->type_name("YEAR");
  addSiteOptions(sub, args->site);
  sub->add_option("--format", args->format,
                  "text (default): readable; json: one object; csv: the records of scan")
      ->check(CLI::IsMember({"text", "json", "csv"}))
      ->type_name("FORMAT");
  args->nameOption =
      sub->add_option("--name", args->name, "with --format csv, the name written in the records")->type_name("NAME");
  args->objectOption =
      sub->add_option("--object", args->object,
                      "the parent body by its name in the catalogues of --catalogue, instead of its orbit: the "
                      "whole name, a designation (109P, C/1995 O1, 2003 EH1), a number (3200) or a name "
                      "(Phaethon), in any case; failing any, the one object whose name holds it")
          ->type_name("NAME");
  args->catalogueOption =
      sub->add_option("--catalogue", args->catalogues,
                      "with --object, the catalogues to find it in, as scan reads them (- for standard input; "
                      "gzip files too)")
          ->type_name("FILE")
          ->expected(1, -1);
  sub->add_flag("--all-methods", args->allMethods,
                "with --format csv, one record for every method of every arc instead of the best method");
  addMatchOptions(*sub, args->match, true);
  addCloneOptions(sub, args->clones, true);
  args->jobsOption = sub->add_option("--jobs", args->jobs,
                                     fmt::format("threads of the clones, 1 to {} (default: all cores); the output "
                                                 "is the same for any number",
                                                 max_scan_jobs))
                         ->type_name("N");
  args->clonesOutOption =
      sub->add_option("--clones-out", args->clonesOut,
                      "with the clones, write every clone's records (every method of both arcs) to FILE as CSV: "
                      "the clone's index, then the fields of --format csv")
          ->type_name("FILE");
  sub->footer("For each arc of the orbit and each of the six methods: the radiant, the speeds, the date of "
              "the maximum, the fitted orbit and its D; the best method of each arc and the arc's nearest "
              "approach to the Earth's orbit. Exit status 0; 1 when standard output cannot be written; 2 "
              "on a usage error (nothing is written then).\n"
              "Example: shower predict --q 0.95951616 --e 0.96322576 --peri 152.98217 --node 139.38119 "
              "--incl 113.45382 --perihelion 1992-12-11.99978 --year 2026");
  sub->callback([&run, args] { run = [args] { return runPredict(*args); }; });
}

}  // namespace shower::cli
