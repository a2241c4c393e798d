// LargestError: a NaN or an infinity among the errors fails the check, where
// std::max(largest, NaN) would keep the largest and let the check pass.
#include "largest_error.hpp"

#include <gtest/gtest-spi.h>

#include <cmath>
#include <limits>

TEST(LargestError, KeepsTheLargestFiniteError) {
  support::LargestError e;
  for (double err : {1e-15, 3e-13, 2e-14, 0.0}) e.add(err);
  EXPECT_EQ(e.value(), 3e-13);
}

TEST(LargestError, ANonFiniteErrorFailsLoudlyAndStays) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  support::LargestError e;
  e.add(1e-13);
  EXPECT_NONFATAL_FAILURE(e.add(nan, "case 7"), "case 7");
  EXPECT_TRUE(std::isnan(e.value()));
  e.add(2e-13);  // a later finite error does not hide it
  EXPECT_FALSE(e.value() < 1e-12);

  support::LargestError f;
  EXPECT_NONFATAL_FAILURE(f.add(inf), "not a finite number");
  EXPECT_FALSE(f.value() < 1e-12);
}
