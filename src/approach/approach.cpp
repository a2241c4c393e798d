#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "approach/approach.hpp"
#include "approach/searchkernels.hpp"
#include "constants.hpp"
#include "grid.hpp"
#include "orbit/earthyear.hpp"
#include "orbit/orbit.hpp"

namespace shower {

namespace {

// Capacity of the table of the Earth's positions along the time grid of one
// pass. The coarse grid has 366 values; a refinement grid spans two old steps
// with a hundredth of a step, 201 values (200 or 202 by rounding), and at most
// 400 when the old step has shrunk to about the spacing of the doubles near
// T*, where the rounding of T* -+ step can double the span. Larger counts do
// not occur; should one ever arise the table keeps its first values only.
constexpr int EARTH_GRID_MAX = 512;

// The anomalies of a pass taken together by searchBlocks: the coarse pass has
// 180, a refinement 201 (at most about 400, as the time grid). Those beyond
// go row by row.
constexpr int ROWS_MAX = 512;

// The blocks of searchBlocks: anomalies by times. The bound of a block costs
// about a sixteenth of its distances.
constexpr int BLOCK_ROWS = 16;
constexpr int BLOCK_COLS = 16;
constexpr int BLOCKS_MAX = (ROWS_MAX / BLOCK_ROWS) * (EARTH_GRID_MAX / BLOCK_COLS);

// At most this many passes per arc: the steps then stay far above the
// smallest normal double (a hundredth per pass). Every arc's search ends long
// before (note 5 of APPROACH).
constexpr int MAX_PASSES = 64;

// Most periods taken off DT one at a time (see note 6 of APPROACH).
constexpr double MAX_PERIOD_STEPS = 1e6;

// The square of APPROACH_MAX [AU^2]: a squared distance at most this gives a
// distance of at most APPROACH_MAX.
constexpr double APPROACH_MAX2 = APPROACH_MAX * APPROACH_MAX;

// The Earth's heliocentric ecliptic positions [AU] along the time grid of a
// pass, T [Julian centuries from J2000.0] advanced by repeated addition, and
// the box lo..hi that holds them all.
struct EarthGrid {
  int n = 0;
  std::array<double, EARTH_GRID_MAX> T;
  std::array<double, EARTH_GRID_MAX> X;
  std::array<double, EARTH_GRID_MAX> Y;
  std::array<double, EARTH_GRID_MAX> Z;
  double Xlo, Xhi, Ylo, Yhi, Zlo, Zhi;
};

// The box around the Earth's positions of G.
void boxEarthGrid(EarthGrid& G) {
  G.Xlo = G.Ylo = G.Zlo = HUGE_VAL;
  G.Xhi = G.Yhi = G.Zhi = -HUGE_VAL;
  for (int k = 0; k < G.n; ++k) {
    G.Xlo = std::min(G.Xlo, G.X[k]);
    G.Xhi = std::max(G.Xhi, G.X[k]);
    G.Ylo = std::min(G.Ylo, G.Y[k]);
    G.Yhi = std::max(G.Yhi, G.Y[k]);
    G.Zlo = std::min(G.Zlo, G.Z[k]);
    G.Zhi = std::max(G.Zhi, G.Z[k]);
  }
}

// The time grid of a pass from the grids of the year kept for the whole run,
// which hold the very values EARTHORB gives at the very times of the grid.
void copyEarthGrid(const EarthSample* samples, int n, EarthGrid& G) {
  G.n = n < EARTH_GRID_MAX ? n : EARTH_GRID_MAX;
  for (int k = 0; k < G.n; ++k) {
    G.T[k] = samples[k].T;
    G.X[k] = samples[k].X;
    G.Y[k] = samples[k].Y;
    G.Z[k] = samples[k].Z;
  }
  boxEarthGrid(G);
}

void fillEarthGrid(double start, double end, double step, EarthGrid& G) {
  int n = gridCount(start, end, step);
  if (n > EARTH_GRID_MAX) n = EARTH_GRID_MAX;
  G.n = n;
  Elem ELEM;
  double T = start;
  for (int k = 0; k < n; ++k) {
    G.T[k] = T;
    EARTHORB(T, G.X[k], G.Y[k], G.Z[k], ELEM);
    T = T + step;
  }
  boxEarthGrid(G);
}

// True when no Earth position of G can change anything for the point
// (x, y, z): every squared distance D2 to them is at least D2MIN and at most
// 10000 AU^2 (no distance below the recorded minimum, none above 100 AU).
// The bounds are the squared distances from the point to the nearest and to
// the farthest point of the box around the Earth's positions; each D2 and
// each bound is formed with a relative rounding error of a few 1e-16, so the
// margins of 1e-12 make the answer exact for the computed D2. A lower bound
// of 1e-280 AU^2 or less (where squares could underflow) never skips, nor
// does a point that is not a number.
bool rowIsIdle(const EarthGrid& G, double x, double y, double z, double D2MIN) {
  const double gx = std::max(std::max(G.Xlo - x, x - G.Xhi), 0.0);
  const double gy = std::max(std::max(G.Ylo - y, y - G.Yhi), 0.0);
  const double gz = std::max(std::max(G.Zlo - z, z - G.Zhi), 0.0);
  const double near2 = gx * gx + gy * gy + gz * gz;
  const double fx = std::max(std::fabs(x - G.Xlo), std::fabs(x - G.Xhi));
  const double fy = std::max(std::fabs(y - G.Ylo), std::fabs(y - G.Yhi));
  const double fz = std::max(std::fabs(z - G.Zlo), std::fabs(z - G.Zhi));
  const double far2 = fx * fx + fy * fy + fz * fz;
  return near2 > 1e-280 && near2 * (1.0 - 1e-12) >= D2MIN && far2 * (1.0 + 1e-12) <= APPROACH_MAX2;
}

// The parent orbit's plane and conic: p = q(1 + e) [AU], e, omega [degrees],
// and the cosines and sines of the node and inclination.
struct Conic {
  double p, e, omega;
  double cn, sn, ci, si;
};

// Radius vector [AU] at true anomaly V with cos V = cv: p/(1 + e cos V), or
// 1000000 AU where 1 + e cos V is within 1e-12 of zero. Beyond the asymptote
// of a hyperbola r is negative: the point lies on the far side of the Sun.
double radius(const Conic& C, double cv) {
  const double w = 1.0 + C.e * cv;
  if (std::fabs(w) < 1e-12) return 1000000.0;
  return C.p / w;
}

// Heliocentric ecliptic position [AU] at radius r and argument of latitude u
// [radians].
void position(const Conic& C, double r, double u, double& x, double& y, double& z) {
  double px, py, pz;
  planeDirection(u, C.cn, C.sn, C.ci, C.si, px, py, pz);
  x = r * px;
  y = r * py;
  z = r * pz;
}

// The squared distances D2[k] [AU^2] from the point (x, y, z) to every Earth
// position of G, each the sum dx*dx + dy*dy + dz*dz in this order, and their
// smallest and largest values lo and hi, in which a D2 that is not a number
// takes no part. Two values at a time where the processor has SSE2 (every
// x86-64): each lane rounds exactly as the one-value form below does.
void rowDistances(const EarthGrid& G, double x, double y, double z, double* D2, double& lo,
                  double& hi) {
  int k = 0;
#if defined(__SSE2__)
  const __m128d px = _mm_set1_pd(x);
  const __m128d py = _mm_set1_pd(y);
  const __m128d pz = _mm_set1_pd(z);
  // Two accumulators each, so that the comparisons do not wait for each other;
  // _mm_min_pd(a, b) is a < b ? a : b, which keeps b when a is not a number.
  __m128d lo0 = _mm_set1_pd(lo), lo1 = lo0;
  __m128d hi0 = _mm_set1_pd(hi), hi1 = hi0;
  for (; k + 4 <= G.n; k += 4) {
    const __m128d dx0 = _mm_sub_pd(px, _mm_loadu_pd(&G.X[k]));
    const __m128d dy0 = _mm_sub_pd(py, _mm_loadu_pd(&G.Y[k]));
    const __m128d dz0 = _mm_sub_pd(pz, _mm_loadu_pd(&G.Z[k]));
    const __m128d dx1 = _mm_sub_pd(px, _mm_loadu_pd(&G.X[k + 2]));
    const __m128d dy1 = _mm_sub_pd(py, _mm_loadu_pd(&G.Y[k + 2]));
    const __m128d dz1 = _mm_sub_pd(pz, _mm_loadu_pd(&G.Z[k + 2]));
    const __m128d d0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx0, dx0), _mm_mul_pd(dy0, dy0)),
                                  _mm_mul_pd(dz0, dz0));
    const __m128d d1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx1, dx1), _mm_mul_pd(dy1, dy1)),
                                  _mm_mul_pd(dz1, dz1));
    _mm_storeu_pd(&D2[k], d0);
    _mm_storeu_pd(&D2[k + 2], d1);
    lo0 = _mm_min_pd(d0, lo0);
    lo1 = _mm_min_pd(d1, lo1);
    hi0 = _mm_max_pd(d0, hi0);
    hi1 = _mm_max_pd(d1, hi1);
  }
  double l[4], h[4];
  _mm_storeu_pd(l, lo0);
  _mm_storeu_pd(l + 2, lo1);
  _mm_storeu_pd(h, hi0);
  _mm_storeu_pd(h + 2, hi1);
  for (int j = 0; j < 4; ++j) {
    lo = l[j] < lo ? l[j] : lo;
    hi = h[j] > hi ? h[j] : hi;
  }
#endif
  for (; k < G.n; ++k) {
    const double dx = x - G.X[k];
    const double dy = y - G.Y[k];
    const double dz = z - G.Z[k];
    D2[k] = dx * dx + dy * dy + dz * dz;
    lo = D2[k] < lo ? D2[k] : lo;
    hi = D2[k] > hi ? D2[k] : hi;
  }
}

// The rows of a pass taken together: the anomalies V [degrees] and the arc's
// points (x, y, z) [AU] there.
struct ArcRows {
  std::array<double, ROWS_MAX> V;
  std::array<double, ROWS_MAX> x;
  std::array<double, ROWS_MAX> y;
  std::array<double, ROWS_MAX> z;
};

// True when every squared distance from the point (x, y, z) to an Earth
// position of G is at most 10000 AU^2: no distance of the row is above
// 100 AU, so the row cannot end the pass. Exact for the computed values,
// without a margin: for every X between Xlo and Xhi, x - Xhi <= x - X <=
// x - Xlo, and rounding to the nearest double is monotonic, so the computed
// difference lies between the two computed differences of the bounds and its
// magnitude is at most fx; squares and sums of values at least 0 are
// monotonic as well, so the computed D2 is at most the computed bound. A
// point that is not a number fails.
bool rowStaysNear(const EarthGrid& G, double x, double y, double z) {
  const double fx = std::max(std::fabs(x - G.Xlo), std::fabs(x - G.Xhi));
  const double fy = std::max(std::fabs(y - G.Ylo), std::fabs(y - G.Yhi));
  const double fz = std::max(std::fabs(z - G.Zlo), std::fabs(z - G.Zhi));
  return fx * fx + fy * fy + fz * fz <= APPROACH_MAX2;
}

// A run of n consecutive points Q_i (i = i0 .. i0+n-1) of a grid [AU], as a
// straight line through its middle point Q_c (c = i0 + n/2) with the chord
// per step d: Q_i = Q_c + (i - c) d + rho_i, where |i - c| <= m and e bounds
// |rho_i|_1 (the sum of the magnitudes of its coordinates) for every i of the
// run; d1 = |d|_1. Over a few steps of a smooth orbit rho is of the order of
// the square of the run's length times the orbit's curvature.
struct Run {
  double qx, qy, qz;
  double dx, dy, dz;
  double d1, e;
  int m;
};

// The run i0 .. i0+n-1 (n >= 1) of the points (X, Y, Z). e is exact for the
// computed points: each coordinate of rho = (Q_i - Q_c) - (i - c) d, computed
// as a = Q_i - Q_c, b = (i - c) d, a - b, is within 2.0001u (|a| + |b|) of
// its computed value (u = 2^-53, three roundings of relative size u at most);
// 1e-15 (|a| + |b|) covers that, and the factor 1 + 1e-14 the rounding of the
// sums.
Run runOf(const double* X, const double* Y, const double* Z, int i0, int n) {
  Run R;
  const int c = i0 + n / 2;
  const int last = i0 + n - 1;
  R.qx = X[c];
  R.qy = Y[c];
  R.qz = Z[c];
  R.m = std::max(c - i0, last - c);
  R.dx = R.dy = R.dz = 0.0;
  if (n > 1) {
    const double steps = static_cast<double>(n - 1);
    R.dx = (X[last] - X[i0]) / steps;
    R.dy = (Y[last] - Y[i0]) / steps;
    R.dz = (Z[last] - Z[i0]) / steps;
  }
  R.d1 = std::fabs(R.dx) + std::fabs(R.dy) + std::fabs(R.dz);
  double e = 0.0;
  for (int i = i0; i <= last; ++i) {
    const double t = static_cast<double>(i - c);
    const double ax = X[i] - R.qx, bx = t * R.dx;
    const double ay = Y[i] - R.qy, by = t * R.dy;
    const double az = Z[i] - R.qz, bz = t * R.dz;
    const double ei = std::fabs(ax - bx) + std::fabs(ay - by) + std::fabs(az - bz) +
                      1e-15 * (std::fabs(ax) + std::fabs(bx) + std::fabs(ay) + std::fabs(by) +
                               std::fabs(az) + std::fabs(bz));
    e = std::max(e, ei);
  }
  R.e = e * (1.0 + 1e-14);
  return R;
}

// A value L such that every squared distance [AU^2], as computed, of the
// points of the block of the arc's points of the run P and the Earth's
// positions of the run E is greater than L (1 - 4e-15) when L > 1e-280
// (safeBound). It needs no distance and no projection of the block's points,
// so it costs a few operations whatever the size of the block.
//
// For any vector g and the points P_j (arc) and E_k (Earth), exactly,
//   |P_j - E_k|^2 = 2 g.(P_j - E_k) - g.g + |P_j - E_k - g|^2
//                >= 2 g.(P_j - E_k) - g.g,
// the plane that touches the convex |.|^2 at g. With the runs' lines,
//   g.(P_j - E_k) = g.(P_c - E_c) + (j - c) g.dP - (k - c') g.dE
//                   + g.rho_j - g.sigma_k,
// and |g.rho| <= |g|_inf |rho|_1. With g = P_c - E_c as computed (within
// u|g| of the exact difference in each coordinate), the block's smallest
// squared distance is at least
//   (1 - 2.0001u) g.g - 2 mP |g.dP| - 2 mE |g.dE| - 2 |g|_inf (eP + eE).
// This falls short of the true smallest squared distance by the square of
// the block's size and the lines' departures eP, eE, both of the order of
// the square of the grids' steps: unlike a box around the positions, whose
// bound falls short by about twice the distance times the box's size, it
// keeps its power in the refinement passes, where the distance over the
// grid changes by the square of the steps.
// Rounding: g.g, g.dP and g.dE are computed within 3u of the sums of the
// magnitudes of their terms (g.g; |g|_inf dP1; |g|_inf dE1), and the three
// subtractions add at most 3u times the sum of the magnitudes of the terms:
// the margin M = 1e-14 times that sum, plus 1e-300 for squares that
// underflow, covers all of it more than ten times over. The computed
// D2 = dx*dx + dy*dy + dz*dz of a point is at least (1 - 5u) times its exact
// value (less 1e-323 should its squares underflow), and the factor
// 1 - 4e-15 takes that, and the rounding of the bound's last steps, off the
// bound; bounds of 1e-280 or less (squares near the smallest normal double)
// are not used.
double lineBound(const Run& P, const Run& E) {
  const double gx = P.qx - E.qx;
  const double gy = P.qy - E.qy;
  const double gz = P.qz - E.qz;
  const double gg = gx * gx + gy * gy + gz * gz;
  const double gmax = std::max(std::fabs(gx), std::max(std::fabs(gy), std::fabs(gz)));
  const double gp = gx * P.dx + gy * P.dy + gz * P.dz;
  const double ge = gx * E.dx + gy * E.dy + gz * E.dz;
  const double mP = static_cast<double>(P.m), mE = static_cast<double>(E.m);
  const double lines = 2.0 * gmax * (P.e + E.e);
  const double M = 1e-14 * (gg + 2.0 * mP * gmax * P.d1 + 2.0 * mE * gmax * E.d1 + lines) + 1e-300;
  return gg - 2.0 * mP * std::fabs(gp) - 2.0 * mE * std::fabs(ge) - lines - M;
}

// The bound of every computed squared distance of a block from its
// lineBound L, or -HUGE_VAL.
double safeBound(double L) { return L > 1e-280 ? L * (1.0 - 4e-15) : -HUGE_VAL; }

// A value below the squared distance [AU^2], as computed, of every point of
// the block of rows j0..j0+nr-1 of A and time points k0..k0+nc-1 of G, or
// -HUGE_VAL: the bound of lineBound with the projections of the block's
// points themselves in place of the runs' lines, sharper where the lines
// depart from the points (the coarse pass) at the cost of a projection of
// every point. Pmax and Emax bound the magnitude of every coordinate of A's
// rows and of G's positions [AU].
//
// With the plane that touches |.|^2 at g (lineBound), g the difference of
// the block's middle points, over the block
// |P_j - E_k|^2 >= 2 min_j g.P_j - 2 max_k g.E_k - g.g.
// Rounding: each projection, computed as (gx*X + gy*Y) + gz*Z, is within
// 3u |g|_1 max|X| of its exact value (u = 2^-53), g.g within 3u g.g, and the
// two subtractions add at most 2u (2 |g|_1 (Pmax + Emax) + g.g): the margin
// M = 1e-14 (2 |g|_1 (Pmax + Emax) + g.g) + 1e-300 covers all of it more than
// ten times over. The computed D2 = dx*dx + dy*dy + dz*dz of a point is at
// least (1 - 5u) times its exact value (less 1e-323 should its squares
// underflow), and the factor 1 - 4e-15 takes that, and the rounding of the
// bound's last steps, off the bound; bounds of 1e-280 or less (squares near
// the smallest normal double) are not used.
double planeBound(const ArcRows& A, int j0, int nr, const EarthGrid& G, int k0, int nc, double Pmax,
                  double Emax, const SearchKernels& K) {
  const int jc = j0 + nr / 2;
  const int kc = k0 + nc / 2;
  const double gx = A.x[jc] - G.X[kc];
  const double gy = A.y[jc] - G.Y[kc];
  const double gz = A.z[jc] - G.Z[kc];
  double smin, smax, tmin, tmax;
  K.projRange(gx, gy, gz, &A.x[j0], &A.y[j0], &A.z[j0], nr, smin, smax);
  K.projRange(gx, gy, gz, &G.X[k0], &G.Y[k0], &G.Z[k0], nc, tmin, tmax);
  const double gg = gx * gx + gy * gy + gz * gz;
  const double g1 = std::fabs(gx) + std::fabs(gy) + std::fabs(gz);
  const double M = 1e-14 * (2.0 * g1 * (Pmax + Emax) + gg) + 1e-300;
  const double L = (2.0 * smin - 2.0 * tmax) - gg - M;
  return L > 1e-280 ? L * (1.0 - 4e-15) : -HUGE_VAL;
}

// The rows 0..m-1 of A against every Earth position of G, where no distance
// can exceed 100 AU (rowStaysNear holds for every row). Nothing can then end
// the pass, and the points the search records in grid order (anomaly by
// anomaly, each along the time grid) end with the first point, in that order,
// at the smallest rounded distance D = sqrt(D2): the outcome does not depend
// on the order in which the points are looked at. The points are taken in
// blocks of BLOCK_ROWS anomalies and BLOCK_COLS times; the block of the
// smallest bound comes first, and a block is passed over when its bound
// (blockBound) is strictly greater than the cut of the smallest D2 found so
// far, D2best (1 + 1e-14): every D2 of that block is then more than
// D2best (1 + 9.8e-15), so its root exceeds sqrt(D2best) by more than the
// rounding of two roots, and none of its points can be at the smallest
// rounded distance, nor tie with it. Records the first point at the smallest
// distance in MIN, D2MIN, VBEST, TBEST and KBEST, as the search in grid
// order does, when that distance is below MIN.
void searchBlocks(const ArcRows& A, int m, const EarthGrid& G, const SearchKernels& K, bool lines,
                  double& MIN, double& D2MIN, double& VBEST, double& TBEST, int& KBEST) {
  const int nbr = (m + BLOCK_ROWS - 1) / BLOCK_ROWS;
  const int nbc = (G.n + BLOCK_COLS - 1) / BLOCK_COLS;
  const int nb = nbr * nbc;
  double Pmax = 0.0;
  for (int j = 0; j < m; ++j) {
    Pmax = std::max(Pmax, std::max(std::fabs(A.x[j]), std::max(std::fabs(A.y[j]), std::fabs(A.z[j]))));
  }
  const double Emax = std::max(std::max(std::max(std::fabs(G.Xlo), std::fabs(G.Xhi)),
                                        std::max(std::fabs(G.Ylo), std::fabs(G.Yhi))),
                               std::max(std::fabs(G.Zlo), std::fabs(G.Zhi)));
  auto plane = [&](int b) {
    const int j0 = b / nbc * BLOCK_ROWS, k0 = b % nbc * BLOCK_COLS;
    return planeBound(A, j0, std::min(BLOCK_ROWS, m - j0), G, k0, std::min(BLOCK_COLS, G.n - k0), Pmax,
                      Emax, K);
  };
  // bound: the block's first bound (lineBound, or planeBound where the
  // lines are not used); smallest: first the value that orders the blocks,
  // then the block's smallest D2 (HUGE_VAL where it was passed over).
  std::array<double, BLOCKS_MAX> bound;
  std::array<double, BLOCKS_MAX> smallest;
  int first = 0;
  if (lines) {
    std::array<Run, ROWS_MAX / BLOCK_ROWS> rowRuns;
    std::array<Run, EARTH_GRID_MAX / BLOCK_COLS> colRuns;
    for (int r = 0; r < nbr; ++r) {
      const int j0 = r * BLOCK_ROWS;
      rowRuns[r] = runOf(A.x.data(), A.y.data(), A.z.data(), j0, std::min(BLOCK_ROWS, m - j0));
    }
    for (int c = 0; c < nbc; ++c) {
      const int k0 = c * BLOCK_COLS;
      colRuns[c] = runOf(G.X.data(), G.Y.data(), G.Z.data(), k0, std::min(BLOCK_COLS, G.n - k0));
    }
    for (int b = 0; b < nb; ++b) {
      smallest[b] = lineBound(rowRuns[b / nbc], colRuns[b % nbc]);
      bound[b] = safeBound(smallest[b]);
    }
  } else {
    for (int b = 0; b < nb; ++b) smallest[b] = bound[b] = plane(b);
  }
  // The block of the smallest bound (clipped or not) most likely holds the
  // nearest point: taken first, it sets the cut for all others.
  for (int b = 1; b < nb; ++b) {
    if (smallest[b] < smallest[first]) first = b;
  }
  double D2best = HUGE_VAL;
  double cut = HUGE_VAL;
  for (int i = -1; i < nb; ++i) {
    const int b = i < 0 ? first : i;
    if (i == first) continue;
    smallest[b] = HUGE_VAL;
    if (bound[b] > cut || (lines && plane(b) > cut)) continue;
    const int j0 = b / nbc * BLOCK_ROWS, k0 = b % nbc * BLOCK_COLS;
    smallest[b] = K.blockMin(&A.x[j0], &A.y[j0], &A.z[j0], std::min(BLOCK_ROWS, m - j0), &G.X[k0],
                             &G.Y[k0], &G.Z[k0], std::min(BLOCK_COLS, G.n - k0));
    if (smallest[b] < D2best) {
      D2best = smallest[b];
      cut = D2best >= 1e-280 ? D2best * (1.0 + 1e-14) : HUGE_VAL;
    }
  }
  if (!(D2best < HUGE_VAL)) return;  // every D2 not a number
  const double D = std::sqrt(D2best);
  if (!(D < MIN)) return;
  // Every D2 whose root is D lies within 4.5e-16 of D2best (both roots
  // within half a unit of D).
  const double near = D2best >= 1e-280 ? D2best * (1.0 + 1e-15) : HUGE_VAL;
  int jbest = -1, kbest = -1;
  for (int b = 0; b < nbr * nbc; ++b) {
    const int j0 = b / nbc * BLOCK_ROWS, k0 = b % nbc * BLOCK_COLS;
    if (jbest >= 0 && j0 > jbest) break;
    if (!(smallest[b] <= near)) continue;
    int r, c;
    if (K.blockFirst(&A.x[j0], &A.y[j0], &A.z[j0], std::min(BLOCK_ROWS, m - j0), &G.X[k0], &G.Y[k0],
                     &G.Z[k0], std::min(BLOCK_COLS, G.n - k0), near, D, r, c)) {
      if (jbest < 0 || j0 + r < jbest || (j0 + r == jbest && k0 + c < kbest)) {
        jbest = j0 + r;
        kbest = k0 + c;
      }
    }
  }
  if (jbest < 0) return;  // not reached: the block of D2best holds a point
  MIN = D;
  D2MIN = D2best;
  VBEST = A.V[jbest];
  TBEST = G.T[kbest];
  KBEST = kbest;
}

// One pass of the search: every anomaly of the grid Vstart, +dV, ... (nV
// values) against every Earth position of G, anomaly by anomaly. Records the
// smallest distance D in MIN with its anomaly VBEST [degrees], its time TBEST
// and the index KBEST of that time within G; equal distances keep the first.
// The pass ends at once at the first D above APPROACH_MAX (100 AU).
// The outcome is exactly that of taking D = sqrt(D2) at every point and
// testing D > 100 and D < MIN, with less work: the correctly rounded root is
// monotonic, so D2 <= 10000 gives D <= 100, and D2 at or above the D2MIN of
// the recorded minimum gives D >= MIN; the root is taken only where it can
// decide a test, and the test is then made on the root itself. A D2 that is
// not a number fails every test either way.
// The leading anomalies whose every distance stays within 100 AU go to
// searchBlocks together; from the first that may not (and beyond ROWS_MAX
// anomalies) the pass goes on row by row, in grid order, skipping the rows of
// which rowIsIdle proves that they change nothing. The kernel Reference
// takes every row in grid order and every distance of it.
void searchPass(const Conic& C, double DEG, double Vstart, double dV, int nV, const EarthGrid& G,
                SearchKernel kernel, double& MIN, double& VBEST, double& TBEST, int& KBEST) {
  const bool pruned = kernel != SearchKernel::Reference;
  const SearchKernels& K = searchKernels(kernel);
  double D2MIN = HUGE_VAL;
  double V = Vstart;
  int j = 0;
  if (pruned && G.n > 0) {
    ArcRows A;
    for (; j < nV && j < ROWS_MAX; ++j) {
      const double r = radius(C, std::cos(V * DEG));
      position(C, r, (C.omega + V) * DEG, A.x[j], A.y[j], A.z[j]);
      if (!rowStaysNear(G, A.x[j], A.y[j], A.z[j])) break;
      A.V[j] = V;
      V = V + dV;
    }
    // The lines of lineBound follow the points closely on the refinement
    // grids, not on the coarse grid of whole degrees and days.
    if (j > 0) searchBlocks(A, j, G, K, std::fabs(dV) < 0.5, MIN, D2MIN, VBEST, TBEST, KBEST);
  }
  std::array<double, EARTH_GRID_MAX> D2;
  for (; j < nV; ++j) {
    const double r = radius(C, std::cos(V * DEG));
    double x, y, z;
    position(C, r, (C.omega + V) * DEG, x, y, z);
    if (!pruned || !rowIsIdle(G, x, y, z, D2MIN)) {
      // The squared distances of the whole row first, with their smallest
      // and largest value. A row whose largest D2 is at most 10000 and whose
      // smallest is at least D2MIN changes nothing.
      double lo = HUGE_VAL;
      double hi = -HUGE_VAL;
      rowDistances(G, x, y, z, D2.data(), lo, hi);
      if (pruned && !(hi > APPROACH_MAX2) && lo < D2MIN && lo > 1e-280) {
        // No distance above 100 AU in the row, so it records at most one
        // point: the first at the smallest distance D = sqrt(lo), when D is
        // below MIN. Every point before it lies farther (its root is larger),
        // and a later one at the same rounded D is not nearer. A D2 whose root
        // equals D lies within a few 1e-16 of lo: the factor 1 + 1e-15 only
        // spares the roots of the points that cannot be it.
        const double D = std::sqrt(lo);
        if (D < MIN) {
          const int k = K.firstOf(D2.data(), G.n, lo * (1.0 + 1e-15), D);
          if (k >= 0) {
            MIN = D;
            D2MIN = D2[k];
            VBEST = V;
            TBEST = G.T[k];
            KBEST = k;
          }
        }
      } else if (!pruned || hi > APPROACH_MAX2 || lo < D2MIN) {
        for (int k = 0; k < G.n; ++k) {
          if (D2[k] > APPROACH_MAX2 && std::sqrt(D2[k]) > APPROACH_MAX) return;
          if (D2[k] < D2MIN) {
            const double D = std::sqrt(D2[k]);
            if (D < MIN) {
              MIN = D;
              D2MIN = D2[k];
              VBEST = V;
              TBEST = G.T[k];
              KBEST = k;
            }
          }
        }
      }
    }
    V = V + dV;
  }
}

}  // namespace

// APPROACH - nearest approach of each arc of the parent orbit to the Earth's
// orbit during the year of investigation.
//
// Given:    TBEG, TEND  start of the year and of the next year [Julian
//                       centuries from J2000.0]
//           EB          parent orbit: q [AU], e, omega, node, i [degrees],
//                       time of perihelion [Julian centuries from J2000.0]
// Returned: APPPOS      post-perihelion arc (true anomaly 0..180 degrees)
//           APPPRE      pre-perihelion arc (180..360 degrees), each:
//                       1 T*, moment of the nearest approach [Julian centuries]
//                       2 smallest distance arc - Earth found [AU];
//                         NO_APPROACH (1111.0) when the search recorded no
//                         point
//                       3 distance Earth - parent body at T* [AU]
//                       4 time at T* since the body passed the arc's nearest
//                         point [days]
//                       5 true anomaly V* of the arc's nearest point [degrees]
//                       6 not written
// Notes:
//  1. Grid search: anomalies 0..179 (post) or 359..181 (pre) degrees in steps
//     of 1 degree against 366 times over the year, one 365.25th of the year
//     apart; then passes around the best point, both grids spanning one old
//     step either side with a hundredth of it, until two successive minima
//     agree within 1e-5 AU. Grid variables advance by repeated addition.
//  2. A pass ends at its first distance above APPROACH_MAX = 100 AU (both
//     grids): on the post-perihelion arc the anomalies grow away from
//     perihelion, on the pre-perihelion arc they shrink away from it.
//  3. The nearest point may move through the perihelion during refinement:
//     element 5 below 0 on APPPOS, above 360 on APPPRE, means the arc has no
//     approach of its own.
//  4. When element 2 exceeds APPROACH_MAX, elements 1, 3 and 4 keep what
//     they held. A coarse pass that records no point (its very first distance
//     is above 100 AU; impossible for q < 10 AU) ends the arc's search with
//     element 2 = NO_APPROACH.
//  5. Ordinary orbits agree within 1e-5 AU two or three passes after the
//     coarse one. Orbits whose distance still changes by 1e-5 AU or more at
//     the resolution of the doubles (tiny q near the asymptote of a
//     hyperbola) go on until a grid no longer moves: its start and end then
//     round to the same value, the pass evaluates that one value again, and
//     two passes agree, some ten passes after the coarse one. At most 64
//     passes are made in any case (never reached).
//  6. Element 4 is brought within half a period (-P/2..P/2) for
//     e <= 0.99999999 by the loops of single periods: while above P/2
//     subtract P, then while below -P/2 add P. Beyond a million periods (only
//     orbits of a tiny q) the exact remainder of a division by P comes first,
//     so that the loops take at most a step. On a
//     hyperbola whose arc's nearest point lies at or beyond the asymptote
//     (1 + e cos V* <= 0) the body never passes that point: element 4 is
//     9.99e+98.
//  7. The Earth's positions along a pass's time grid are the same for every
//     anomaly of the pass (the same start and the same repeated additions);
//     they are computed once per pass. Distances are compared through their
//     squares where that decides the same way, and anomalies whose point
//     provably changes nothing in the pass are passed over (searchPass), so
//     the results are bit for bit those of evaluating EARTHORB and the
//     distance at every point of both grids.
void APPROACH(double TBEG, double TEND, const Orbit& EB, Approach& APPPOS, Approach& APPPRE,
              const EarthGrids& year) {
  APPROACH(TBEG, TEND, EB, APPPOS, APPPRE, year, SearchKernel::Best);
}

void APPROACH(double TBEG, double TEND, const Orbit& EB, Approach& APPPOS, Approach& APPPRE,
              const EarthGrids& year, SearchKernel kernel) {
  const bool cached = year.covers(TBEG, TEND);
  const double PI = pi();
  const double DEG = degree();
  const double k = GAUSS_K;

  const double q = EB[orb::Q];
  const double e = EB[orb::E];
  const double TMID = (TBEG + TEND) / 2.0;
  const double S0 = (TEND - TBEG) / 365.25;

  Conic C;
  C.p = q * (1.0 + e);
  C.e = e;
  C.omega = EB[orb::PERI];
  C.cn = std::cos(EB[orb::NODE] * DEG);
  C.sn = std::sin(EB[orb::NODE] * DEG);
  C.ci = std::cos(EB[orb::INCL] * DEG);
  C.si = std::sin(EB[orb::INCL] * DEG);

  const bool periodic = e <= 0.99999999;
  double Ph = 0.0;
  double P = 0.0;
  if (periodic) {
    const double a = q / (1.0 - e);
    Ph = PI * a * std::sqrt(a) / k;
    P = 2.0 * Ph;
  }
  const bool hyperbolic = !(std::fabs(e - 1.0) < 1e-9) && e > 1.0;

  EarthGrid G;
  for (int arc = 0; arc < 2; ++arc) {
    const bool post = arc == 0;
    Approach& R = post ? APPPOS : APPPRE;

    double Vstart = post ? 0.0 : 359.0;
    double Vend = post ? 179.0 : 181.0;
    double sV = post ? 1.0 : -1.0;
    double Tstart = TBEG;
    double Tend = TEND;
    double sT = S0;
    double TSTAR = TMID;
    double M0 = 0.0;
    int KSTAR = -1;  // index of T* within the time grid of the pass

    for (int pass = 0; pass < MAX_PASSES; ++pass) {
      // The coarse pass walks the year's coarse grid, and the first
      // refinement the fine grid around the coarse point of T*: both are
      // kept for the run (and may be shared by many runs).
      int n = 0;
      const EarthSample* samples = nullptr;
      if (cached && pass == 0) samples = year.coarse(n);
      if (cached && pass == 1 && KSTAR >= 0) samples = year.fine(KSTAR, n);
      if (samples != nullptr) {
        copyEarthGrid(samples, n, G);
      } else {
        fillEarthGrid(Tstart, Tend, sT, G);
      }
      R[app::MINDIST] = NO_APPROACH;
      KSTAR = -1;
      searchPass(C, DEG, Vstart, sV, gridCount(Vstart, Vend, sV), G, kernel, R[app::MINDIST], R[app::V],
                 TSTAR, KSTAR);

      const bool coarse = std::fabs(sV) > 0.5;
      if (coarse && R[app::MINDIST] == NO_APPROACH) break;
      if (coarse || std::fabs(R[app::MINDIST] - M0) >= 1e-5) {
        Vstart = R[app::V] - sV;
        Vend = R[app::V] + sV;
        Tstart = TSTAR - sT;
        Tend = TSTAR + sT;
        sV = 0.01 * sV;
        sT = 0.01 * sT;
        M0 = R[app::MINDIST];
      } else {
        break;
      }
    }

    if (R[app::MINDIST] > APPROACH_MAX) continue;

    // The parent body itself at T*, and the Earth then.
    const double tp = (TSTAR - EB[orb::TPERI]) * DAYS_PER_CENTURY;
    double vp;
    TRUEANOM(q, e, tp, vp);
    const double r = C.p / (1.0 + e * std::cos(vp));
    double xb, yb, zb;
    position(C, r, EB[orb::PERI] * DEG + vp, xb, yb, zb);
    double X, Y, Z;
    Elem ELEM;
    EARTHORB(TSTAR, X, Y, Z, ELEM);
    const double dx = xb - X;
    const double dy = yb - Y;
    const double dz = zb - Z;
    R[app::DIST] = std::sqrt(dx * dx + dy * dy + dz * dz);

    // Time since the body passed the arc's nearest point.
    const double VSTAR = R[app::V] * DEG;
    if (hyperbolic && 1.0 + e * std::cos(VSTAR) <= 0.0) {
      R[app::DT] = NOT_APPLICABLE;
    } else {
      double V = VSTAR;
      double tV;
      PERITIME(q, e, V, tV);
      if (tV == NOT_APPLICABLE) {
        R[app::DT] = NOT_APPLICABLE;
      } else {
        R[app::DT] = tp - tV;
        if (periodic) {
          // Whole periods taken off one at a time, each subtraction rounded
          // as it comes. Only for tiny orbits (more than a million periods,
          // e.g. q of 1e-7 AU: a period of 1e-8 days) is the exact remainder
          // taken first, where the single steps would take hours, or never
          // end once a period is below the spacing of the doubles near DT.
          if (!(std::fabs(R[app::DT]) <= MAX_PERIOD_STEPS * P)) R[app::DT] = std::fmod(R[app::DT], P);
          while (R[app::DT] > Ph) R[app::DT] = R[app::DT] - P;
          while (R[app::DT] < -Ph) R[app::DT] = R[app::DT] + P;
        }
      }
    }
    R[app::T] = TSTAR;
  }
}

}  // namespace shower
