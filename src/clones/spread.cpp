// The spread of the clones' values: quantiles (angles about their circular
// median) and the radiants' 1-sigma ellipse on the sky.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <cmath>
#include <stdexcept>

#include "shower/clones.hpp"

namespace shower {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RAD = PI / 180.0;

// The probability of a normal deviate below -1 and -2 sigma.
const double P1 = 0.5 * std::erfc(1.0 / std::sqrt(2.0));  // 0.1587
const double P2 = 0.5 * std::erfc(2.0 / std::sqrt(2.0));  // 0.0228

// Quantile p of n values, linear between the order statistics at h =
// (n - 1) p: the ranks floor(h) and the next, or the largest value alone.
double quantileRank(size_t n, double p, double& h) {
  h = static_cast<double>(n - 1) * p;
  return std::floor(h);
}

// Quantile p of values whose order statistics at the ranks it reads are at
// their places (as in a sorted vector; see selectFor).
double quantile(const std::vector<double>& x, double p) {
  double h = 0.0;
  const size_t k = static_cast<size_t>(quantileRank(x.size(), p, h));
  if (k + 1 >= x.size()) return x[x.size() - 1];
  return x[k] + (h - static_cast<double>(k)) * (x[k + 1] - x[k]);
}

// Puts at its place in [first, last) the order statistic of each rank of
// [r0, r1) (ascending, distinct, counted from base), as a sort would, with
// [first, last) holding exactly the values of those ranks' span: selection
// about the middle rank, then each side, in time linear in the values for a
// handful of ranks (a sort of a clone's thousand values costs several times
// more, and the summary takes dozens).
void selectRanks(double* base, double* first, double* last, const size_t* r0, const size_t* r1) {
  if (r0 == r1) return;
  const size_t* mid = r0 + (r1 - r0) / 2;
  double* const at = base + *mid;
  std::nth_element(first, at, last);
  selectRanks(base, first, at, r0, mid);
  selectRanks(base, at + 1, last, mid + 1, r1);
}

// Brings to their places the order statistics that quantile(x, p) reads for
// each p: the same values as a sort of x gives at those places.
void selectFor(std::vector<double>& x, std::initializer_list<double> ps) {
  const size_t n = x.size();
  std::array<size_t, 16> ranks{};
  size_t m = 0;
  for (const double p : ps) {
    double h = 0.0;
    const size_t k = static_cast<size_t>(quantileRank(n, p, h));
    if (k + 1 >= n) {
      ranks[m++] = n - 1;
    } else {
      ranks[m++] = k;
      ranks[m++] = k + 1;
    }
  }
  std::sort(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(m));
  const size_t* end = std::unique(ranks.data(), ranks.data() + m);
  selectRanks(x.data(), x.data(), x.data() + n, ranks.data(), end);
}

// Each value brought into [centre - 180, centre + 180).
void unwrapAbout(std::vector<double>& x, double centre) {
  for (double& v : x) v = centre + std::remainder(v - centre, 360.0);
}

double wrap360(double x) {
  double r = std::fmod(x, 360.0);
  if (r < 0.0) r += 360.0;
  if (r >= 360.0) r = 0.0;
  return r;
}

}  // namespace

Spread spread_of(std::vector<double> x, bool angle) {
  if (x.empty()) throw std::invalid_argument("the spread of no values");
  double shift = 0.0;
  if (angle) {
    // The circular mean direction, then the median of the values about it,
    // then the values about that median: a cloud across 0/360 stays whole.
    double s = 0.0, c = 0.0;
    for (const double v : x) {
      s += std::sin(v * RAD);
      c += std::cos(v * RAD);
    }
    const double mean = std::atan2(s, c) / RAD;
    unwrapAbout(x, mean);
    selectFor(x, {0.5});
    const double median = quantile(x, 0.5);
    unwrapAbout(x, median);
    shift = wrap360(median) - median;
  }
  selectFor(x, {0.5, P1, 1.0 - P1, P2, 1.0 - P2});
  Spread r;
  r.median = quantile(x, 0.5) + shift;
  r.low1 = quantile(x, P1) + shift;
  r.high1 = quantile(x, 1.0 - P1) + shift;
  r.low2 = quantile(x, P2) + shift;
  r.high2 = quantile(x, 1.0 - P2) + shift;
  if (angle) r.median = wrap360(r.median);
  return r;
}

RadiantEllipse radiant_ellipse(const std::vector<double>& alpha, const std::vector<double>& delta) {
  const size_t n = alpha.size();
  if (n < 2 || delta.size() != n) throw std::invalid_argument("the ellipse of fewer than two radiants");
  std::vector<double> x(n), y(n), z(n);
  for (size_t k = 0; k < n; ++k) {
    const double a = alpha[k] * RAD, d = delta[k] * RAD;
    x[k] = std::cos(d) * std::cos(a);
    y[k] = std::cos(d) * std::sin(a);
    z[k] = std::sin(d);
  }
  // The centre: the component-wise median of the unit vectors, normalised
  // (the mean where the medians cancel out).
  const auto median = [](std::vector<double> v) {
    selectFor(v, {0.5});
    return quantile(v, 0.5);
  };
  double cx = median(x), cy = median(y), cz = median(z);
  double norm = std::sqrt(cx * cx + cy * cy + cz * cz);
  if (norm < 1e-9) {
    cx = cy = cz = 0.0;
    for (size_t k = 0; k < n; ++k) {
      cx += x[k];
      cy += y[k];
      cz += z[k];
    }
    norm = std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  cx /= norm;
  cy /= norm;
  cz /= norm;
  RadiantEllipse e;
  e.delta = std::asin(std::clamp(cz, -1.0, 1.0)) / RAD;
  e.alpha = wrap360(std::atan2(cy, cx) / RAD);
  // East and north at the centre (at a pole, north is taken towards alpha =
  // 180 degrees and east at right angles to it).
  const double ac = e.alpha * RAD, dc = e.delta * RAD;
  const double ex = -std::sin(ac), ey = std::cos(ac);
  const double nx = -std::sin(dc) * std::cos(ac), ny = -std::sin(dc) * std::sin(ac), nz = std::cos(dc);
  // The azimuthal equidistant projection: each radiant at its true angle
  // from the centre, in the direction of its position angle [degrees].
  std::vector<double> xi(n), eta(n), rho(n);
  for (size_t k = 0; k < n; ++k) {
    const double pe = x[k] * ex + y[k] * ey;
    const double pn = x[k] * nx + y[k] * ny + z[k] * nz;
    const double pc = x[k] * cx + y[k] * cy + z[k] * cz;
    const double s = std::sqrt(pe * pe + pn * pn);
    rho[k] = std::atan2(s, pc) / RAD;
    xi[k] = s > 0.0 ? rho[k] * pe / s : 0.0;
    eta[k] = s > 0.0 ? rho[k] * pn / s : 0.0;
  }
  double mx = 0.0, my = 0.0;
  for (size_t k = 0; k < n; ++k) {
    mx += xi[k];
    my += eta[k];
  }
  mx /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (size_t k = 0; k < n; ++k) {
    sxx += (xi[k] - mx) * (xi[k] - mx);
    syy += (eta[k] - my) * (eta[k] - my);
    sxy += (xi[k] - mx) * (eta[k] - my);
  }
  const double m = static_cast<double>(n - 1);
  sxx /= m;
  syy /= m;
  sxy /= m;
  const double half = 0.5 * (sxx + syy);
  const double root = std::sqrt(0.25 * (sxx - syy) * (sxx - syy) + sxy * sxy);
  e.major = std::sqrt(half + root);
  e.minor = std::sqrt(std::max(0.0, half - root));
  // The major axis at angle phi from east towards north; its position angle
  // is counted from north towards east.
  const double phi = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  double pa = std::atan2(std::cos(phi), std::sin(phi)) / RAD;
  pa = std::fmod(pa, 180.0);
  if (pa < 0.0) pa += 180.0;
  e.position_angle = pa;
  selectFor(rho, {1.0 - 2.0 * P1});
  e.r1 = quantile(rho, 1.0 - 2.0 * P1);
  return e;
}

}  // namespace shower
