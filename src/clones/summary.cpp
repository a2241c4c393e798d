// The summary of a year's clones: for each arc and method the values whose
// quantiles are wanted, one double a quantity a clone, and the counts.
#include <cmath>
#include <stdexcept>
#include <vector>

#include "shower/clones.hpp"

namespace shower {

namespace {

// How near the Earth's orbit an arc passes for its share to count [AU].
constexpr double NEAR = 0.01;
constexpr double CLOSE = 0.05;

struct MethodValues {
  long applies = 0, best = 0;
  std::vector<double> alpha, delta, vg, L, jd, d;
};

struct ArcValues {
  std::array<MethodValues, method_count> methods;
  long within001 = 0, within005 = 0;
  std::vector<double> minDist;
};

}  // namespace

struct CloneAccumulator::Impl {
  long kept = 0, dropped = 0;
  std::array<ArcValues, 2> arcs;
};

CloneAccumulator::CloneAccumulator() : impl_(std::make_unique<Impl>()) {}
CloneAccumulator::~CloneAccumulator() = default;
CloneAccumulator::CloneAccumulator(CloneAccumulator&&) noexcept = default;
CloneAccumulator& CloneAccumulator::operator=(CloneAccumulator&&) noexcept = default;

void CloneAccumulator::add_dropped() { ++impl_->dropped; }

void CloneAccumulator::add(const Prediction& p) {
  ++impl_->kept;
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcPrediction& a = p.arc(arc);
    ArcValues& v = impl_->arcs[arc == Arc::PrePerihelion ? 0 : 1];
    // Only values that are numbers enter the quantiles (a fitted hyperbola
    // may have no radiant: NaN, which no sort can order); the shares count
    // every clone.
    if (a.approach) {
      if (std::isfinite(a.approach->min_distance)) v.minDist.push_back(a.approach->min_distance);
      if (a.approach->min_distance <= NEAR) ++v.within001;
      if (a.approach->min_distance <= CLOSE) ++v.within005;
    }
    for (const Method m : all_methods) {
      const MethodOutcome& o = a[m];
      if (!o.prediction) continue;
      MethodValues& mv = v.methods[static_cast<int>(m)];
      const ShowerPrediction& s = *o.prediction;
      ++mv.applies;
      if (a.best && a.best->method == m) ++mv.best;
      // The radiant's two angles together, so that the ellipse pairs them.
      if (std::isfinite(s.right_ascension) && std::isfinite(s.declination)) {
        mv.alpha.push_back(s.right_ascension);
        mv.delta.push_back(s.declination);
      }
      const auto keep = [](std::vector<double>& values, double x) {
        if (std::isfinite(x)) values.push_back(x);
      };
      keep(mv.vg, s.geocentric_speed);
      keep(mv.L, s.solar_longitude);
      keep(mv.jd, julian_date_from_centuries(s.time_of_maximum));
      keep(mv.d, s.d);
    }
  }
}

namespace {

QuantitySummary quantity(std::optional<double> nominal, const std::vector<double>& values, bool angle = false) {
  QuantitySummary q;
  q.nominal = nominal;
  if (!values.empty()) q.spread = spread_of(values, angle);
  return q;
}

}  // namespace

CloneSummary CloneAccumulator::begin_summary(const Prediction& nominal, std::uint64_t seed) const {
  CloneSummary s;
  s.year = nominal.year;
  s.seed = seed;
  s.drawn = impl_->kept + impl_->dropped;
  s.dropped = impl_->dropped;
  const double kept = static_cast<double>(impl_->kept);
  const auto share = [kept](long n) { return kept > 0.0 ? static_cast<double>(n) / kept : 0.0; };
  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcValues& v = impl_->arcs[arc == Arc::PrePerihelion ? 0 : 1];
    ArcCloneSummary& out = arc == Arc::PrePerihelion ? s.pre_perihelion : s.post_perihelion;
    out.with_approach = static_cast<long>(v.minDist.size());
    out.within_001_share = share(v.within001);
    out.within_005_share = share(v.within005);
    for (const Method m : all_methods) {
      const MethodValues& mv = v.methods[static_cast<int>(m)];
      MethodCloneSummary& ms = out.methods[static_cast<int>(m)];
      ms.applies = mv.applies;
      ms.best = mv.best;
      ms.applies_share = share(mv.applies);
      ms.best_share = share(mv.best);
    }
  }
  return s;
}

// Part p of the summary: arc p / (1 + 7 * methods); within the arc, 0 is the
// distance from the Earth's orbit, then for each method seven: alpha, delta,
// Vg, the solar longitude, the time of maximum, D and the radiants' ellipse.
void CloneAccumulator::summarise(int part, const Prediction& nominal, CloneSummary& s) const {
  constexpr int PER_ARC = summary_parts / 2;
  if (part < 0 || part >= summary_parts) throw std::out_of_range("no such part of the clones' summary");
  const Arc arc = part < PER_ARC ? Arc::PrePerihelion : Arc::PostPerihelion;
  const int within = part % PER_ARC;
  const ArcValues& v = impl_->arcs[arc == Arc::PrePerihelion ? 0 : 1];
  const ArcPrediction& na = nominal.arc(arc);
  ArcCloneSummary& out = arc == Arc::PrePerihelion ? s.pre_perihelion : s.post_perihelion;
  if (within == 0) {
    out.min_distance = quantity(na.approach ? std::optional<double>(na.approach->min_distance) : std::nullopt,
                                v.minDist);
    return;
  }
  const Method m = all_methods[static_cast<std::size_t>((within - 1) / 7)];
  const MethodValues& mv = v.methods[static_cast<int>(m)];
  MethodCloneSummary& ms = out.methods[static_cast<int>(m)];
  const std::optional<ShowerPrediction>& np = na[m].prediction;
  const auto nom = [&np](auto field) { return np ? std::optional<double>(field(*np)) : std::nullopt; };
  switch ((within - 1) % 7) {
    case 0: ms.alpha = quantity(nom([](const ShowerPrediction& x) { return x.right_ascension; }), mv.alpha, true); break;
    case 1: ms.delta = quantity(nom([](const ShowerPrediction& x) { return x.declination; }), mv.delta); break;
    case 2: ms.vg = quantity(nom([](const ShowerPrediction& x) { return x.geocentric_speed; }), mv.vg); break;
    case 3:
      ms.solar_longitude = quantity(nom([](const ShowerPrediction& x) { return x.solar_longitude; }), mv.L, true);
      break;
    case 4:
      ms.max_jd = quantity(
          nom([](const ShowerPrediction& x) { return julian_date_from_centuries(x.time_of_maximum); }), mv.jd);
      break;
    case 5: ms.d = quantity(nom([](const ShowerPrediction& x) { return x.d; }), mv.d); break;
    default:
      if (mv.alpha.size() >= 2) ms.ellipse = radiant_ellipse(mv.alpha, mv.delta);
      break;
  }
}

CloneSummary CloneAccumulator::summary(const Prediction& nominal, std::uint64_t seed) const {
  CloneSummary s = begin_summary(nominal, seed);
  for (int part = 0; part < summary_parts; ++part) summarise(part, nominal, s);
  return s;
}

}  // namespace shower
