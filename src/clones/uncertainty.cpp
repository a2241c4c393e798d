// The covariance of the elements: 1-sigma values or a full matrix, checked
// (symmetric, positive semi-definite), and its lower triangular factor.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "shower/clones.hpp"

namespace shower {

namespace {

constexpr int N = element_count;

// Relative asymmetry allowed: a published matrix is printed to about 15
// significant digits, its two halves rounded alike.
constexpr double SYMMETRY = 1e-9;
// An eigenvalue of the correlation matrix down to this is rounding, taken as
// zero; below it the matrix is not a covariance.
constexpr double NEGATIVE_EIGENVALUE = -1e-9;

std::string g(double x) { return fmt::format("{:.6g}", x); }

// The eigenvalues of a symmetric matrix, by cyclic Jacobi rotations.
std::array<double, N> eigenvalues(Matrix6 a) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < N; ++p) {
      for (int q = p + 1; q < N; ++q) off += a[p][q] * a[p][q];
    }
    if (off < 1e-30) break;
    for (int p = 0; p < N; ++p) {
      for (int q = p + 1; q < N; ++q) {
        if (a[p][q] == 0.0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < N; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < N; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
    }
  }
  std::array<double, N> l{};
  for (int k = 0; k < N; ++k) l[k] = a[k][k];
  return l;
}

// The Cholesky factor of a positive semi-definite correlation matrix: a
// pivot at the level of rounding is a direction of no spread, its column
// left zero.
Matrix6 cholesky(const Matrix6& r) {
  Matrix6 l{};
  for (int j = 0; j < N; ++j) {
    double d = r[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    if (d <= 1e-12 * r[j][j] || r[j][j] == 0.0) continue;
    const double root = std::sqrt(d);
    l[j][j] = root;
    for (int i = j + 1; i < N; ++i) {
      double s = r[i][j];
      for (int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / root;
    }
  }
  return l;
}

}  // namespace

const char* element_name(Element element) {
  switch (element) {
    case Element::Q: return "q";
    case Element::E: return "e";
    case Element::Peri: return "peri";
    case Element::Node: return "node";
    case Element::Incl: return "incl";
    case Element::Tp: return "tp";
  }
  return "";
}

std::optional<Element> element_from_name(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (s == "q") return Element::Q;
  if (s == "e") return Element::E;
  if (s == "peri" || s == "w") return Element::Peri;
  if (s == "node" || s == "om") return Element::Node;
  if (s == "incl" || s == "i") return Element::Incl;
  if (s == "tp") return Element::Tp;
  return std::nullopt;
}

OrbitUncertainty::OrbitUncertainty() = default;

OrbitUncertainty OrbitUncertainty::from_sigmas(const std::array<double, element_count>& sigma) {
  Matrix6 c{};
  for (int k = 0; k < N; ++k) {
    if (!std::isfinite(sigma[k]) || sigma[k] < 0.0) {
      throw UncertaintyError(fmt::format("the sigma of {} is {}: it must be a number of 0 or more",
                                         element_name(all_elements[k]), g(sigma[k])));
    }
    c[k][k] = sigma[k] * sigma[k];
  }
  OrbitUncertainty u;
  u.covariance_ = c;
  // Independent elements: the factor is diagonal, each element moved by its
  // own deviate alone.
  for (int k = 0; k < N; ++k) u.factor_[k][k] = sigma[k];
  return u;
}

OrbitUncertainty OrbitUncertainty::from_covariance(const Matrix6& m, const std::array<Element, element_count>& order) {
  std::array<int, N> at{};
  at.fill(-1);
  for (int k = 0; k < N; ++k) {
    const int e = static_cast<int>(order[k]);
    if (at[e] >= 0) throw UncertaintyError(fmt::format("the order names {} twice", element_name(order[k])));
    at[e] = k;
  }
  Matrix6 c{};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) c[i][j] = m[at[i]][at[j]];
  }
  for (int i = 0; i < N; ++i) {
    const char* ni = element_name(all_elements[i]);
    for (int j = 0; j < N; ++j) {
      if (!std::isfinite(c[i][j])) {
        throw UncertaintyError(fmt::format("the covariance of {} and {} is {}: not a number",
                                           ni, element_name(all_elements[j]), g(c[i][j])));
      }
    }
    if (c[i][i] < 0.0) throw UncertaintyError(fmt::format("the variance of {} is negative ({})", ni, g(c[i][i])));
  }
  for (int i = 0; i < N; ++i) {
    for (int j = i + 1; j < N; ++j) {
      const double scale = std::sqrt(c[i][i] * c[j][j]);
      if (std::fabs(c[i][j] - c[j][i]) > SYMMETRY * scale) {
        throw UncertaintyError(fmt::format("the covariance is not symmetric: ({0}, {1}) is {2} but ({1}, {0}) is {3}",
                                           element_name(all_elements[i]), element_name(all_elements[j]),
                                           g(c[i][j]), g(c[j][i])));
      }
      if (std::fabs(c[i][j]) > scale * (1.0 + SYMMETRY)) {
        throw UncertaintyError(fmt::format(
            "the covariance is not positive semi-definite: the correlation of {} and {} is {} (beyond -1..1)",
            element_name(all_elements[i]), element_name(all_elements[j]), g(c[i][j] / scale)));
      }
    }
  }
  // The correlation matrix (a zero variance leaves its row and column zero).
  std::array<double, N> s{};
  for (int k = 0; k < N; ++k) s[k] = std::sqrt(c[k][k]);
  Matrix6 r{};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      const double mean = 0.5 * (c[i][j] + c[j][i]);
      r[i][j] = s[i] > 0.0 && s[j] > 0.0 ? mean / (s[i] * s[j]) : 0.0;
    }
  }
  const std::array<double, N> l = eigenvalues(r);
  const double smallest = *std::min_element(l.begin(), l.end());
  if (smallest < NEGATIVE_EIGENVALUE) {
    throw UncertaintyError(fmt::format(
        "the covariance is not positive semi-definite: its correlation matrix has the eigenvalue {} (a "
        "combination of the elements with a negative variance)",
        g(smallest)));
  }
  OrbitUncertainty u;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) u.covariance_[i][j] = s[i] * s[j] * r[i][j];
    u.covariance_[i][i] = c[i][i];
  }
  const Matrix6 f = cholesky(r);
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j <= i; ++j) u.factor_[i][j] = s[i] * f[i][j];
  }
  return u;
}

double OrbitUncertainty::sigma(Element e) const {
  const int k = static_cast<int>(e);
  return std::sqrt(covariance_[k][k]);
}

bool OrbitUncertainty::any() const {
  for (int k = 0; k < N; ++k) {
    if (covariance_[k][k] != 0.0) return true;
  }
  return false;
}

}  // namespace shower
