// Counting rule shared by every grid of the program (time grids of the
// searches, anomaly grids of the approach search, eccentricity scans).
#pragma once

#include <climits>

namespace shower {

// Number of values of a grid from start to end with a (positive or negative)
// step: the integer part, truncated toward zero, of (end - start + step)/step;
// nothing is evaluated when that is 0 or less. The variable of such a grid
// begins at start and grows by repeated addition of the step. A quotient that
// is not a number counts as no value at all.
inline int gridCount(double start, double end, double step) {
  const double count = (end - start + step) / step;
  if (count >= 1.0) {
    return count < static_cast<double>(INT_MAX) ? static_cast<int>(count) : INT_MAX;
  }
  return 0;
}

}  // namespace shower
