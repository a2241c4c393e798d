// The inner loops of the approach search: squared distances [AU^2] from
// points of the parent's arc to blocks of the Earth's positions, and the
// projections that bound them. Two implementations of each, two values at a
// time (SSE2, every x86-64) and four at a time (AVX2, chosen at run time
// where the processor has it); both form every value with the same
// operations in the same order, without fused multiply-add, so every value,
// and so every result of the search, is the same to the last bit.
#pragma once

namespace shower {

// Which inner loops the approach search runs. Best is what the processor
// offers (AVX2 where it has it, else SSE2); Sse2 and Avx2 name one of them
// (Avx2 falls back to Sse2 where the processor lacks it); Reference is the
// search without any pruning: every distance of every pass, in grid order,
// kept to check the others against.
enum class SearchKernel { Best, Sse2, Avx2, Reference };

// True where the processor runs AVX2 instructions.
bool avx2Available();

// The loops over one block: rows (x, y, z) [AU], nrows points of the arc,
// against ncols Earth positions (X, Y, Z) [AU]; every squared distance is
// dx*dx + dy*dy + dz*dz with dx = x - X, in this order.
struct SearchKernels {
  // The smallest squared distance of the block; a value that is not a
  // number takes no part (HUGE_VAL when none is a number).
  double (*blockMin)(const double* x, const double* y, const double* z, int nrows, const double* X,
                     const double* Y, const double* Z, int ncols);
  // The first point of the block in row order, then column order, whose
  // squared distance D2 is at most near and whose root sqrt(D2) equals D:
  // true with its row and column, false when there is none.
  bool (*blockFirst)(const double* x, const double* y, const double* z, int nrows, const double* X,
                     const double* Y, const double* Z, int ncols, double near, double D, int& row,
                     int& col);
  // The smallest and largest projection (gx*X + gy*Y) + gz*Z of n points on
  // the direction (gx, gy, gz).
  void (*projRange)(double gx, double gy, double gz, const double* X, const double* Y, const double* Z,
                    int n, double& lo, double& hi);
  // The first k < n with D2[k] at most near and sqrt(D2[k]) equal to D, or
  // -1.
  int (*firstOf)(const double* D2, int n, double near, double D);
};

// The loops of kernel (Best and Reference give those of the processor).
const SearchKernels& searchKernels(SearchKernel kernel);

}  // namespace shower
