// The uncertainty of a parent's elements: a 1-sigma for each, or their full
// 6x6 covariance, checked and factored for the drawing of clones
// (shower/clones.hpp). Units: q [AU], e, peri, node and incl [degrees], tp
// [days].
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shower {

// The elements of an uncertainty, in this order.
enum class Element { Q, E, Peri, Node, Incl, Tp };
inline constexpr int element_count = 6;
inline constexpr std::array<Element, element_count> all_elements = {Element::Q,    Element::E,
                                                                     Element::Peri, Element::Node,
                                                                     Element::Incl, Element::Tp};
// The element's name: "q", "e", "peri", "node", "incl" or "tp".
const char* element_name(Element element);
// The element of a name, upper or lower case: q, e, peri or w, node or om,
// incl or i, tp; empty for any other.
std::optional<Element> element_from_name(std::string_view name);

using Matrix6 = std::array<std::array<double, element_count>, element_count>;

// An uncertainty refused: a negative or non-finite sigma, a covariance that
// is not symmetric or not positive semi-definite, an order that does not
// name every element once. what() gives the reason.
class UncertaintyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The covariance of the elements, checked, and its factor F (F F^T = C).
class OrbitUncertainty {
 public:
  // Every sigma zero: no spread.
  OrbitUncertainty();
  // Independent elements with these 1-sigma values (indexed by Element).
  // Throws UncertaintyError for a negative or non-finite one.
  static OrbitUncertainty from_sigmas(const std::array<double, element_count>& sigma);
  // A full covariance whose rows and columns are in the given order (each
  // element once). Symmetric within 1e-9 of sqrt(C_ii C_jj) (the printed
  // digits of a published matrix), positive semi-definite: its correlation
  // matrix's eigenvalues at least -1e-9. Throws UncertaintyError otherwise.
  static OrbitUncertainty from_covariance(const Matrix6& covariance, const std::array<Element, element_count>& order);

  // The covariance in the order of Element.
  const Matrix6& covariance() const { return covariance_; }
  double sigma(Element e) const;
  // The lower triangular factor F with F F^T = C: a clone is the nominal
  // orbit plus F z, z six standard normal deviates. A row of zeros (an
  // element of zero sigma) leaves its element as it is, to the bit.
  const Matrix6& factor() const { return factor_; }
  // True when some sigma is not zero.
  bool any() const;

 private:
  Matrix6 covariance_{};
  Matrix6 factor_{};
};

// Reads a covariance: JSON, an object with the order of its rows
// ("labels" or "order", e.g. ["e","q","tp","node","peri","i"]) and its rows
// ("data" or "matrix", six arrays of six numbers), possibly inside a
// "covariance" member; or CSV, a header line of the six names then six rows
// of six numbers (a first column naming the rows is allowed: the header's
// first cell is then empty). name: the file's name in messages. Throws
// UncertaintyError.
OrbitUncertainty read_covariance(std::istream& in, const std::string& name);

}  // namespace shower
