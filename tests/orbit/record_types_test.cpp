// The records passed between the routines are distinct types: an orbit in
// degrees, the Earth's orbit in radians, a geocentric record and an approach
// record cannot be handed one for another, although all hold six reals.
#include <gtest/gtest.h>

#include <type_traits>

#include "approach/approach.hpp"
#include "methods/methods.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

using namespace shower;

TEST(RecordTypes, SwappedRecordsDoNotCompile) {
  using RadiantFn = decltype(&RADIANT);
  // The right order compiles ...
  static_assert(std::is_invocable_v<RadiantFn, const Orbit&, double, const Earth&, double, Geo&>);
  // ... the Earth's orbit and the fitted orbit swapped does not.
  static_assert(!std::is_invocable_v<RadiantFn, const Earth&, double, const Orbit&, double, Geo&>);
  static_assert(!std::is_invocable_v<RadiantFn, const Orbit&, double, const Earth&, double, Approach&>);

  using DcritFn = decltype(&DCRIT);
  static_assert(!std::is_invocable_v<DcritFn, const Geo&, const Orbit&, double&>);

  using PmethFn = void (*)(const Approach&, const Approach&, const Orbit&, Geo&, Orbit&, double&,
                           Geo&, Orbit&, double&);
  PmethFn p = &PMETH;
  EXPECT_NE(p, nullptr);
  static_assert(!std::is_invocable_v<PmethFn, const Geo&, const Approach&, const Orbit&, Geo&,
                                     Orbit&, double&, Geo&, Orbit&, double&>);
  static_assert(!std::is_convertible_v<Orbit, Geo>);
  static_assert(!std::is_convertible_v<Approach, Orbit>);
  static_assert(!std::is_convertible_v<Elem, Earth>);
}
