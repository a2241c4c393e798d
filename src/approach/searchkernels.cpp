#include "approach/searchkernels.hpp"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SHOWER_HAVE_AVX2_KERNELS 1
#endif

namespace shower {

namespace {

// ---------------------------------------------------------------------------
// One value at a time: the tails of the wider loops, and the whole loops
// where the processor has no SSE2.

inline double squared(double x, double y, double z, double X, double Y, double Z) {
  const double dx = x - X;
  const double dy = y - Y;
  const double dz = z - Z;
  return dx * dx + dy * dy + dz * dz;
}

inline void rowMinTail(double x, double y, double z, const double* X, const double* Y, const double* Z,
                       int from, int n, double& lo) {
  for (int k = from; k < n; ++k) {
    const double d = squared(x, y, z, X[k], Y[k], Z[k]);
    lo = d < lo ? d : lo;
  }
}

inline int rowFirstTail(double x, double y, double z, const double* X, const double* Y, const double* Z,
                        int from, int n, double near, double D) {
  for (int k = from; k < n; ++k) {
    const double d = squared(x, y, z, X[k], Y[k], Z[k]);
    if (d <= near && std::sqrt(d) == D) return k;
  }
  return -1;
}

inline void projTail(double gx, double gy, double gz, const double* X, const double* Y, const double* Z,
                     int from, int n, double& lo, double& hi) {
  for (int k = from; k < n; ++k) {
    const double s = gx * X[k] + gy * Y[k] + gz * Z[k];
    lo = s < lo ? s : lo;
    hi = s > hi ? s : hi;
  }
}

inline int firstOfTail(const double* D2, int from, int n, double near, double D) {
  for (int k = from; k < n; ++k) {
    if (D2[k] <= near && std::sqrt(D2[k]) == D) return k;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Two values at a time (SSE2). _mm_min_pd(a, b) is a < b ? a : b and
// _mm_max_pd(a, b) is a > b ? a : b, lane by lane: a value that is not a
// number in a takes no part, as in the one-value form.

#if defined(__SSE2__)

inline __m128d squared2(__m128d px, __m128d py, __m128d pz, const double* X, const double* Y,
                        const double* Z) {
  const __m128d dx = _mm_sub_pd(px, _mm_loadu_pd(X));
  const __m128d dy = _mm_sub_pd(py, _mm_loadu_pd(Y));
  const __m128d dz = _mm_sub_pd(pz, _mm_loadu_pd(Z));
  return _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
}

double blockMinSse2(const double* x, const double* y, const double* z, int nrows, const double* X,
                    const double* Y, const double* Z, int ncols) {
  __m128d lo0 = _mm_set1_pd(HUGE_VAL), lo1 = lo0;
  double lo = HUGE_VAL;
  for (int r = 0; r < nrows; ++r) {
    const __m128d px = _mm_set1_pd(x[r]), py = _mm_set1_pd(y[r]), pz = _mm_set1_pd(z[r]);
    int k = 0;
    for (; k + 4 <= ncols; k += 4) {
      lo0 = _mm_min_pd(squared2(px, py, pz, X + k, Y + k, Z + k), lo0);
      lo1 = _mm_min_pd(squared2(px, py, pz, X + k + 2, Y + k + 2, Z + k + 2), lo1);
    }
    rowMinTail(x[r], y[r], z[r], X, Y, Z, k, ncols, lo);
  }
  double l[4];
  _mm_storeu_pd(l, lo0);
  _mm_storeu_pd(l + 2, lo1);
  for (double v : l) lo = v < lo ? v : lo;
  return lo;
}

bool blockFirstSse2(const double* x, const double* y, const double* z, int nrows, const double* X,
                    const double* Y, const double* Z, int ncols, double near, double D, int& row,
                    int& col) {
  const __m128d nv = _mm_set1_pd(near);
  for (int r = 0; r < nrows; ++r) {
    const __m128d px = _mm_set1_pd(x[r]), py = _mm_set1_pd(y[r]), pz = _mm_set1_pd(z[r]);
    int k = 0;
    for (; k + 2 <= ncols; k += 2) {
      const __m128d d = squared2(px, py, pz, X + k, Y + k, Z + k);
      int m = _mm_movemask_pd(_mm_cmple_pd(d, nv));
      if (m != 0) {
        double v[2];
        _mm_storeu_pd(v, d);
        for (int b = 0; b < 2; ++b) {
          if ((m >> b & 1) != 0 && std::sqrt(v[b]) == D) {
            row = r;
            col = k + b;
            return true;
          }
        }
      }
    }
    const int t = rowFirstTail(x[r], y[r], z[r], X, Y, Z, k, ncols, near, D);
    if (t >= 0) {
      row = r;
      col = t;
      return true;
    }
  }
  return false;
}

void projRangeSse2(double gx, double gy, double gz, const double* X, const double* Y, const double* Z,
                   int n, double& lo, double& hi) {
  const __m128d vx = _mm_set1_pd(gx), vy = _mm_set1_pd(gy), vz = _mm_set1_pd(gz);
  __m128d l = _mm_set1_pd(HUGE_VAL), h = _mm_set1_pd(-HUGE_VAL);
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d s = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(vx, _mm_loadu_pd(X + k)), _mm_mul_pd(vy, _mm_loadu_pd(Y + k))),
        _mm_mul_pd(vz, _mm_loadu_pd(Z + k)));
    l = _mm_min_pd(s, l);
    h = _mm_max_pd(s, h);
  }
  double a[2], b[2];
  _mm_storeu_pd(a, l);
  _mm_storeu_pd(b, h);
  lo = a[0] < a[1] ? a[0] : a[1];
  hi = b[0] > b[1] ? b[0] : b[1];
  projTail(gx, gy, gz, X, Y, Z, k, n, lo, hi);
}

int firstOfSse2(const double* D2, int n, double near, double D) {
  const __m128d nv = _mm_set1_pd(near);
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    const int m = _mm_movemask_pd(_mm_cmple_pd(_mm_loadu_pd(D2 + k), nv));
    if ((m & 1) != 0 && std::sqrt(D2[k]) == D) return k;
    if ((m & 2) != 0 && std::sqrt(D2[k + 1]) == D) return k + 1;
  }
  return firstOfTail(D2, k, n, near, D);
}

#else

double blockMinSse2(const double* x, const double* y, const double* z, int nrows, const double* X,
                    const double* Y, const double* Z, int ncols) {
  double lo = HUGE_VAL;
  for (int r = 0; r < nrows; ++r) rowMinTail(x[r], y[r], z[r], X, Y, Z, 0, ncols, lo);
  return lo;
}

bool blockFirstSse2(const double* x, const double* y, const double* z, int nrows, const double* X,
                    const double* Y, const double* Z, int ncols, double near, double D, int& row,
                    int& col) {
  for (int r = 0; r < nrows; ++r) {
    const int t = rowFirstTail(x[r], y[r], z[r], X, Y, Z, 0, ncols, near, D);
    if (t >= 0) {
      row = r;
      col = t;
      return true;
    }
  }
  return false;
}

void projRangeSse2(double gx, double gy, double gz, const double* X, const double* Y, const double* Z,
                   int n, double& lo, double& hi) {
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  projTail(gx, gy, gz, X, Y, Z, 0, n, lo, hi);
}

int firstOfSse2(const double* D2, int n, double near, double D) { return firstOfTail(D2, 0, n, near, D); }

#endif

const SearchKernels SSE2_KERNELS = {blockMinSse2, blockFirstSse2, projRangeSse2, firstOfSse2};

// ---------------------------------------------------------------------------
// Four values at a time (AVX2), compiled for AVX2 alone: no fused
// multiply-add (that is a feature of its own, not enabled here, and
// -ffp-contract=off forbids the compiler to fuse in any case), so each lane
// rounds exactly as the SSE2 lanes and the one-value form do. The tails go
// through the one-value form.

#if defined(SHOWER_HAVE_AVX2_KERNELS)

#define SHOWER_AVX2 __attribute__((target("avx2")))

SHOWER_AVX2 inline __m256d squared4(__m256d px, __m256d py, __m256d pz, const double* X, const double* Y,
                                    const double* Z) {
  const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(X));
  const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(Y));
  const __m256d dz = _mm256_sub_pd(pz, _mm256_loadu_pd(Z));
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                       _mm256_mul_pd(dz, dz));
}

SHOWER_AVX2 double blockMinAvx2(const double* x, const double* y, const double* z, int nrows,
                                const double* X, const double* Y, const double* Z, int ncols) {
  __m256d lo0 = _mm256_set1_pd(HUGE_VAL), lo1 = lo0;
  double lo = HUGE_VAL;
  for (int r = 0; r < nrows; ++r) {
    const __m256d px = _mm256_set1_pd(x[r]), py = _mm256_set1_pd(y[r]), pz = _mm256_set1_pd(z[r]);
    int k = 0;
    for (; k + 8 <= ncols; k += 8) {
      lo0 = _mm256_min_pd(squared4(px, py, pz, X + k, Y + k, Z + k), lo0);
      lo1 = _mm256_min_pd(squared4(px, py, pz, X + k + 4, Y + k + 4, Z + k + 4), lo1);
    }
    for (; k + 4 <= ncols; k += 4) lo0 = _mm256_min_pd(squared4(px, py, pz, X + k, Y + k, Z + k), lo0);
    rowMinTail(x[r], y[r], z[r], X, Y, Z, k, ncols, lo);
  }
  double l[8];
  _mm256_storeu_pd(l, lo0);
  _mm256_storeu_pd(l + 4, lo1);
  for (double v : l) lo = v < lo ? v : lo;
  return lo;
}

SHOWER_AVX2 bool blockFirstAvx2(const double* x, const double* y, const double* z, int nrows,
                                const double* X, const double* Y, const double* Z, int ncols, double near,
                                double D, int& row, int& col) {
  const __m256d nv = _mm256_set1_pd(near);
  for (int r = 0; r < nrows; ++r) {
    const __m256d px = _mm256_set1_pd(x[r]), py = _mm256_set1_pd(y[r]), pz = _mm256_set1_pd(z[r]);
    int k = 0;
    for (; k + 4 <= ncols; k += 4) {
      const __m256d d = squared4(px, py, pz, X + k, Y + k, Z + k);
      const int m = _mm256_movemask_pd(_mm256_cmp_pd(d, nv, _CMP_LE_OQ));
      if (m != 0) {
        double v[4];
        _mm256_storeu_pd(v, d);
        for (int b = 0; b < 4; ++b) {
          if ((m >> b & 1) != 0 && std::sqrt(v[b]) == D) {
            row = r;
            col = k + b;
            return true;
          }
        }
      }
    }
    const int t = rowFirstTail(x[r], y[r], z[r], X, Y, Z, k, ncols, near, D);
    if (t >= 0) {
      row = r;
      col = t;
      return true;
    }
  }
  return false;
}

SHOWER_AVX2 void projRangeAvx2(double gx, double gy, double gz, const double* X, const double* Y,
                               const double* Z, int n, double& lo, double& hi) {
  const __m256d vx = _mm256_set1_pd(gx), vy = _mm256_set1_pd(gy), vz = _mm256_set1_pd(gz);
  __m256d l = _mm256_set1_pd(HUGE_VAL), h = _mm256_set1_pd(-HUGE_VAL);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d s = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(vx, _mm256_loadu_pd(X + k)), _mm256_mul_pd(vy, _mm256_loadu_pd(Y + k))),
        _mm256_mul_pd(vz, _mm256_loadu_pd(Z + k)));
    l = _mm256_min_pd(s, l);
    h = _mm256_max_pd(s, h);
  }
  double a[4], b[4];
  _mm256_storeu_pd(a, l);
  _mm256_storeu_pd(b, h);
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  for (int j = 0; j < 4; ++j) {
    lo = a[j] < lo ? a[j] : lo;
    hi = b[j] > hi ? b[j] : hi;
  }
  projTail(gx, gy, gz, X, Y, Z, k, n, lo, hi);
}

SHOWER_AVX2 int firstOfAvx2(const double* D2, int n, double near, double D) {
  const __m256d nv = _mm256_set1_pd(near);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    int m = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(D2 + k), nv, _CMP_LE_OQ));
    while (m != 0) {
      const int b = __builtin_ctz(static_cast<unsigned>(m));
      if (std::sqrt(D2[k + b]) == D) return k + b;
      m &= m - 1;
    }
  }
  return firstOfTail(D2, k, n, near, D);
}

#undef SHOWER_AVX2

const SearchKernels AVX2_KERNELS = {blockMinAvx2, blockFirstAvx2, projRangeAvx2, firstOfAvx2};

#endif

}  // namespace

bool avx2Available() {
#if defined(SHOWER_HAVE_AVX2_KERNELS)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

const SearchKernels& searchKernels(SearchKernel kernel) {
#if defined(SHOWER_HAVE_AVX2_KERNELS)
  if (kernel != SearchKernel::Sse2 && avx2Available()) return AVX2_KERNELS;
#else
  (void)kernel;
#endif
  return SSE2_KERNELS;
}

}  // namespace shower
