// Time from perihelion and true anomaly on a conic (PERITIME, TRUEANOM).
//
// The independent reference is a plain bisection on Kepler's equation in
// extended precision (long double, 64-bit significand), started from a bracket
// that surely holds the root and run until the bracket cannot shrink any
// more. Its equations are written free of cancellation, so it is exact to far
// below the tolerances used here.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "approach/approach.hpp"
#include "constants.hpp"

namespace {

using shower::GAUSS_K;
using shower::NOT_APPLICABLE;
using shower::PERITIME;
using shower::TRUEANOM;

using LD = long double;
const LD PI_L = 3.141592653589793238462643383279502884L;
const double PI = 3.141592653589793;

// x - sin x and sinh x - x, by their series below 0.5.
LD xMinusSinL(LD x) {
  if (fabsl(x) > 0.5L) return x - sinl(x);
  LD t = x * x * x / 6, s = t;
  for (int j = 2; j < 20; ++j) {
    t = -t * x * x / ((2 * j) * (2 * j + 1));
    s += t;
  }
  return s;
}
LD sinhMinusXL(LD x) {
  if (fabsl(x) > 0.5L) return sinhl(x) - x;
  LD t = x * x * x / 6, s = t;
  for (int j = 2; j < 20; ++j) {
    t = t * x * x / ((2 * j) * (2 * j + 1));
    s += t;
  }
  return s;
}

// Bisection until the midpoint no longer moves; f increasing.
template <class F>
LD bisect(F f, LD lo, LD hi) {
  for (int i = 0; i < 20000; ++i) {
    const LD mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    if (f(mid) < 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo + (hi - lo) / 2;
}

// True anomaly [radians, 0..2pi) at time T [days] on the conic (q, e).
double referenceAnomaly(double q, double e, double T) {
  const LD k = GAUSS_K;
  const LD E = e;
  LD v;
  if (std::fabs(e - 1.0) < 1e-9) {
    // Barker: s^3 + 3 s = B with s = tan(v/2).
    const LD B = 6 * (k / (q * sqrtl(8.0L * q))) * T;
    const LD s = bisect([&](LD x) { return x * x * x + 3 * x - B; }, -1e7L, 1e7L);
    v = 2 * atanl(s);
  } else {
    const LD a = q / fabsl(1 - E);
    const LD M = k / (a * sqrtl(a)) * T;
    if (e < 1.0) {
      LD m = fmodl(M, 2 * PI_L);
      if (m > PI_L) m -= 2 * PI_L;
      if (m < -PI_L) m += 2 * PI_L;
      const LD EA = bisect([&](LD x) { return (1 - E) * x + E * xMinusSinL(x) - m; }, -PI_L, PI_L);
      v = 2 * atanl(sqrtl((1 + E) / (1 - E)) * tanl(EA / 2));
    } else {
      const LD F =
          bisect([&](LD x) { return (E - 1) * sinhl(x) + sinhMinusXL(x) - M; }, -800.0L, 800.0L);
      v = 2 * atanl(sqrtl((E + 1) / (E - 1)) * tanhl(F / 2));
    }
  }
  if (v < 0) v += 2 * PI_L;
  return static_cast<double>(v);
}

// Difference of two angles [radians], folded into -pi..pi.
double angleDiff(double a, double b) { return std::remainder(a - b, 2.0 * PI); }

struct Conic {
  std::string label;
  double e;
};

// Elliptic, parabolic (|e - 1| < 1e-9) and hyperbolic orbits, with the
// eccentricities next to 1 on both sides of the parabolic band.
const std::vector<Conic> kConics = {
    {"circle", 0.0},
    {"Earth-like", 0.0167},
    {"e 0.5", 0.5},
    {"e 0.9", 0.9},
    {"e 0.999", 0.999},
    {"e 0.9999999", 0.9999999},
    {"e 1 - 2e-9 (elliptic)", 1.0 - 2e-9},
    {"e 1 - 1e-10 (parabolic)", 1.0 - 1e-10},
    {"e 1", 1.0},
    {"e 1 + 1e-10 (parabolic)", 1.0 + 1e-10},
    {"e 1 + 2e-9 (hyperbolic)", 1.0 + 2e-9},
    {"e 1.0001", 1.0001},
    {"e 1.5", 1.5},
    {"e 5", 5.0},
    {"e 9.99", 9.99},
};

const std::vector<double> kPerihelionDistances = {1e-8, 0.05, 1.0, 9.99};

// Anomalies [radians, 0..2pi) spread over the orbit; on a hyperbola only those
// short of the asymptote, up to 0.999 of its anomaly.
std::vector<double> anomaliesOn(double e) {
  const double vmax = (e > 1.0 + 1e-9) ? std::acos(-1.0 / e) : PI;
  std::vector<double> vs;
  for (int i = -40; i <= 40; ++i) {
    double v = vmax * 0.999 * i / 40.0;
    if (v < 0.0) v += 2.0 * PI;
    vs.push_back(v);
  }
  return vs;
}

// TRUEANOM at the time PERITIME gives must agree with the reference anomaly
// for that very time: this isolates TRUEANOM's own accuracy, to be far inside
// 1e-9 on every conic (including the near-parabolic ones, where the terms of
// Kepler's equation cancel).
TEST(TrueAnom, AgreesWithBisectionOnEveryConic) {
  for (const Conic& c : kConics) {
    for (double q : kPerihelionDistances) {
      for (double v : anomaliesOn(c.e)) {
        SCOPED_TRACE(c.label + ", q " + std::to_string(q) + ", v " + std::to_string(v));
        double V = v;
        double T;
        PERITIME(q, c.e, V, T);
        double out;
        TRUEANOM(q, c.e, T, out);
        EXPECT_GE(out, 0.0);
        EXPECT_LE(out, 2.0 * PI);
        EXPECT_NEAR(angleDiff(out, referenceAnomaly(q, c.e, T)), 0.0, 1e-10);
      }
    }
  }
}

// The round trip PERITIME then TRUEANOM returns the starting anomaly. Its
// accuracy is that of PERITIME's closed formulas: near perihelion of an orbit
// with e close to 1 the two terms of the time, E - e sin E (or
// e sinh F - F with sinh F from exponentials), cancel, and the lost digits
// amount to about 2e-16/|1 - e| radians of anomaly on an ellipse (a few
// 1e-16/|1 - e|^(3/2) on a hyperbola, whose sinh F carries an absolute error
// of 1e-16). Far from e = 1 the round trip holds to 1e-9.
TEST(PeriTime, RoundTripThroughTrueAnom) {
  for (const Conic& c : kConics) {
    const double d = std::fabs(1.0 - c.e);
    double tol = 1e-9;
    if (std::fabs(c.e - 1.0) >= 1e-9) {
      tol = c.e < 1.0 ? 1e-9 + 4.4e-16 / d : 1e-9 + 4.4e-16 / (d * std::sqrt(d));
    }
    for (double q : kPerihelionDistances) {
      for (double v : anomaliesOn(c.e)) {
        SCOPED_TRACE(c.label + ", q " + std::to_string(q) + ", v " + std::to_string(v));
        double V = v;
        double T;
        PERITIME(q, c.e, V, T);
        EXPECT_NEAR(V, v, 4e-15) << "the scratch anomaly comes back";
        if (v > PI) {
          EXPECT_LT(T, 0.0) << "points before perihelion are reached at negative times";
        }
        if (v > 0.0 && v < PI) {
          EXPECT_GT(T, 0.0);
        }
        double out;
        TRUEANOM(q, c.e, T, out);
        EXPECT_NEAR(angleDiff(out, v), 0.0, tol);
      }
    }
  }
}

// Times many periods from perihelion on ellipses (the mean anomaly is reduced
// before the iteration, whose plain form diverges there for e near 1), and
// mean anomalies far beyond 500 on hyperbolas (where the plain start of +-500
// takes hundreds of steps). The tolerance allows for the mean anomaly M = n T
// itself, known to its last bit only: an error dM moves the anomaly by
// dV = dM (1 + e cos V)^2/|1 - e^2|^(3/2).
TEST(TrueAnom, ManyPeriodsAndLargeMeanAnomalies) {
  struct Case {
    std::string label;
    double q, e, T;
  };
  std::vector<Case> cases;
  for (double e : {0.0, 0.5, 0.9, 0.999, 0.9999999}) {
    const double a = 1.0 / (1.0 - e);
    const double P = 2.0 * PI * a * std::sqrt(a) / GAUSS_K;
    for (double N : {3.0, 1000.0, 1e6}) {
      for (double frac : {0.1, 0.37, 0.5, 0.83}) {
        cases.push_back({"e " + std::to_string(e) + ", " + std::to_string(N) + " periods", 1.0, e,
                         (N + frac) * P});
        cases.push_back({"e " + std::to_string(e) + ", -" + std::to_string(N) + " periods", 1.0, e,
                         -(N + frac) * P});
      }
    }
  }
  for (double e : {1.0 + 2e-9, 1.5, 5.0, 9.99}) {
    const double a = 0.01 / (e - 1.0);
    const double n = GAUSS_K / (a * std::sqrt(a));
    for (double M : {501.0, 1e3, 1e6, 1e12, 1e18}) {
      cases.push_back({"e " + std::to_string(e) + ", M " + std::to_string(M), 0.01, e, M / n});
      cases.push_back({"e " + std::to_string(e) + ", M -" + std::to_string(M), 0.01, e, -M / n});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    double out;
    TRUEANOM(c.q, c.e, c.T, out);
    const double ref = referenceAnomaly(c.q, c.e, c.T);
    const double a = c.q / std::fabs(1.0 - c.e);
    const double M = GAUSS_K / (a * std::sqrt(a)) * c.T;
    const double w = 1.0 + c.e * std::cos(ref);
    const double dVdM = w * w / std::pow(std::fabs(1.0 - c.e * c.e), 1.5);
    EXPECT_NEAR(angleDiff(out, ref), 0.0, 1e-10 + 4.0 * dVdM * std::fabs(M) * DBL_EPSILON);
    EXPECT_GE(out, 0.0);
    EXPECT_LE(out, 2.0 * PI);
  }
}

TEST(TrueAnom, PerihelionTimeGivesZero) {
  for (const Conic& c : kConics) {
    SCOPED_TRACE(c.label);
    double V = -1.0;
    TRUEANOM(0.7, c.e, 0.0, V);
    EXPECT_EQ(V, 0.0);
  }
}

// Half a period (and odd multiples of it) from perihelion the body is at
// aphelion: E is within 1e-9 of +-pi and V is pi exactly.
TEST(TrueAnom, AphelionGivesPiExactly) {
  for (double e : {0.0, 0.0167, 0.5, 0.999}) {
    const double q = 0.8;
    const double a = q / (1.0 - e);
    const double P = 2.0 * PI * a * std::sqrt(a) / GAUSS_K;
    for (double m : {0.5, -0.5, 1.5, -2.5, 1000.5}) {
      SCOPED_TRACE("e " + std::to_string(e) + ", " + std::to_string(m) + " periods");
      double V;
      TRUEANOM(q, e, m * P, V);
      EXPECT_EQ(V, PI);
    }
  }
}

TEST(PeriTime, PerihelionAndAphelion) {
  for (const Conic& c : kConics) {
    SCOPED_TRACE(c.label);
    double V = 0.0;
    double T = -1.0;
    PERITIME(0.7, c.e, V, T);
    EXPECT_EQ(T, 0.0);
    EXPECT_EQ(V, 0.0);
  }
  // V = pi on an ellipse is taken as -pi: half a period before perihelion.
  for (double e : {0.0, 0.5, 0.999}) {
    SCOPED_TRACE("e " + std::to_string(e));
    const double q = 2.0;
    const double a = q / (1.0 - e);
    const double P = 2.0 * PI * a * std::sqrt(a) / GAUSS_K;
    double V = PI;
    double T;
    PERITIME(q, e, V, T);
    EXPECT_NEAR(T / (-P / 2.0), 1.0, 1e-13);
    EXPECT_EQ(V, PI);
  }
}

// Barker's equation, written out: the time at which a parabola (q, e = 1)
// reaches the anomaly v.
double barkerTime(double q, double v) {
  const double s = std::tan(v / 2.0);
  return std::sqrt(2.0 * q * q * q) / GAUSS_K * (s + s * s * s / 3.0);
}

// Within 1e-9 of e = 1 the orbit is a parabola (the time depends on q only);
// at 1e-9 or more from it, it is an ellipse or a hyperbola, and the anomaly
// is continuous across the border.
TEST(Conic, ParabolicBand) {
  const double q = 0.9;
  const double v = 2.0;
  for (double e : {1.0 - 0.9e-9, 1.0, 1.0 + 0.9e-9}) {
    SCOPED_TRACE("e - 1 = " + std::to_string((e - 1.0) * 1e9) + "e-9");
    double V = v;
    double T;
    PERITIME(q, e, V, T);
    EXPECT_NEAR(T / barkerTime(q, v), 1.0, 1e-14);
    double Tp;
    double Vp = v;
    PERITIME(q, 1.0, Vp, Tp);
    EXPECT_EQ(T, Tp) << "the parabolic formula does not depend on e";
    double out, outp;
    TRUEANOM(q, e, T, out);
    TRUEANOM(q, 1.0, T, outp);
    EXPECT_EQ(out, outp);
  }
  const double T = barkerTime(q, v);
  double Vpar;
  TRUEANOM(q, 1.0, T, Vpar);
  for (double e : {1.0 - 1.1e-9, 1.0 + 1.1e-9}) {
    SCOPED_TRACE("e - 1 = " + std::to_string((e - 1.0) * 1e9) + "e-9");
    double out;
    TRUEANOM(q, e, T, out);
    EXPECT_NE(out, Vpar) << "not the parabolic branch";
    EXPECT_NEAR(out, Vpar, 1e-8) << "but the same orbit to within 1e-9 in e";
  }
}

// On a hyperbola an anomaly at or beyond the asymptote is reached at no real
// time: PERITIME gives the not-applicable value instead of a logarithm of a
// number that is not positive.
TEST(PeriTime, BeyondTheAsymptote) {
  for (double e : {1.0 + 1e-6, 1.5, 5.0, 9.99}) {
    const double vinf = std::acos(-1.0 / e);
    struct Probe {
      std::string label;
      double v;
      bool real;
    };
    const std::vector<Probe> probes = {
        {"just inside, outbound", vinf - 1e-6, true},
        {"just inside, inbound", 2.0 * PI - vinf + 1e-6, true},
        {"beyond, outbound", vinf + 1e-3, false},
        {"beyond, inbound", 2.0 * PI - vinf - 1e-3, false},
        {"opposite the perihelion", PI, false},
    };
    for (const Probe& p : probes) {
      SCOPED_TRACE("e " + std::to_string(e) + ", " + p.label);
      double V = p.v;
      double T;
      PERITIME(0.3, e, V, T);
      if (p.real) {
        EXPECT_TRUE(std::isfinite(T));
        EXPECT_LT(std::fabs(T), NOT_APPLICABLE);
      } else {
        EXPECT_EQ(T, NOT_APPLICABLE);
      }
      EXPECT_NEAR(V, p.v, 4e-15);
    }
  }
}

}  // namespace
