// Fuzzing the web server's reading of requests, without sockets: a JSON body
// of POST /api/predict, or the query of POST /api/scan. Whatever the bytes,
// a request is taken with values inside their ranges, or refused with a 4xx
// and a JSON object whose "error" is a string and whose "field" names a
// member; nothing else may come out (no other exception, no crash).
//
// Input layout: byte 0 even: the rest is the body of a prediction; odd: the
// rest is a query, key=value pairs separated by '&' (taken as they are, not
// URL-decoded: any byte may stand in a decoded value).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/api.hpp"
#include "server/http_message.hpp"
#include "shower/orbit.hpp"

namespace {

using namespace shower;

[[noreturn]] void fault(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "%s\ninput: %s\n", what.c_str(), text.c_str());
  std::abort();
}

void checkRefusal(const server::RequestError& e, const std::string& text) {
  if (e.status() < 400 || e.status() > 499) fault("a refusal with status " + std::to_string(e.status()), text);
  const nlohmann::json& b = e.body();
  if (!b.is_object() || !b.contains("error") || !b["error"].is_string()) fault("a refusal without its error", text);
  if (b.contains("field") && !b["field"].is_string()) fault("a field that is not a name", text);
  // The body is written as the server writes it.
  const std::string dumped = b.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (dumped.empty()) fault("an empty body", text);
}

void predict(const std::string& body) {
  try {
    const server::PredictRequest r = server::parse_predict_request(body);
    validate(r.orbit);
    if (r.first_year > r.last_year || r.last_year - r.first_year + 1 > server::max_predict_years) {
      fault("a range of years taken out of order or too long", body);
    }
    validate_year(r.first_year);
    validate_year(r.last_year);
  } catch (const server::RequestError& e) {
    checkRefusal(e, body);
  } catch (const InputError& e) {
    fault(std::string("a request taken outside the ranges: ") + e.what(), body);
  }
}

void scan(const std::string& query) {
  server::HttpRequest req;
  size_t a = 0;
  while (a <= query.size()) {
    const size_t amp = query.find('&', a);
    const std::string pair = query.substr(a, amp == std::string::npos ? std::string::npos : amp - a);
    const size_t eq = pair.find('=');
    req.query.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    a = amp + 1;
  }
  server::Body body;
  body.text = "name,q,e,peri,node,incl,tp\nx,0.5,0.5,10,20,30,2451545\n";
  try {
    const server::ScanRequest r = server::parse_scan_request(req, body);
    if (r.options.first_year > r.options.last_year) fault("a range of years taken out of order", query);
    validate_year(r.options.first_year);
    validate_year(r.options.last_year);
  } catch (const server::RequestError& e) {
    checkRefusal(e, query);
  } catch (const InputError& e) {
    fault(std::string("a scan taken outside the ranges: ") + e.what(), query);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    predict(text);
  } else {
    scan(text);
  }
  return 0;
}
