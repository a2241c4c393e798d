// shower predict: the prediction for one orbit, given as options, for a year
// or a range of years; as text, one JSON object, or the CSV records of scan.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "cli/site.hpp"
#include "cli/text.hpp"
#include "shower/json.hpp"
#include "shower/scan.hpp"

namespace shower::cli {

namespace {

struct PredictArgs {
  OrbitOptions orbit;
  std::string perihelion, tp;  // the texts of --perihelion and --tp, when given
  std::string year;
  std::string to;  // the text of --to, when given
  std::string format = "text";
  std::string name;
  bool allMethods = false;
  SiteArgs site;
  // The options given, whatever their text (an empty text is a value too,
  // refused by its reader, never taken for an option left out).
  CLI::Option* perihelionOption = nullptr;
  CLI::Option* tpOption = nullptr;
  CLI::Option* toOption = nullptr;
  CLI::Option* nameOption = nullptr;
};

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
  a.orbit.perihelion = given(a.perihelionOption, a.perihelion);
  a.orbit.tp = given(a.tpOption, a.tp);
  const ParentOrbit orbit = orbitOption(a.orbit);
  const YearRange years = yearRange(a.year, given(a.toOption, a.to));
  VisibilityOptions seen;
  const std::optional<Site> site = siteOption(a.site, seen);
  std::vector<Prediction> predictions;
  Workspace ws;
  for (int y = years.first; y <= years.last; ++y) predictions.push_back(predict(orbit, y, ws));

  if (a.format == "json") {
    writeOut(prediction_json(predictions));
  } else if (a.format == "csv") {
    ScanOptions options;
    options.all_methods = a.allMethods;
    options.site = site;
    options.visibility = seen;
    writeOut(csv_header(site.has_value()));
    for (const Prediction& p : predictions) {
      for (const ScanRecord& r : scan_records(a.name, p, options)) writeOut(format_record(r, RecordFormat::Csv));
    }
  } else {
    writeOut(orbitText(orbit));
    for (const Prediction& p : predictions) {
      writeOut(predictionText(p));
      if (site) writeOut(visibilityText(p, *site, seen));
    }
  }
  return 0;
}

}  // namespace

void addPredictCommand(CLI::App& app, std::function<int()>& run) {
  auto args = std::make_shared<PredictArgs>();
  CLI::App* sub = app.add_subcommand("predict", "Predict the showers of one parent orbit, for a year or a range of years");
  sub->add_option("--q", args->orbit.q, "perihelion distance [AU], greater than 1e-08 and less than 10")
      ->required()
      ->type_name("AU");
  sub->add_option("--e", args->orbit.e, "eccentricity, from 0 to less than 10")->required()->type_name("E");
  sub->add_option("--peri", args->orbit.peri, "argument of perihelion [degrees, J2000.0], 0 to less than 360")
      ->required()
      ->type_name("DEG");
  sub->add_option("--node", args->orbit.node,
                  "longitude of the ascending node [degrees, J2000.0], 0 to less than 360")
      ->required()
      ->type_name("DEG");
  sub->add_option("--incl", args->orbit.incl, "inclination [degrees, J2000.0], 0 to less than 180")
      ->required()
      ->type_name("DEG");
  args->perihelionOption =
      sub->add_option("--perihelion", args->perihelion,
                      "date of the perihelion passage (TT), the day with its fraction, e.g. 1992-12-11.99978, "
                      "or a date and time of ISO 8601 in TT, e.g. 1992-12-11T23:59:41 (a time in UTC, with Z "
                      "or an offset, is refused)")
          ->type_name("YYYY-MM-DD.ddddd");
  args->tpOption =
      sub->add_option("--tp", args->tp, "the perihelion passage as a Julian date (TT)")->type_name("JD");
  args->perihelionOption->excludes(args->tpOption);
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
  sub->add_flag("--all-methods", args->allMethods,
                "with --format csv, one record for every method of every arc instead of the best method");
  sub->footer("For each arc of the orbit and each of the six methods: the radiant, the speeds, the date of "
              "the maximum, the fitted orbit and its D; the best method of each arc and the arc's nearest "
              "approach to the Earth's orbit. Exit status 0; 1 when standard output cannot be written; 2 "
              "on a usage error (nothing is written then).\n"
              "Example: shower predict --q 0.95951616 --e 0.96322576 --peri 152.98217 --node 139.38119 "
              "--incl 113.45382 --perihelion 1992-12-11.99978 --year 2026");
  sub->callback([&run, args] { run = [args] { return runPredict(*args); }; });
}

}  // namespace shower::cli
