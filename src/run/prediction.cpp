#include "run/prediction.hpp"

#include <cmath>

#include "constants.hpp"
#include "time/time.hpp"

namespace shower {

namespace {

// The outcome of a method's arc; rejected receives the D of a fit that counts
// as not applicable (99.999 or more, other than 9.99e+98).
MethodOutcome outcome(const Geo& G, const Orbit& O, double D,
                      const std::optional<ConsistencyFailure>& stop, std::optional<double>& rejected) {
  MethodOutcome out;
  if (stop) {
    // The message record without its two leading blanks (the control blank
    // and the one shown).
    std::string message = stop->record;
    if (message.rfind("  ", 0) == 0) message.erase(0, 2);
    out.stop = ConsistencyStop{message, stop->value};
    return out;
  }
  if (D >= NOT_APPLICABLE_MIN) {
    if (D != NOT_APPLICABLE) rejected = D;
    return out;
  }
  ShowerPrediction p;
  p.solar_longitude = G[geo::L];
  p.right_ascension = G[geo::ALPHA];
  p.declination = G[geo::DELTA];
  p.geocentric_speed = G[geo::VG];
  p.heliocentric_speed = G[geo::VH];
  p.time_of_maximum = G[geo::TMAX];
  JDDATE(G[geo::TMAX], p.date_of_maximum.year, p.date_of_maximum.month, p.date_of_maximum.day);
  p.orbit = FittedOrbit{O[orb::Q], O[orb::E], O[orb::PERI], O[orb::NODE], O[orb::INCL]};
  p.d = D;
  out.prediction = p;
  return out;
}

// The approach of an arc: none when the search recorded no distance (above
// 100 AU: only a first point beyond 100 AU, impossible for an accepted q) or
// when the nearest point moved through the perihelion into the other arc.
std::optional<ArcApproach> approach(const Approach& R, bool pre) {
  const bool offArc = pre ? R[app::V] > 360.0 : R[app::V] < 0.0;
  if (offArc || R[app::MINDIST] > 100.0) return std::nullopt;
  ArcApproach a;
  a.time = R[app::T];
  a.min_distance = R[app::MINDIST];
  a.body_distance = R[app::DIST];
  if (R[app::DT] != NOT_APPLICABLE) a.days_since_nearest_point = R[app::DT];
  a.true_anomaly = R[app::V];
  return a;
}

std::optional<BestMethod> best(int IB, double DB) {
  if (DB >= NOT_APPLICABLE_MIN) return std::nullopt;
  return BestMethod{all_methods[IB - 1], DB};
}

// The D that the run stored for a method's arc: the prediction's D, the
// rejected D, or 9.99e+98 for a method that does not apply or was stopped.
double storedD(const MethodOutcome& o, const std::optional<double>& rejected) {
  if (o.prediction) return o.prediction->d;
  if (rejected) return *rejected;
  return NOT_APPLICABLE;
}

}  // namespace

void bestOfArc(const ArcPrediction& arc, const RejectedD& rejected, int& IB, double& DB) {
  std::array<double, NMETHODS> TD{};
  for (int m = 0; m < NMETHODS; ++m) TD[m] = storedD(arc.methods[m], rejected[m]);
  BESTMETHOD(TD, IB, DB);
}

RunPrediction predictionFromTables(const Tables& t, const ParentOrbit& orbit, int year) {
  RunPrediction r;
  Prediction& p = r.result;
  p.orbit = orbit;
  p.year = year;
  for (int m = 0; m < NMETHODS; ++m) {
    p.pre_perihelion.methods[m] =
        outcome(t.TGEOPRE[m], t.TORBPRE[m], t.TDPRE[m], t.STOP[m], r.rejectedPre[m]);
    p.post_perihelion.methods[m] =
        outcome(t.TGEOPOS[m], t.TORBPOS[m], t.TDPOS[m], t.STOP[m], r.rejectedPost[m]);
  }
  p.pre_perihelion.best = best(t.IBPRE, t.DBPRE);
  p.post_perihelion.best = best(t.IBPOS, t.DBPOS);
  p.pre_perihelion.approach = approach(t.APPPRE, true);
  p.post_perihelion.approach = approach(t.APPPOS, false);
  return r;
}

}  // namespace shower
