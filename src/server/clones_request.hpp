// The clones of an uncertain orbit in the API's requests: /api/predict's
// "clones", "seed" and the uncertainty ("sigma", an object of the six
// 1-sigma values, or "covariance", an object with "order" and "matrix"),
// read as predict reads --clones, --seed, --sigma-* and --covariance; and
// /api/scan's "clones" and "seed" for catalogues with sigma columns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shower/clones.hpp"

namespace shower::server {

struct CloneRequest {
  OrbitUncertainty uncertainty;
  long clones = 1000;
  std::uint64_t seed = default_clone_seed;
};

// A member's text as the request gives it (a number as written, a string's
// value), empty when it is absent or null; refuses other kinds.
using MemberText = std::function<std::optional<std::string>(const std::string& key)>;

// The clones of a predict request's body: empty when it names none of
// "clones", "seed", "sigma" and "covariance". As on the command line, an
// uncertainty alone asks for 1000 clones; "clones" or "seed" without an
// uncertainty, and "sigma" with "covariance", are refused (RequestError 400
// naming the member).
std::optional<CloneRequest> read_predict_clones(std::string_view body, const MemberText& text);

// A scan's "clones" (1 to max_clones) and "seed": the count, 0 without
// clones. "seed" without "clones" is refused.
long read_scan_clones(const MemberText& text, std::uint64_t& seed);

// The work of a request with clones, clones times years, against the
// server's cap of object-years: refused (RequestError 413 naming "clones")
// beyond it.
void check_clone_work(long clones, long long years, long long max_object_years);

}  // namespace shower::server
