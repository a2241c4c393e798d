// Drawing clone k of an orbit: six normal deviates from a counter-based
// generator, the factor of the covariance, the angles brought into their
// ranges.
#include <cmath>

#include "shower/clones.hpp"

namespace shower {

namespace {

// SplitMix64 (G. L. Steele, D. Lea, C. H. Flood 2014, "Fast splittable
// pseudorandom number generators", OOPSLA '14, 453-472,
// doi:10.1145/2660193.2660195): its n-th output from a seed is a mix of
// seed + n times the golden gamma, so any output is had without the ones
// before it. Output n = 6k + j + 1 is the j-th uniform of clone k.
constexpr std::uint64_t GOLDEN_GAMMA = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A uniform deviate in (0, 1]: the top 53 bits, plus one, times 2^-53.
double uniform(std::uint64_t seed, std::uint64_t n) {
  const std::uint64_t bits = mix(seed + GOLDEN_GAMMA * (n + 1)) >> 11;
  return static_cast<double>(bits + 1) * 0x1p-53;
}

constexpr double TWO_PI = 6.283185307179586476925286766559;

// An angle in [0, 360) degrees.
double wrap360(double x) {
  double r = std::fmod(x, 360.0);
  if (r < 0.0) r += 360.0;
  if (r >= 360.0) r = 0.0;  // -tiny + 360 rounds to 360
  return r;
}

}  // namespace

std::array<double, element_count> clone_deviates(std::uint64_t seed, std::int64_t k) {
  std::array<double, element_count> z{};
  const std::uint64_t base = static_cast<std::uint64_t>(k) * element_count;
  // Box-Muller: two uniforms make two independent standard normal deviates.
  for (int j = 0; j < element_count; j += 2) {
    const double u1 = uniform(seed, base + static_cast<std::uint64_t>(j));
    const double u2 = uniform(seed, base + static_cast<std::uint64_t>(j) + 1);
    const double r = std::sqrt(-2.0 * std::log(u1));
    z[j] = r * std::cos(TWO_PI * u2);
    z[j + 1] = r * std::sin(TWO_PI * u2);
  }
  return z;
}

std::optional<ParentOrbit> draw_clone(const ParentOrbit& nominal, const OrbitUncertainty& u, std::uint64_t seed,
                                      std::int64_t k) {
  const std::array<double, element_count> z = clone_deviates(seed, k);
  const Matrix6& f = u.factor();
  // The shift of each element; an element whose row of the factor is zero
  // is not touched at all, so that it stays the nominal one to the bit.
  std::array<std::optional<double>, element_count> shift;
  for (int i = 0; i < element_count; ++i) {
    bool moved = false;
    double s = 0.0;
    for (int j = 0; j <= i; ++j) {
      if (f[i][j] != 0.0) {
        s += f[i][j] * z[j];
        moved = true;
      }
    }
    if (moved) shift[i] = s;
  }
  ParentOrbit c = nominal;
  const auto moved = [&](Element e, double& x) {
    if (const std::optional<double>& s = shift[static_cast<int>(e)]) x += *s;
  };
  moved(Element::Q, c.perihelion_distance);
  moved(Element::E, c.eccentricity);
  moved(Element::Peri, c.argument_of_perihelion);
  moved(Element::Node, c.ascending_node);
  moved(Element::Incl, c.inclination);
  if (const std::optional<double>& s = shift[static_cast<int>(Element::Tp)]) c.perihelion_time += *s / 36525.0;
  if (shift[static_cast<int>(Element::Incl)]) {
    // i and -i (or 360 - i) with the node and the perihelion turned by 180
    // degrees are the same orbit: the same plane, the same sense of motion,
    // the same perihelion.
    // remainder: within [-180, 180], exact.
    const double i = std::remainder(c.inclination, 360.0);
    if (i < 0.0) {
      c.inclination = -i;
      c.ascending_node += 180.0;
      c.argument_of_perihelion += 180.0;
    } else {
      c.inclination = i;
    }
  }
  if (shift[static_cast<int>(Element::Incl)] || shift[static_cast<int>(Element::Node)]) {
    c.ascending_node = wrap360(c.ascending_node);
  }
  if (shift[static_cast<int>(Element::Incl)] || shift[static_cast<int>(Element::Peri)]) {
    c.argument_of_perihelion = wrap360(c.argument_of_perihelion);
  }
  try {
    validate(c);
  } catch (const InputError&) {
    return std::nullopt;
  }
  return c;
}

}  // namespace shower
