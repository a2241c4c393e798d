// The prediction of a meteor shower from the orbit of its parent body.
//
// For each of six methods and for each arc of the parent's orbit (the
// pre-perihelion arc, true anomaly 180 to 360 degrees, and the
// post-perihelion arc, 0 to 180 degrees), predict() fits a stream orbit that
// meets the Earth's orbit during the year of investigation and gives the
// theoretical radiant, the speeds, the solar longitude and the date of the
// maximum, the fitted orbit and the D-discriminant that rates it. It also
// gives the best method of each arc and how closely each arc of the parent's
// orbit approaches the Earth's orbit during the year.
//
// predict() is reentrant: it keeps no state between calls. Each thread uses
// its own Workspace; a YearContext (the Earth along the search grids of one
// year) may be shared read-only by any number of threads. The results are the
// same to the last bit with or without a workspace or a shared context.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "shower/orbit.hpp"
#include "shower/time.hpp"

namespace shower {

// The six methods, in the order in which they are computed.
enum class Method {
  Q,  // the perihelion distance alone is changed
  B,  // perihelion distance and eccentricity together, the pair nearest to the parent's
  W,  // the argument of perihelion alone: the orbit turned within its plane
  A,  // the orbit's plane turned about the line of apsides
  H,  // the orbit turned so that its point at the Earth's distance becomes a node
  P,  // the orbit through the Earth's position at the arc's nearest approach
};
inline constexpr int method_count = 6;
inline constexpr std::array<Method, method_count> all_methods = {Method::Q, Method::B, Method::W,
                                                                 Method::A, Method::H, Method::P};
// The method's letter: 'Q', 'B', 'W', 'A', 'H' or 'P'.
char method_letter(Method method);
// What the method changes, in words ("perihelion distance", ...).
const char* method_name(Method method);
// The method of a letter, upper or lower case; empty for any other character.
std::optional<Method> method_from_letter(char letter);

enum class Arc { PrePerihelion, PostPerihelion };

// A fitted (mean) orbit of the stream, ecliptic and equinox J2000.0.
struct FittedOrbit {
  double perihelion_distance;     // q [AU]
  double eccentricity;            // e
  double argument_of_perihelion;  // omega [degrees]
  double ascending_node;          // Omega [degrees]
  double inclination;             // i [degrees]
};

// What one method predicts for one arc.
struct ShowerPrediction {
  double solar_longitude;     // L at the predicted maximum [degrees, 0..360)
  double right_ascension;     // alpha of the radiant, equinox 2000.0 [degrees]
  double declination;         // delta of the radiant [degrees]
  double geocentric_speed;    // Vg [km/s]
  double heliocentric_speed;  // Vh [km/s]
  double time_of_maximum;     // [Julian centuries from J2000.0]
  CalendarDate date_of_maximum;
  FittedOrbit orbit;
  // The D-discriminant between the parent's orbit and the fitted one (for
  // methods Q and B reduced to the elements they change): below about 0.1 a
  // good prediction, above about 0.5 an unreal one.
  double d;
};

// A consistency test that failed inside a computing routine: the method made
// no prediction for either arc.
struct ConsistencyStop {
  // The message as the console shows it, e.g.
  // "ERROR IN SUBROUTINE `DCRIT` (ABS(ARGS).GT.1)."
  std::string message;
  // The offending value, for the tests that report one.
  std::optional<double> value;
};

// The outcome of one method for one arc: a prediction, or none (the method
// does not apply to this arc, or it was stopped by a failed consistency test).
struct MethodOutcome {
  std::optional<ShowerPrediction> prediction;
  std::optional<ConsistencyStop> stop;

  bool applicable() const { return prediction.has_value(); }
};

// The best method of an arc: the smallest D, the earlier method winning a tie.
struct BestMethod {
  Method method;
  double d;
};

// The nearest approach of an arc of the parent's orbit to the Earth's orbit
// during the year.
struct ArcApproach {
  double time;             // T*, when the Earth passes the point of its orbit nearest to the arc [Julian centuries]
  double min_distance;     // smallest distance between the arc and the Earth's orbit found [AU]
  double body_distance;    // distance between the Earth and the parent body at T* [AU]
  // Time since the parent body passed the arc's nearest point, at T* [days]
  // (negative: it passes the point later); within half a period for
  // periodic orbits; empty when the point lies at or beyond the asymptote of
  // a hyperbola and the body never passes it.
  std::optional<double> days_since_nearest_point;
  double true_anomaly;     // of the arc's nearest point [degrees]
};

// Everything predicted for one arc.
struct ArcPrediction {
  std::array<MethodOutcome, method_count> methods;  // indexed by Method
  // Empty when no method applies to the arc.
  std::optional<BestMethod> best;
  // Empty when the arc has no approach of its own: its nearest point moved
  // through the perihelion into the other arc.
  std::optional<ArcApproach> approach;

  const MethodOutcome& operator[](Method m) const { return methods[static_cast<int>(m)]; }
};

struct Prediction {
  ParentOrbit orbit;
  int year = 0;  // the year of investigation
  ArcPrediction pre_perihelion;
  ArcPrediction post_perihelion;

  const ArcPrediction& arc(Arc a) const {
    return a == Arc::PrePerihelion ? pre_perihelion : post_perihelion;
  }
  // True when no method applies to either arc.
  bool no_method_applies() const { return !pre_perihelion.best && !post_perihelion.best; }
  // The first consistency stop in the order of computation (methods Q to P),
  // or null.
  const ConsistencyStop* first_stop() const;
};

namespace detail {
struct Access;  // the library's own way to the storage of the two classes below
}

// The Earth along the search grids of one year of investigation, evaluated
// in full by the constructor and then only read: share one between all
// threads that predict for that year.
class YearContext {
 public:
  explicit YearContext(int year);  // throws InputError for a year out of range
  ~YearContext();
  YearContext(const YearContext&) = delete;
  YearContext& operator=(const YearContext&) = delete;
  int year() const { return year_; }

 private:
  friend struct detail::Access;
  struct Impl;
  int year_;
  std::unique_ptr<const Impl> impl_;
};

// Working storage of predict() for one thread; reusing it between calls saves
// its allocation. Never share one between threads. A workspace moved from
// gets new storage when it is used again.
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(Workspace&&) noexcept;
  Workspace& operator=(Workspace&&) noexcept;

 private:
  friend struct detail::Access;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The prediction for the parent orbit and the year of investigation. Throws
// InputError when the orbit or the year is outside its range.
Prediction predict(const ParentOrbit& orbit, int year);
Prediction predict(const ParentOrbit& orbit, int year, Workspace& workspace);
// The same for the year of a shared context.
Prediction predict(const ParentOrbit& orbit, const YearContext& year, Workspace& workspace);

}  // namespace shower
