// The matching of a predicted shower against the list of known shower
// solutions: by the D-criterion where the solution has a mean orbit, by the
// radiant, the solar longitude and the speed where it has none.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "constants.hpp"
#include "failure.hpp"
#include "orbit/orbit.hpp"
#include "shower/showers.hpp"

namespace shower {

namespace {

// The signed difference x - y of two angles [degrees], reduced to -180..180.
double angleDifference(double x, double y) {
  double d = std::fmod(x - y, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// The angle between two directions of right ascension and declination
// [degrees], by the haversine formula, which keeps its digits for small
// angles where the law of cosines loses them.
double separation(double alpha1, double delta1, double alpha2, double delta2) {
  const double r = degree();
  const double sd = std::sin((delta1 - delta2) * r / 2.0);
  const double sa = std::sin((alpha1 - alpha2) * r / 2.0);
  const double h = sd * sd + std::cos(delta1 * r) * std::cos(delta2 * r) * sa * sa;
  return 2.0 * std::asin(std::sqrt(std::min(1.0, h))) * 180.0 / pi();
}

// The Sun's mean motion in longitude [degrees a day]: the Gaussian constant
// k is the Earth's mean daily motion in radians (its mass neglected).
double sunDegreesPerDay() { return GAUSS_K * 180.0 / pi(); }

struct Candidate {
  ShowerMatch match;
  bool byOrbit;
};

// The radiant values of a match: the distance of the radiants, the
// solution's moved to the predicted solar longitude by its drift; the
// differences of solar longitude and speed. The drift is a straight line
// fitted over a shower's activity, a few weeks at most: a match lies within
// max_solar_longitude of the solution, so that the drift is never followed
// further.
void radiantValues(const ShowerPrediction& p, const ShowerSolution& s, ShowerMatch& m) {
  double shift = 0.0;  // days from the solution's solar longitude to the prediction's
  if (s.solar_longitude) {
    const double dl = angleDifference(p.solar_longitude, *s.solar_longitude);
    m.solar_longitude_difference = std::fabs(dl);
    shift = dl / sunDegreesPerDay();
  }
  if (s.vg && std::isfinite(p.geocentric_speed)) m.speed_difference = std::fabs(p.geocentric_speed - *s.vg);
  if (s.alpha && s.delta && std::isfinite(p.right_ascension) && std::isfinite(p.declination)) {
    const double alpha = *s.alpha + s.drift_alpha.value_or(0.0) * shift;
    const double delta = std::clamp(*s.delta + s.drift_delta.value_or(0.0) * shift, -90.0, 90.0);
    m.separation = separation(p.right_ascension, p.declination, alpha, delta);
  }
}

ShowerMatch matchOf(const ShowerList& list, int k) {
  const ShowerSolution& s = list.solutions[static_cast<size_t>(k)];
  ShowerMatch m;
  m.solution = k;
  m.iau_no = s.iau_no;
  m.ad_no = s.ad_no;
  m.code = s.code;
  m.name = s.name;
  m.status = s.status;
  m.shower_status = static_cast<size_t>(k) < list.shower_status.size() ? list.shower_status[static_cast<size_t>(k)]
                                                                      : s.status;
  return m;
}

}  // namespace

std::vector<ShowerMatch> match_showers(const ShowerPrediction& p, const ShowerList& list,
                                       const MatchOptions& o) {
  std::vector<Candidate> found;
  const FittedOrbit& f = p.orbit;

  // By the orbit. D_SH is at least |q1 - q2|, so only the solutions whose q
  // lies within max_dsh of the fitted orbit's can match (a binary search in
  // the index by q); of those, D_SH is at least the root of the sum of the
  // squares of the differences of q, of e and of 2 sin(di/2) (the mutual
  // inclination is at least the difference of the inclinations), which passes
  // over most of them before the whole criterion is computed.
  if (std::isfinite(f.perihelion_distance)) {
    auto it = std::lower_bound(list.by_q.begin(), list.by_q.end(), f.perihelion_distance - o.max_dsh,
                               [](const ShowerList::OrbitKey& k, double q) { return k.q < q; });
    const double r = degree();
    const double limit2 = o.max_dsh * o.max_dsh;
    // sin((i1 - i2)/2) from the sines and cosines of the halves.
    const double si = std::sin(f.inclination * r / 2.0), ci = std::cos(f.inclination * r / 2.0);
    Orbit fitted{};
    fitted[orb::Q] = f.perihelion_distance;
    fitted[orb::E] = f.eccentricity;
    fitted[orb::PERI] = f.argument_of_perihelion;
    fitted[orb::NODE] = f.ascending_node;
    fitted[orb::INCL] = f.inclination;
    for (; it != list.by_q.end() && it->q <= f.perihelion_distance + o.max_dsh; ++it) {
      const double dq = it->q - f.perihelion_distance;
      const double de = it->e - f.eccentricity;
      const double sHalf = 2.0 * (it->sin_half_i * ci - it->cos_half_i * si);
      // A margin of a millionth keeps the solutions at the limit for the
      // whole criterion, whatever the rounding of this bound.
      if (dq * dq + de * de + sHalf * sHalf > limit2 * (1.0 + 1e-6) + 1e-12) continue;
      const ShowerSolution& s = list.solutions[static_cast<size_t>(it->solution)];
      if (s.status <= -2 && !o.all_solutions) continue;
      Orbit mean{};
      mean[orb::Q] = *s.q;
      mean[orb::E] = it->e;
      mean[orb::PERI] = *s.peri;
      mean[orb::NODE] = *s.node;
      mean[orb::INCL] = *s.incl;
      double D = 0.0;
      try {
        DCRIT(fitted, mean, D);
      } catch (const ConsistencyFailure&) {
        continue;  // two planes at the limit of the criterion's formula: no D, no match
      }
      if (!(D <= o.max_dsh)) continue;
      Candidate c{matchOf(list, it->solution), true};
      c.match.dsh = D;
      radiantValues(p, s, c.match);
      // D_SH does not tell the two nodes of an orbit apart (nor, near the
      // ecliptic, the node's longitude): a stream met half a year away has
      // the same D. The season does: the solar longitudes must agree as for
      // a match by the radiant, where the solution gives one.
      if (c.match.solar_longitude_difference &&
          !(*c.match.solar_longitude_difference <= o.max_solar_longitude)) {
        continue;
      }
      found.push_back(std::move(c));
    }
  }

  // By the radiant, for the solutions without an orbit: those within
  // max_solar_longitude of the predicted solar longitude, found in the index
  // by solar longitude (over 360 degrees and back where the window crosses 0).
  if (std::isfinite(p.solar_longitude) && std::isfinite(p.right_ascension) &&
      std::isfinite(p.declination) && std::isfinite(p.geocentric_speed)) {
    const auto lOf = [&](int k) { return *list.solutions[static_cast<size_t>(k)].solar_longitude; };
    const auto window = [&](double from, double to) {
      auto it = std::lower_bound(list.by_solar_longitude.begin(), list.by_solar_longitude.end(), from,
                                 [&](int k, double l) { return lOf(k) < l; });
      for (; it != list.by_solar_longitude.end() && lOf(*it) <= to; ++it) {
        const ShowerSolution& s = list.solutions[static_cast<size_t>(*it)];
        if (s.status <= -2 && !o.all_solutions) continue;
        Candidate c{matchOf(list, *it), false};
        radiantValues(p, s, c.match);
        const ShowerMatch& m = c.match;
        if (m.separation && *m.separation <= o.max_separation && m.solar_longitude_difference &&
            *m.solar_longitude_difference <= o.max_solar_longitude && m.speed_difference &&
            *m.speed_difference <= o.max_speed_fraction * *s.vg) {
          found.push_back(std::move(c));
        }
      }
    };
    const double L = p.solar_longitude, w = o.max_solar_longitude;
    if (w >= 180.0) {
      window(-1.0, 361.0);
    } else {
      window(std::max(0.0, L - w), std::min(360.0, L + w));
      if (L - w < 0.0) window(L - w + 360.0, 360.0);
      if (L + w > 360.0) window(0.0, L + w - 360.0);
    }
  }

  // The best first: by the orbit in the order of D_SH, then by the radiant in
  // the order of its distance; a tie in the order of the list.
  std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
    if (x.byOrbit != y.byOrbit) return x.byOrbit;
    const double a = x.byOrbit ? *x.match.dsh : *x.match.separation;
    const double b = y.byOrbit ? *y.match.dsh : *y.match.separation;
    if (a != b) return a < b;
    return x.match.solution < y.match.solution;
  });
  std::vector<ShowerMatch> out;
  for (Candidate& c : found) {
    if (o.count > 0 && static_cast<int>(out.size()) >= o.count) break;
    out.push_back(std::move(c.match));
  }
  return out;
}

std::string describe_match(const ShowerMatch& m) {
  std::string s = fmt::format("{}/{}, the {} ({}", m.iau_no, m.code, m.name, shower_status_name(m.shower_status));
  const std::string solution = shower_status_name(m.status);
  if (solution != shower_status_name(m.shower_status)) s += "; this solution " + solution;
  s += ")";
  if (m.dsh) {
    s += fmt::format(": D_SH {:.2f}", *m.dsh);
    if (m.separation) s += fmt::format(", radiant {:.1f}\u00b0 away", *m.separation);
  } else {
    s += fmt::format(": radiant {:.1f}\u00b0 away", m.separation.value_or(0.0));
    if (m.solar_longitude_difference && m.speed_difference) {
      s += fmt::format(", {:.1f}\u00b0 of solar longitude and {:.1f} km/s apart", *m.solar_longitude_difference,
                       *m.speed_difference);
    }
  }
  return s;
}

}  // namespace shower
