#include "server/clones_request.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "scan/writer.hpp"
#include "server/api.hpp"
#include "shower/json.hpp"
#include "shower/showers.hpp"
#include "shower/input.hpp"
#include "text/text.hpp"

namespace shower::server {

namespace {

using json = nlohmann::json;

[[noreturn]] void refuse(const std::string& member, const std::string& message) {
  throw RequestError(400, message, json{{"field", member}});
}

long clones_value(const std::string& text) {
  long n = 0;
  try {
    n = text::integer(text, "clones");
  } catch (const text::Unreadable&) {
    refuse("clones", "clones \"" + text + "\": not a whole number");
  }
  if (n < 1 || n > max_clones) refuse("clones", fmt::format("clones {}: from 1 to {} clones", text, max_clones));
  return n;
}

std::uint64_t seed_value(const std::string& text) {
  std::uint64_t x = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    refuse("seed", "seed \"" + text + "\": the seed is a whole number from 0 to 18446744073709551615");
  }
  return x;
}

// "sigma": {"q": 1e-3, "e": 1e-4, "peri": ..., "node": ..., "incl": ...,
// "tp": ...} (also w, om, i), the elements left out of zero sigma.
OrbitUncertainty sigma_value(const json& sigma) {
  if (!sigma.is_object()) refuse("sigma", "sigma must be an object of the elements' 1-sigma values");
  std::array<double, element_count> s{};
  std::array<bool, element_count> seen{};
  for (const auto& [name, value] : sigma.items()) {
    const std::optional<Element> e = element_from_name(name);
    if (!e) {
      refuse("sigma", "sigma: unknown element \"" + name + "\": the elements are q, e, peri, node, incl and tp");
    }
    const int k = static_cast<int>(*e);
    if (seen[k]) refuse("sigma", fmt::format("sigma: {} is given twice", element_name(*e)));
    seen[k] = true;
    if (!value.is_number()) refuse("sigma", "sigma." + name + " must be a number");
    // A number's double is the nearest to its text, as the command line
    // reads --sigma-*.
    s[k] = value.get<double>();
    if (!(s[k] >= 0.0)) refuse("sigma", fmt::format("sigma.{} {}: a sigma must be 0 or more", name, value.dump()));
  }
  try {
    return OrbitUncertainty::from_sigmas(s);
  } catch (const UncertaintyError& x) {
    refuse("sigma", std::string("sigma: ") + x.what());
  }
}

// "covariance": the object a --covariance file holds, read by the same
// reader (its numbers written back in their shortest form, which reads as
// the same doubles).
OrbitUncertainty covariance_value(const json& covariance) {
  if (!covariance.is_object()) {
    refuse("covariance", "covariance must be an object with \"order\" (the six elements) and \"matrix\" (six rows "
                         "of six numbers)");
  }
  std::istringstream in(covariance.dump());
  try {
    return read_covariance(in, "covariance");
  } catch (const UncertaintyError& x) {
    refuse("covariance", std::string("covariance: ") + x.what());
  }
}

}  // namespace

std::optional<CloneRequest> read_predict_clones(std::string_view body, const MemberText& text) {
  // The composite members, from the body read again as a whole (it was
  // read once already: it is one JSON object).
  const json whole = json::parse(body, nullptr, false);
  const auto member = [&](const char* key) -> const json* {
    if (!whole.is_object()) return nullptr;
    const auto it = whole.find(key);
    if (it == whole.end() || it->is_null()) return nullptr;
    return &*it;
  };
  const json* sigma = member("sigma");
  const json* covariance = member("covariance");
  const std::optional<std::string> clones = text("clones");
  const std::optional<std::string> seed = text("seed");
  if (!sigma && !covariance) {
    if (clones) refuse("clones", "clones needs the uncertainties of the orbit: sigma or covariance");
    if (seed) refuse("seed", "seed is an option of the clones (clones with sigma or covariance)");
    return std::nullopt;
  }
  if (sigma && covariance) refuse("covariance", "sigma and covariance are given together: give one of them");
  CloneRequest r;
  r.uncertainty = sigma ? sigma_value(*sigma) : covariance_value(*covariance);
  if (clones) r.clones = clones_value(*clones);
  if (seed) r.seed = seed_value(*seed);
  return r;
}

long read_scan_clones(const MemberText& text, std::uint64_t& seed) {
  const std::optional<std::string> clones = text("clones");
  const std::optional<std::string> s = text("seed");
  if (!clones) {
    if (s) refuse("seed", "seed is an option of the clones (clones N)");
    return 0;
  }
  if (s) seed = seed_value(*s);
  return clones_value(*clones);
}

void check_clone_work(long clones, long long years, long long max_object_years) {
  if (static_cast<long long>(clones) * years > max_object_years) {
    throw RequestError(413,
                       fmt::format("clones {}: {} clones times {} years pass the server's {} object-years of one "
                                   "request: ask for fewer clones or years (serve --max-object-years)",
                                   clones, clones, years, max_object_years),
                       json{{"field", "clones"}, {"max_object_years", max_object_years}, {"clones", clones},
                            {"years", years}});
  }
}

std::string clones_response(const PredictRequest& request, std::chrono::steady_clock::time_point deadline,
                            const std::atomic<bool>& stopping) {
  if (!request.clones) {
    throw RequestError(400, "the clones need the uncertainties of the orbit: sigma or covariance",
                       json{{"field", "sigma"}});
  }
  const CloneRequest& c = *request.clones;
  const int years = request.last_year - request.first_year + 1;
  // The radiants' texts by year, arc and method, as the clones come.
  std::vector<std::array<std::array<std::string, method_count>, 2>> radiants(static_cast<std::size_t>(years));
  // The time limit and the server's stop end the clones between two of the
  // calling thread's predictions.
  std::string cut;
  const auto should_stop = [&] {
    if (stopping) {
      cut = "the server is shutting down";
    } else if (std::chrono::steady_clock::now() > deadline) {
      cut = "the request's time limit was reached during its clones: ask for fewer clones or years";
    }
    return !cut.empty();
  };
  const auto receive = [&](std::int64_t, const Prediction& p) {
    auto& year = radiants[static_cast<std::size_t>(p.year - request.first_year)];
    for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
      for (const Method m : all_methods) {
        const MethodOutcome& o = p.arc(arc)[m];
        if (!o.prediction || !std::isfinite(o.prediction->right_ascension) ||
            !std::isfinite(o.prediction->declination)) {
          continue;
        }
        std::string& text = year[arc == Arc::PrePerihelion ? 0 : 1][static_cast<int>(m)];
        if (!text.empty()) text += ',';
        text += shortest_number(o.prediction->right_ascension) + ',' + shortest_number(o.prediction->declination);
      }
    }
  };
  std::vector<CloneResult> results;
  try {
    results = predict_clones(request.orbit, c.uncertainty, request.first_year, request.last_year,
                             CloneOptions{c.clones, c.seed, 0, should_stop}, receive);
  } catch (const ClonesStopped&) {
    throw RequestError(503, cut);
  }
  const JsonSite site{request.site.value_or(Site{}), request.visibility};
  std::string prediction = prediction_json(results, request.match ? &builtin_shower_list() : nullptr,
                                           request.match_options, request.site ? &site : nullptr);
  prediction.pop_back();  // its newline
  std::string out = "{\"prediction\":" + prediction + ",\"radiants\":[";
  for (int y = 0; y < years; ++y) {
    if (y > 0) out += ',';
    out += "{\"year\":" + std::to_string(request.first_year + y);
    for (const int arc : {0, 1}) {
      out += arc == 0 ? ",\"pre\":{" : ",\"post\":{";
      for (const Method m : all_methods) {
        if (m != all_methods.front()) out += ',';
        out += fmt::format("\"{}\":[{}]", method_letter(m), radiants[static_cast<std::size_t>(y)][arc][static_cast<int>(m)]);
      }
      out += '}';
    }
    out += '}';
  }
  return out + "]}\n";
}

}  // namespace shower::server
