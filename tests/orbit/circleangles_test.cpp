// fullCircleAngle and halfCircleAngle: the two arc-tangent rules with their
// fixed answers for a vanishing cosine.
#include <gtest/gtest.h>

#include <cmath>

#include "orbit/orbit.hpp"

using shower::fullCircleAngle;

TEST(Quadrant, EachQuadrantAndTheVanishingCosine) {
  const double PI = 3.141592653589793;
  struct Case {
    const char* label;
    double S, C, expect;
  };
  const Case cases[] = {
      {"first quadrant", 1.0, 1.0, PI / 4},
      {"second quadrant", 1.0, -1.0, 3 * PI / 4},
      {"third quadrant", -1.0, -1.0, 5 * PI / 4},
      {"fourth quadrant", -1.0, 1.0, 7 * PI / 4},
      {"zero sine, positive cosine", 0.0, 2.0, 0.0},
      {"zero sine, negative cosine", 0.0, -2.0, PI},
      {"negative zero sine counts as zero", -0.0, 2.0, 0.0},
      {"cosine zero, sine positive", 3.0, 0.0, PI / 2},
      {"cosine zero, sine negative", -3.0, 0.0, 3 * PI / 2},
      {"cosine and sine zero", 0.0, 0.0, PI / 2},
      {"cosine below 1e-12 decides alone", 1e-20, 9e-13, PI / 2},
      {"negative cosine below 1e-12", -1e-20, -9e-13, 3 * PI / 2},
      {"cosine just at 1e-12 uses the arc tangent", 1e-12, 1e-12, PI / 4},
      {"small negative sine, positive cosine: just below 2pi", -1e-6, 1.0, 2 * PI - 1e-6},
      {"30 degrees at any scale", 0.5e-3, std::sqrt(3.0) / 2 * 1e-3, PI / 6},
      {"210 degrees", -0.5, -std::sqrt(3.0) / 2, 7 * PI / 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const double got = fullCircleAngle(c.S, c.C);
    EXPECT_NEAR(got, c.expect, 1e-15);
    EXPECT_GE(got, 0.0);
    EXPECT_LT(got, 2 * PI);
  }
}

TEST(Quadrant, AgreesWithTheTwoArgumentArcTangent) {
  const double PI = 3.141592653589793;
  for (int k = 0; k < 3600; ++k) {
    const double a = (k + 0.37) * PI / 1800;
    const double S = 2.5 * std::sin(a), C = 2.5 * std::cos(a);
    double ref = std::atan2(S, C);
    if (ref < 0) ref += 2 * PI;
    ASSERT_NEAR(fullCircleAngle(S, C), ref, 4e-15) << k;
  }
}

// halfCircleAngle: the arc-tangent rule of inclinations, of the angle HFI and
// of true anomalies from their cosines. It is not atan2: a vanishing cosine
// gives pi/2 whatever the sign of the sine, and a zero sine with a negative
// cosine gives 0, not pi.
TEST(HalfCircleAngle, ArcTangentRuleWithItsFixedAnswers) {
  const double PI = 3.141592653589793;
  struct Case {
    const char* label;
    double S, C, expect;
  };
  const Case cases[] = {
      {"first quadrant", 1.0, 1.0, PI / 4},
      {"second quadrant", 1.0, -1.0, 3 * PI / 4},
      {"negative sine, positive cosine: pi less the angle", -1.0, 1.0, 3 * PI / 4},
      {"negative sine, negative cosine: the angle itself", -1.0, -1.0, PI / 4},
      {"zero sine, positive cosine", 0.0, 2.0, 0.0},
      {"zero sine, negative cosine: 0, not pi", 0.0, -2.0, 0.0},
      {"cosine below 1e-12 decides alone", 1e-20, 9e-13, PI / 2},
      {"negative cosine below 1e-12", 1e-20, -9e-13, PI / 2},
      {"negative sine with a vanishing cosine", -3.0, 0.0, PI / 2},
      {"cosine just at 1e-12 uses the arc tangent", 1e-12, 1e-12, PI / 4},
      {"120 degrees at any scale", std::sqrt(3.0) / 2 * 1e-3, -0.5e-3, 2 * PI / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(shower::halfCircleAngle(c.S, c.C), c.expect, 1e-15);
  }
  // pi/2 is that of pi(), to the last bit.
  EXPECT_EQ(shower::halfCircleAngle(1.0, 0.0), 4.0 * std::atan(1.0) / 2.0);
}

TEST(HalfCircleAngle, AgreesWithTheArcCosineOnTheUpperHalf) {
  for (int k = 1; k < 1800; ++k) {
    const double c = std::cos(k * 3.141592653589793 / 1800);
    if (std::fabs(c) < 1e-12) continue;
    ASSERT_NEAR(shower::halfCircleAngle(std::sqrt(1.0 - c * c), c), std::acos(c), 2e-13) << k;
  }
}
