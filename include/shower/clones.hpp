// Clones of an uncertain orbit: how far a prediction may be off.
//
// A parent's elements are known within their uncertainties, a 6x6
// covariance of (q, e, peri, node, incl, tp) or a 1-sigma for each. Clones
// are orbits drawn from the multivariate normal distribution of the elements
// around the nominal orbit; each one is predicted like the nominal orbit,
// sharing the year's Earth, and the spread of the predictions (medians,
// 1-sigma and 2-sigma intervals, the radiant's ellipse on the sky, the shares
// of clones for which a method applies or passes near the Earth's orbit)
// tells how sure the nominal prediction is.
//
// Clone k of a seed is the same orbit on every machine and for any number
// of threads: its six normal deviates come from a counter-based generator
// keyed by the seed and k alone.
//
// Units of the elements everywhere: q [AU], e, peri, node and incl
// [degrees], tp [days].
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shower/predict.hpp"
#include "shower/showers.hpp"
#include "shower/uncertainty.hpp"

namespace shower {

// The default seed of the clones' generator.
inline constexpr std::uint64_t default_clone_seed = 20260812;

// The six standard normal deviates of clone k of a seed (Box-Muller of a
// counter-based SplitMix64 stream).
std::array<double, element_count> clone_deviates(std::uint64_t seed, std::int64_t k);

// Clone k of the nominal orbit: the nominal elements plus F z. The angles are
// brought into their ranges: peri and node modulo 360; an inclination below 0
// or above 180 degrees is the same orbit as |i| (or 360 - i) with the node
// and the argument of perihelion turned by 180 degrees, and is written so.
// Empty when the clone lies outside the accepted ranges (e < 0, q <= 1e-8,
// e >= 10, q >= 10, i = 180, tp out of the calendar): such clones are
// dropped and counted.
std::optional<ParentOrbit> draw_clone(const ParentOrbit& nominal, const OrbitUncertainty& u, std::uint64_t seed,
                                      std::int64_t k);

// A distribution's median and its 1-sigma (16-84 %, exactly 15.865-84.135 %)
// and 2-sigma (2.275-97.725 %) intervals, by linear interpolation between
// the sorted values. For an angle (alpha, solar longitude) the values are
// first brought within 180 degrees of their circular median, so that the
// bounds lie around it across 0/360: median in [0, 360), the bounds may be
// below 0 or above 360.
struct Spread {
  double median = 0.0;
  double low1 = 0.0, high1 = 0.0;  // 1 sigma
  double low2 = 0.0, high2 = 0.0;  // 2 sigma
  // Half the 1-sigma interval, (high1 - low1)/2: the standard deviation of
  // a normal distribution.
  double sd() const { return 0.5 * (high1 - low1); }
};
// The spread of the values (not empty). angle: the values are angles in
// degrees.
Spread spread_of(std::vector<double> values, bool angle = false);

// The 1-sigma ellipse of radiants on the sky, in the plane tangent to the
// sphere at their median direction (the normalised component-wise median
// of their unit vectors; an azimuthal equidistant projection, so that
// distances from the centre are true angles): right near the poles and
// across alpha = 0/360.
struct RadiantEllipse {
  double alpha = 0.0, delta = 0.0;  // the centre, the median radiant [degrees]
  double major = 0.0, minor = 0.0;  // 1-sigma semi-axes [degrees]
  double position_angle = 0.0;      // of the major axis, from north through east, [0, 180) degrees
  // The angle from the centre within which 68.27 % of the radiants lie
  // [degrees].
  double r1 = 0.0;
};
// The ellipse of radiants (alpha, delta in degrees; at least two).
RadiantEllipse radiant_ellipse(const std::vector<double>& alpha, const std::vector<double>& delta);

// One quantity: its nominal value (empty when the nominal prediction has
// none) and the clones' spread (empty when no clone has a value).
struct QuantitySummary {
  std::optional<double> nominal;
  std::optional<Spread> spread;
};

// The clones of one method for one arc.
struct MethodCloneSummary {
  long applies = 0;  // clones for which the method applies
  long best = 0;     // clones for which it is the arc's best method
  double applies_share = 0.0, best_share = 0.0;  // of the clones kept
  QuantitySummary alpha, delta, vg, solar_longitude;
  QuantitySummary max_jd;  // time of maximum [Julian date, TT]
  QuantitySummary d;
  std::optional<RadiantEllipse> ellipse;  // with two clones or more that apply
};

struct ArcCloneSummary {
  std::array<MethodCloneSummary, method_count> methods;  // indexed by Method
  long with_approach = 0;  // clones whose arc has its own approach
  // Shares of the clones kept whose arc passes within 0.01 and 0.05 AU of
  // the Earth's orbit.
  double within_001_share = 0.0, within_005_share = 0.0;
  QuantitySummary min_distance;  // [AU]

  const MethodCloneSummary& operator[](Method m) const { return methods[static_cast<int>(m)]; }
};

struct CloneSummary {
  int year = 0;
  std::uint64_t seed = default_clone_seed;
  long drawn = 0;    // clones drawn
  long dropped = 0;  // outside the ranges
  long kept() const { return drawn - dropped; }
  ArcCloneSummary pre_perihelion, post_perihelion;

  const ArcCloneSummary& arc(Arc a) const { return a == Arc::PrePerihelion ? pre_perihelion : post_perihelion; }
};

// Gathers the predictions of the clones of one year, one at a time, keeping
// only the values whose quantiles the summary needs (a few doubles a
// quantity a clone, never the predictions).
class CloneAccumulator {
 public:
  CloneAccumulator();
  ~CloneAccumulator();
  CloneAccumulator(CloneAccumulator&&) noexcept;
  CloneAccumulator& operator=(CloneAccumulator&&) noexcept;
  void add(const Prediction& clone);
  void add_dropped();
  CloneSummary summary(const Prediction& nominal, std::uint64_t seed) const;

  // The same summary in parts that different threads may compute at once,
  // each writing its own members: begin_summary() gives the counts and
  // shares, then summarise() every part 0 .. summary_parts - 1 into it.
  static constexpr int summary_parts = 2 * (1 + 7 * method_count);
  CloneSummary begin_summary(const Prediction& nominal, std::uint64_t seed) const;
  void summarise(int part, const Prediction& nominal, CloneSummary& summary) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The most clones a run draws.
inline constexpr long max_clones = 10'000'000;

struct CloneOptions {
  long clones = 1000;
  std::uint64_t seed = default_clone_seed;
  int jobs = 0;  // threads; 0: all cores
  // Asked on the calling thread before each clone it predicts (every few
  // predictions' time while the run goes on): true ends the run with
  // ClonesStopped once the predictions in flight are done.
  std::function<bool()> should_stop;
};

// A run of clones ended by its should_stop.
class ClonesStopped : public std::runtime_error {
 public:
  ClonesStopped() : std::runtime_error("the clones were stopped before their end") {}
};

// The nominal prediction and the clones' summary of one year.
struct CloneResult {
  Prediction nominal;
  CloneSummary summary;
};

// Draws the clones and predicts each for every year first_year..last_year,
// on the threads, each with its own workspace and every year's Earth shared.
// each, when given, receives every kept clone's prediction in the order of
// the clones (clone index from 0) and of the years, from the calling
// thread. Throws InputError for an orbit or year out of range,
// std::invalid_argument for a count of clones out of 1..max_clones or years
// in the wrong order, ClonesStopped when options.should_stop says so.
std::vector<CloneResult> predict_clones(const ParentOrbit& nominal, const OrbitUncertainty& u, int first_year,
                                        int last_year, const CloneOptions& options,
                                        const std::function<void(std::int64_t clone, const Prediction&)>& each = {});

// The same for one year on the calling thread alone, with its Earth and
// workspace given (a catalogue scan's thread).
CloneResult predict_clones_here(const ParentOrbit& nominal, const OrbitUncertainty& u, const YearContext& year,
                                Workspace& workspace, long clones, std::uint64_t seed);

// The summary as a JSON object (the "clones" object of predict's JSON and
// the server's predictions): numbers in the shortest form, null where a
// value is absent.
std::string clone_summary_json(const CloneSummary& summary);

// predict's JSON (shower/json.hpp) of the nominal predictions, with a
// "clones" object in each year (the counts), each arc (the approach's
// distribution) and each method (the quantities' spreads and the ellipse);
// with a list of showers, each arc's matches as prediction_json gives them;
// with a site, the site's view of each arc's nominal best method.
struct JsonSite;
std::string prediction_json(const std::vector<CloneResult>& years, const ShowerList* showers = nullptr,
                            const MatchOptions& options = {}, const JsonSite* site = nullptr);

}  // namespace shower
