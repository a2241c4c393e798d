#include "server/api.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <sstream>

#include "text/text.hpp"
#include "server/http_message.hpp"
#include "server/json_object.hpp"
#include "shower/catalogue.hpp"
#include "shower/input.hpp"
#include "shower/json.hpp"
#include "shower/orbit.hpp"
#include "shower/showers.hpp"

namespace shower::server {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using input::Input;
using input::Problem;

// The values of the form and of predict's options, each with its field.
struct FieldOption {
  Field field;
  const char* option;
  bool integer;
};
constexpr FieldOption field_options[] = {
    {Field::PerihelionDistance, "q", false},
    {Field::Eccentricity, "e", false},
    {Field::ArgumentOfPerihelion, "peri", false},
    {Field::AscendingNode, "node", false},
    {Field::Inclination, "incl", false},
    {Field::PerihelionYear, "perihelion_year", true},
    {Field::PerihelionMonth, "perihelion_month", true},
    {Field::PerihelionDay, "perihelion_day", false},
    {Field::PerihelionJulianDate, "tp", false},
    {Field::Year, "year", true},
};

// The member of a request (JSON or query) that gives an input: predict's
// options without their dashes, max_d and max_dist with an underscore.
std::string member_name(Input input) {
  switch (input) {
    case Input::Q: return "q";
    case Input::E: return "e";
    case Input::Peri: return "peri";
    case Input::Node: return "node";
    case Input::Incl: return "incl";
    case Input::Perihelion: return "perihelion";
    case Input::Tp: return "tp";
    case Input::Year: return "year";
    case Input::To: return "to";
    case Input::MaxD: return "max_d";
    case Input::MaxDist: return "max_dist";
    case Input::Epoch: return "epoch";
  }
  return "value";
}

// The error of one member: its message and, for a value outside its range,
// the field in words, the value and the range.
[[noreturn]] void refuse(const std::string& member, const std::string& message,
                         std::optional<Field> field = std::nullopt) {
  json details{{"field", member}};
  if (field) {
    details["name"] = field_name(*field);
    details["range"] = describe_range(*field);
  }
  throw RequestError(400, message, details);
}

// The same with the value as it was given: a number when it reads as one,
// otherwise its text.
[[noreturn]] void refuse(const std::string& member, const std::string& message, std::optional<Field> field,
                         const std::string& text) {
  json details{{"field", member}, {"value", text}};
  if (text::isNumber(text)) {
    try {
      details["value"] = text::number(text, member);
    } catch (const text::Unreadable&) {
    }
  }
  if (field) {
    details["name"] = field_name(*field);
    details["range"] = describe_range(*field);
  }
  throw RequestError(400, message, details);
}

// A refusal of the input readers as the API's error: the message with the
// members' names, the member, and the value as given where there is one.
[[noreturn]] void refuse(const input::Refusal& r) {
  const std::string member = member_name(r.input);
  switch (r.problem) {
    case Problem::Missing: refuse(member, input::message(r, member_name), r.field);
    case Problem::PerihelionChoice:
      refuse(member,
             "give the perihelion passage as perihelion \"YYYY-MM-DD.ddddd\" or \"YYYY-MM-DDThh:mm:ss\" (TT) or "
             "as tp (its Julian date), one of the two");
    default: refuse(member, input::message(r, member_name), r.field, r.value);
  }
}

template <typename T>
T value_of(const input::Result<T>& result) {
  if (!result.ok()) refuse(result.refusal());
  return result.value();
}

// The text a member stands for as an option's value: a number as written,
// a string as it is. Other kinds are refused.
std::optional<std::string> option_text(const std::map<std::string, JsonMember>& members,
                                       const std::string& key, bool string_only = false) {
  const auto it = members.find(key);
  if (it == members.end() || it->second.kind == JsonMember::Kind::Null) return std::nullopt;
  const JsonMember& m = it->second;
  const bool number = m.kind == JsonMember::Kind::Number;
  if ((number && !string_only) || m.kind == JsonMember::Kind::String) return m.text;
  refuse(key, key + " must be " + (string_only ? "a string" : "a number") + ", not " +
                  kind_name(m.kind));
}

// A threshold of the matching: a number of at least 0.
double match_limit(const std::string& key, const std::string& text) {
  const std::optional<double> x = text::decimal(text);
  if (!x || !std::isfinite(*x) || *x < 0.0) {
    refuse(key, key + " \"" + text + "\": a number of at least 0 is needed", std::nullopt, text);
  }
  return *x;
}

// The members of the matching (predict's options --max-dsh ... without their
// dashes), read with value; matches only for predict.
const std::vector<std::string> match_keys = {"max_dsh", "max_sep", "max_dlambda", "max_dvg"};

MatchOptions match_options(const std::function<std::optional<std::string>(const std::string&)>& value,
                           bool match, bool matches) {
  MatchOptions o;
  std::vector<std::string> keys = match_keys;
  if (matches) keys.push_back("matches");
  for (const std::string& key : keys) {
    const std::optional<std::string> t = value(key);
    if (!t) continue;
    if (!match) refuse(key, key + " is an option of match");
    if (key == "max_dsh") o.max_dsh = match_limit(key, *t);
    if (key == "max_sep") o.max_separation = match_limit(key, *t);
    if (key == "max_dlambda") o.max_solar_longitude = match_limit(key, *t);
    if (key == "max_dvg") o.max_speed_fraction = match_limit(key, *t);
    if (key == "matches") {
      const double n = match_limit(key, *t);
      if (n != std::floor(n) || n < 1.0 || n > 100.0) refuse(key, key + " \"" + *t + "\": a whole number from 1 to 100");
      o.count = static_cast<int>(n);
    }
  }
  return o;
}

// An observer's site from its members' texts (lat and lon needed, height 0
// when absent), checked as the command line checks --site: a value out of
// its range is refused naming its member (prefix "site." for predict's
// object, nothing for scan's query parameters).
Site site_of(const std::string& prefix, const std::optional<std::string>& lat,
             const std::optional<std::string>& lon, const std::optional<std::string>& height) {
  const std::string names[3] = {prefix + "lat", prefix + "lon", prefix + "height"};
  const std::optional<std::string> texts[3] = {lat, lon, height ? height : std::optional<std::string>("0")};
  double x[3];
  for (int k = 0; k < 3; ++k) {
    if (!texts[k]) refuse(names[k], names[k] + " is needed for a site (with " + names[1 - k] + ")");
    const std::optional<double> v = text::decimal(*texts[k]);
    if (!v) refuse(names[k], names[k] + " \"" + *texts[k] + "\": not a number", std::nullopt, *texts[k]);
    x[k] = *v;
  }
  try {
    return make_site(x[0], x[1], x[2]);
  } catch (const SiteError& e) {
    const int k = static_cast<int>(e.field());
    json details{{"field", names[k]}, {"name", site_field_name(e.field())}, {"value", x[k]}};
    throw RequestError(400, names[k] + ": " + e.what(), details);
  }
}

// The darkness of its member's text.
Darkness darkness_of(const std::string& text) {
  const std::optional<Darkness> d = darkness_from_name(text);
  if (!d) refuse("darkness", "darkness \"" + text + "\": nautical or astronomical", std::nullopt, text);
  return *d;
}

}  // namespace

RequestError::RequestError(int status, const std::string& message, nlohmann::json details)
    : status_(status), body_(json{{"error", message}}), message_(message) {
  for (auto& [key, value] : details.items()) body_[key] = value;
}

std::string ranges_json() {
  json fields = json::array();
  for (const FieldOption& f : field_options) {
    const FieldRange r = field_range(f.field);
    fields.push_back({{"field", f.option},
                      {"name", field_name(f.field)},
                      {"lower", r.lower},
                      {"lower_included", r.lower_included},
                      {"upper", r.upper},
                      {"upper_included", r.upper_included},
                      {"unit", r.unit},
                      {"integer", f.integer},
                      {"range", describe_range(f.field)}});
  }
  return json{{"fields", fields}}.dump() + "\n";
}

PredictRequest parse_predict_request(std::string_view body) {
  std::map<std::string, JsonMember> members;
  try {
    members = parse_json_object(body);
  } catch (const BadRequest& e) {
    throw RequestError(400, e.what());
  }
  static const std::vector<std::string> known = {"q",  "e",    "peri", "node",  "incl", "perihelion", "tp",
                                                 "epoch", "year", "to", "format", "match", "max_dsh", "max_sep",
                                                 "max_dlambda", "max_dvg", "matches", "site", "darkness",
                                                 "night", "clones", "seed", "sigma", "covariance"};
  for (const auto& [key, member] : members) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      refuse(key, "unknown member \"" + key + "\": the options are q, e, peri, node, incl, "
                  "perihelion (YYYY-MM-DD.ddddd or YYYY-MM-DDThh:mm:ss, TT) or tp (Julian date), year and "
                  "optionally to, epoch (a date or a Julian date, TT), match, max_dsh, max_sep, max_dlambda, max_dvg, "
                  "matches, site ({\"lat\", \"lon\", \"height\"}), darkness and night, and for clones of an "
                  "uncertain orbit sigma or covariance, clones and seed");
    }
  }
  if (const auto format = option_text(members, "format", true); format && *format != "json") {
    refuse("format", "format \"" + *format + "\": the API answers with predict's JSON only");
  }

  // Each member is read once, as the command line reads its option, in the
  // readers' order: a member of the wrong kind is refused when its turn comes.
  const input::Source source = [&](Input in) {
    return option_text(members, member_name(in), in == Input::Perihelion);
  };
  PredictRequest request;
  if (const auto it = members.find("match"); it != members.end() && it->second.kind != JsonMember::Kind::Null) {
    if (it->second.kind != JsonMember::Kind::Boolean) {
      refuse("match", std::string("match must be true or false, not ") + kind_name(it->second.kind));
    }
    request.match = it->second.text == "true";
  }
  request.match_options = match_options([&](const std::string& key) { return option_text(members, key); },
                                        request.match, true);
  // The site: an object of lat, lon and height (numbers, or their texts),
  // read by nlohmann's parser, whose doubles are the nearest to the
  // numbers' texts as the command line's are; written back in the shortest
  // form that reads to them.
  if (const auto it = members.find("site"); it != members.end() && it->second.kind != JsonMember::Kind::Null) {
    const json whole = json::parse(body);
    const json& site = whole["site"];
    if (!site.is_object()) refuse("site", "site must be an object {\"lat\", \"lon\", \"height\"}");
    const auto member = [&](const char* key) -> std::optional<std::string> {
      if (!site.contains(key) || site[key].is_null()) return std::nullopt;
      const json& v = site[key];
      if (v.is_number()) return v.dump();
      if (v.is_string()) return v.get<std::string>();
      refuse(std::string("site.") + key, std::string("site.") + key + " must be a number");
    };
    for (const auto& [key, value] : site.items()) {
      if (key != "lat" && key != "lon" && key != "height") {
        refuse("site." + key, "unknown member \"" + key + "\" of site: its members are lat, lon and height");
      }
    }
    request.site = site_of("site.", member("lat"), member("lon"), member("height"));
  }
  if (const auto darkness = option_text(members, "darkness", true)) {
    if (!request.site) refuse("darkness", "darkness is an option of site");
    request.visibility.darkness = darkness_of(*darkness);
  }
  if (const auto it = members.find("night"); it != members.end() && it->second.kind != JsonMember::Kind::Null) {
    if (it->second.kind != JsonMember::Kind::Boolean) {
      refuse("night", std::string("night must be true or false, not ") + kind_name(it->second.kind));
    }
    if (!request.site) refuse("night", "night is an option of site");
    request.visibility.night_table = it->second.text == "true";
  }
  request.orbit = value_of(input::read_orbit(source));
  const input::YearRange years = value_of(input::read_years(source));
  request.first_year = years.first;
  request.last_year = years.last;
  // One answer holds at most so many years (about 6 kB of JSON each): a
  // longer range is asked for in pieces.
  if (years.last - years.first + 1 > max_predict_years) {
    refuse("to", "at most " + std::to_string(max_predict_years) +
                     " years in one request: ask for the range in pieces");
  }
  request.clones = read_predict_clones(body, [&](const std::string& key) { return option_text(members, key); });
  return request;
}

YearContexts::YearContexts(std::size_t capacity) : capacity_(capacity) {}

std::shared_ptr<const YearContext> YearContexts::get(int year) {
  std::shared_future<std::shared_ptr<const YearContext>> entry;
  bool build = false;
  std::promise<std::shared_ptr<const YearContext>> promise;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.year == year; });
    if (it != entries_.end()) {
      // The most recently used year goes to the front.
      entries_.splice(entries_.begin(), entries_, it);
    } else {
      entries_.push_front({year, promise.get_future().share()});
      build = true;
      if (entries_.size() > capacity_) entries_.pop_back();
    }
    entry = entries_.front().context;
  }
  if (build) {
    // Built outside the lock: other years are served meanwhile, and the
    // requests for this year wait for it.
    try {
      promise.set_value(std::make_shared<const YearContext>(year));
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }
  return entry.get();
}

std::string predict_response(const PredictRequest& request, YearContexts& contexts,
                             std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stopping) {
  return predict_response(request, contexts, deadline, [] { return Clock::now(); }, stopping);
}

std::string predict_response(const PredictRequest& request, YearContexts& contexts,
                             std::chrono::steady_clock::time_point deadline,
                             const std::function<std::chrono::steady_clock::time_point()>& now,
                             const std::atomic<bool>* stopping) {
  const auto stopped = [stopping] { return stopping != nullptr && *stopping; };
  // As predict --format json, each year predicted in turn, here with the
  // year's Earth context shared between the requests (the same results to
  // the last bit); the workspace of a server thread serves all its requests.
  thread_local Workspace workspace;
  if (request.clones) {
    // As predict --clones: the clones on all cores, the same bytes for
    // any number of them.
    const CloneRequest& c = *request.clones;
    std::string cut;
    CloneOptions options{c.clones, c.seed, 0, [&] {
                           if (stopped()) {
                             cut = "the server is shutting down";
                           } else if (now() > deadline) {
                             cut = "the request's time limit was reached during its clones: ask for fewer "
                                   "clones or years";
                           }
                           return !cut.empty();
                         }};
    std::vector<CloneResult> results;
    try {
      results = predict_clones(request.orbit, c.uncertainty, request.first_year, request.last_year, options);
    } catch (const ClonesStopped&) {
      throw RequestError(503, cut);
    }
    const JsonSite site{request.site.value_or(Site{}), request.visibility};
    return prediction_json(results, request.match ? &builtin_shower_list() : nullptr, request.match_options,
                           request.site ? &site : nullptr);
  }
  std::vector<Prediction> predictions;
  const bool shared = request.last_year - request.first_year < static_cast<int>(contexts.capacity());
  for (int y = request.first_year; y <= request.last_year; ++y) {
    if (stopped()) throw RequestError(503, "the server is shutting down");
    if (now() > deadline) {
      throw RequestError(503, "the request's time limit was reached after " +
                                  std::to_string(y - request.first_year) + " years: ask for fewer");
    }
    predictions.push_back(shared ? predict(request.orbit, *contexts.get(y), workspace)
                                 : predict(request.orbit, y, workspace));
  }
  const JsonSite site{request.site.value_or(Site{}), request.visibility};
  return prediction_json(predictions, request.match ? &builtin_shower_list() : nullptr, request.match_options,
                         request.site ? &site : nullptr);
}

}  // namespace shower::server

namespace shower::server {

namespace {

// A catalogue read in place from the request's body.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// The members of the scan's options, from the query or from the parts of a
// multipart form.
const std::vector<std::string> scan_keys = {"year",   "to",          "all_methods", "max_d",   "max_dist",
                                            "file",   "format",      "match",       "max_dsh", "max_sep",
                                            "max_dlambda", "max_dvg", "only_unknown", "lat", "lon",
                                            "height", "darkness", "clones", "seed"};

bool flag_value(const std::string& key, const std::string& text) {
  if (text.empty() || text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  refuse(key, key + " \"" + text + "\": give 1 or 0 (true or false)");
}

// A file's name as the problems show it: without control characters (it
// stands on one line of the summary), not too long.
std::string shown_name(const std::string& name) {
  std::string s;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 32 && c != 127) s += c;
  }
  if (s.size() > 200) s = s.substr(0, 200) + "...";
  return s.empty() ? "catalogue" : s;
}

// The client went away: the scan ends without a summary.
struct ClientGone {};

}  // namespace

ScanRequest parse_scan_request(const HttpRequest& req, const Body& body) {
  std::map<std::string, std::string> given;
  auto take = [&](const std::string& key, const std::string& value) {
    if (std::find(scan_keys.begin(), scan_keys.end(), key) == scan_keys.end()) {
      refuse(key, "unknown option \"" + key + "\": the options are year, to, all_methods, max_d, max_dist, "
                  "file, format, match, max_dsh, max_sep, max_dlambda, max_dvg, only_unknown, lat, lon, height, "
                  "darkness, clones and seed");
    }
    if (!given.emplace(key, value).second) refuse(key, key + " is given twice");
  };
  for (const auto& [key, value] : req.query) take(key, value);

  ScanRequest request;
  const Body::Part* catalogue = nullptr;
  if (req.is_multipart()) {
    for (const Body::Part& part : body.parts) {
      if (part.name == "catalogue") {
        if (catalogue) refuse("catalogue", "the form holds more than one catalogue");
        catalogue = &part;
      } else {
        take(part.name, part.content);
      }
    }
    if (!catalogue) refuse("catalogue", "the form has no part \"catalogue\" holding the catalogue file");
    request.text = catalogue->content;
  } else {
    request.text = body.text;
  }
  if (request.text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw RequestError(400, "the catalogue is empty: send the file as the request's body");
  }

  const auto value = [&](const std::string& key) -> std::optional<std::string> {
    const auto it = given.find(key);
    if (it == given.end()) return std::nullopt;
    return it->second;
  };
  const input::YearRange years = value_of(input::read_years([&](Input in) {
    return value(member_name(in));
  }));
  request.options.first_year = years.first;
  request.options.last_year = years.last;
  if (const auto all = value("all_methods")) request.options.all_methods = flag_value("all_methods", *all);
  if (const auto d = value("max_d")) request.options.max_d = value_of(input::read_limit(Input::MaxD, *d));
  if (const auto dist = value("max_dist")) {
    request.options.max_dist = value_of(input::read_limit(Input::MaxDist, *dist));
  }
  const bool match = value("match") ? flag_value("match", *value("match")) : false;
  request.options.match = match_options(value, match, false);
  if (match) {
    request.options.showers = std::shared_ptr<const ShowerList>(&builtin_shower_list(), [](const ShowerList*) {});
  }
  if (const auto unknown = value("only_unknown")) {
    request.options.only_unknown = flag_value("only_unknown", *unknown);
    if (request.options.only_unknown && !match) refuse("only_unknown", "only_unknown is an option of match");
  }
  // The site's record fields, as scan's --lat, --lon, --height, --darkness.
  if (value("lat") || value("lon") || value("height")) {
    request.options.site = site_of("", value("lat"), value("lon"), value("height"));
  }
  if (const auto darkness = value("darkness")) {
    if (!request.options.site) refuse("darkness", "darkness is an option of a site (lat and lon)");
    request.options.visibility.darkness = darkness_of(*darkness);
  }
  // The clones of the objects whose catalogue gives their sigmas.
  request.options.clones = read_scan_clones(value, request.options.clone_seed);
  if (const auto format = value("format")) {
    if (*format != "csv" && *format != "jsonl") refuse("format", "format \"" + *format + "\": csv or jsonl");
    request.csv = *format == "csv";
  } else {
    request.csv = req.header("Accept").find("text/csv") != std::string::npos;
  }
  if (const auto file = value("file")) {
    request.file = shown_name(*file);
  } else {
    request.file = shown_name(catalogue ? catalogue->filename : "");
  }
  return request;
}

void count_objects(ScanRequest& request, Clock::time_point deadline, const std::atomic<bool>& stopping,
                   long long max_object_years) {
  // Counted as it is read, each object and each line not taken a point
  // where the count may end: at the deadline, when the server stops, and as
  // soon as the objects so far times the years pass the cap of one request.
  const long long years = static_cast<long long>(request.options.last_year) - request.options.first_year + 1;
  // With clones, each object's year counts once for each clone.
  const long long clones = std::max(1L, request.options.clones);
  const auto check = [&](long counted) {
    if (stopping) throw RequestError(503, "the server is shutting down");
    if (Clock::now() > deadline) {
      throw RequestError(503, "the request's time limit was reached while its catalogue was read, after " +
                                  std::to_string(counted) + " objects");
    }
    if (static_cast<long long>(counted) * years * clones > max_object_years) {
      if (request.options.clones > 0) {
        throw RequestError(
            413,
            fmt::format("clones {}: the scan asks for more than {} object-years (objects times years times "
                        "clones) in one request: {} clones of at least {} objects for {} years; ask for fewer "
                        "clones, years or objects (serve --max-object-years)",
                        clones, max_object_years, clones, counted, years),
            json{{"field", "clones"}, {"max_object_years", max_object_years}, {"years", years},
                 {"clones", clones}, {"objects_at_least", counted}});
      }
      throw RequestError(
          413,
          fmt::format("the scan asks for more than {} object-years (objects times years) in one request: "
                      "{} years of at least {} objects; ask for fewer years or a smaller catalogue "
                      "(serve --max-object-years)",
                      max_object_years, years, counted),
          json{{"max_object_years", max_object_years}, {"years", years}, {"objects_at_least", counted}});
    }
  };
  TextBuffer buffer(request.text);
  std::istream in(&buffer);
  CatalogueReader reader(in, request.file);
  std::optional<CatalogueProblem> unknown;
  long n = 0;
  reader.on_problem([&](const CatalogueProblem& p) {
    if (!unknown) unknown = p;
    check(n);
  });
  CatalogueEntry entry;
  while (reader.next(entry)) check(++n);
  if (reader.format() == CatalogueFormat::Unknown || reader.not_a_catalogue()) {
    json problems = json::array();
    if (unknown) problems.push_back(scan_problem_line(*unknown));
    throw RequestError(400,
                       "the file is not a catalogue of a known format: " +
                           (unknown ? unknown->reason : std::string("nothing read")),
                       json{{"problems", problems}});
  }
  request.objects = n;
}

namespace {

// A line of the report after the CSV records: one field, always quoted,
// beginning with "# ", its quotes doubled, so that a CSV reader takes it as
// one record whatever the message holds (a catalogue line quoted in a
// problem may hold quotes and commas).
std::string csv_report_line(const std::string& message) {
  std::string s = "\"# ";
  for (const char c : message) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"\n";
}

// How a scan ended: the summary of the objects computed, what the reader
// found, and why it ended early (cut: the limit reached or the server
// stopping; failure: an error), each empty when it did not.
struct ScanEnd {
  const ScanSummary& summary;
  CatalogueReader& reader;  // its format() is not const: it may read the head of the file
  const std::vector<CatalogueProblem>& problems;
  std::string cut;
  std::string failure;
};

// The scan's trailer, after its records: the lines scan writes on standard
// error, as CSV records of one quoted field each, or as the one JSON line
// {"summary": {...}} that holds them with the counts.
std::string scan_trailer(const ScanRequest& request, const ScanEnd& end) {
  const long unreadable = end.reader.unreadable(), outside = end.reader.out_of_range();
  const int first = request.options.first_year, last = request.options.last_year;
  std::vector<std::string> messages;
  for (const CatalogueProblem& p : end.problems) messages.push_back(scan_problem_line(p));
  if (!end.cut.empty()) {
    messages.push_back(fmt::format("shower scan: stopped early, {}: {} of {} objects computed", end.cut,
                                   end.summary.objects, request.objects));
  }
  if (!end.failure.empty()) messages.push_back("shower scan: stopped by an error: " + end.failure);
  messages.push_back(scan_closing_line(end.summary, first, last, unreadable, outside));

  std::string out;
  if (request.csv) {
    for (const std::string& m : messages) out += csv_report_line(m);
    return out;
  }
  json list = json::array();
  for (const CatalogueProblem& p : end.problems) {
    list.push_back({{"file", p.file}, {"line", p.line}, {"reason", p.reason}, {"unreadable", p.unreadable}});
  }
  const bool complete = end.cut.empty() && end.failure.empty();
  json s{{"file", request.file},
         {"format", catalogue_format_name(end.reader.format())},
         {"first_year", first},
         {"last_year", last},
         {"objects_read", end.summary.objects + unreadable + outside},
         {"computed", end.summary.objects},
         {"skipped", unreadable + outside},
         {"outside_ranges", outside},
         {"unreadable", unreadable},
         {"stopped_methods", end.summary.stopped_methods},
         {"far_from_epoch", end.summary.far_from_epoch},
         {"complete", complete},
         {"status", unreadable > 0 || !complete ? 1 : 0},
         {"problems", list},
         {"messages", messages}};
  return json{{"summary", s}}.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// The records of a scan on their way to the client: gathered from the
// scan's threads and sent in pieces of a few tens of kilobytes, or sooner
// when they come slowly, so that the client sees the scan advance; asked
// for, each piece of JSON Lines ends with a line of the objects done.
class RecordStream {
 public:
  RecordStream(const ScanRequest& request, const std::function<bool(std::string_view)>& write)
      : request_(request), write_(write), out_(request.csv ? csv_header(request.options) : "") {}

  void add(const std::string& lines) { out_ += lines; }
  // The objects done so far; sends a piece when it is due.
  void advance(long done) {
    done_ = done;
    if (out_.size() >= 32768 || Clock::now() - last_ > std::chrono::milliseconds(100)) send();
  }
  // The last piece and the trailer; a client gone by now misses only them.
  void finish(const std::string& trailer) {
    out_ += trailer;
    write_(out_);
  }

 private:
  void send() {
    if (request_.progress && !request_.csv) {
      out_ += fmt::format("{{\"progress\":{{\"objects\":{},\"of\":{}}}}}\n", done_, request_.objects);
    }
    if (!out_.empty() && !write_(out_)) throw ClientGone{};
    out_.clear();
    last_ = Clock::now();
  }

  const ScanRequest& request_;
  const std::function<bool(std::string_view)>& write_;
  std::string out_;
  Clock::time_point last_ = Clock::now();
  long done_ = 0;
};

}  // namespace

void stream_scan(const ScanRequest& request, const std::function<bool(std::string_view)>& write,
                 Clock::time_point deadline,
                 const std::atomic<bool>& stopping, int jobs) {
  TextBuffer buffer(request.text);
  std::istream in(&buffer);
  CatalogueReader reader(in, request.file);
  std::vector<CatalogueProblem> problems;
  reader.on_problem([&](const CatalogueProblem& p) { problems.push_back(p); });

  // The deadline and the server's stop end the scan between objects and,
  // through the scan's stop hook, between the years of the objects in
  // flight, so that a long range of years cannot outlast them. Both are
  // asked on this thread only.
  std::string cut;
  const auto should_stop = [&] {
    if (stopping) {
      cut = "the server is shutting down";
    } else if (Clock::now() > deadline) {
      cut = "the request's time limit was reached";
    }
    return !cut.empty();
  };
  ScanOptions options = request.options;
  options.jobs = jobs;
  options.should_stop = should_stop;

  RecordStream stream(request, write);
  ScanSummary summary;
  std::string failure;
  try {
    // The records are written as lines by the scan's threads; this thread
    // only gathers and sends them.
    summary = scan_lines(
        [&](CatalogueEntry& e) { return !should_stop() && reader.next(e); }, options,
        request.csv ? RecordFormat::Csv : RecordFormat::JsonLines,
        [&](const std::string& lines) { stream.add(lines); },
        [&](long objects, long) { stream.advance(objects); }, request.objects);
  } catch (const ClientGone&) {
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  stream.finish(scan_trailer(request, ScanEnd{summary, reader, problems, cut, failure}));
}

}  // namespace shower::server
