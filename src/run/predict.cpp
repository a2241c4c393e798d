// The public prediction: the computation run on the parent orbit and the
// year, its tables turned into typed results.
#include "shower/predict.hpp"

#include <string_view>

#include "constants.hpp"
#include "run/prediction.hpp"
#include "run/run.hpp"
#include "time/time.hpp"

namespace shower {

// The tables of the runs of one thread, with the Earth's grids that a run
// fills for itself when no complete year is shared with it.
struct Workspace::Impl {
  Tables t;
};

// The Earth along every grid of the year, evaluated once by the constructor;
// held const, so that every thread that predicts with the context only reads.
struct YearContext::Impl {
  EarthYear year;
};

namespace detail {

// The storage behind the public classes, for the library alone.
struct Access {
  // The workspace's tables (a workspace moved from gets new storage here).
  static Tables& tables(Workspace& w) {
    if (!w.impl_) w.impl_ = std::make_unique<Workspace::Impl>();
    return w.impl_->t;
  }
  static const EarthYear& year(const YearContext& c) { return c.impl_->year; }
};

}  // namespace detail

Workspace::Workspace() : impl_(std::make_unique<Impl>()) {}
Workspace::~Workspace() = default;
Workspace::Workspace(Workspace&&) noexcept = default;
Workspace& Workspace::operator=(Workspace&&) noexcept = default;

YearContext::YearContext(int year) : year_(year) {
  validate_year(year);
  double TBEG = 0.0;
  double TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  impl_.reset(new const Impl{EarthYear(TBEG, TEND)});
}
YearContext::~YearContext() = default;

namespace {

const char* const LETTERS = "QBWAHP";

Orbit parentRecord(const ParentOrbit& o) {
  Orbit EB{};
  EB[orb::Q] = o.perihelion_distance;
  EB[orb::E] = o.eccentricity;
  EB[orb::PERI] = o.argument_of_perihelion;
  EB[orb::NODE] = o.ascending_node;
  EB[orb::INCL] = o.inclination;
  EB[orb::TPERI] = o.perihelion_time;
  return EB;
}

// shared: a const EarthYear* (or null) or a const EarthYearOnDemand&.
template <class Shared>
RunPrediction run(const ParentOrbit& orbit, int year, Tables& t, const Shared& shared) {
  validate(orbit);
  validate_year(year);
  double TBEG = 0.0;
  double TEND = 0.0;
  yearOfInvestigation(year, TBEG, TEND);
  COMPUTE(TBEG, TEND, parentRecord(orbit), t, shared);
  return predictionFromTables(t, orbit, year);
}

}  // namespace

char method_letter(Method method) { return LETTERS[static_cast<int>(method)]; }

const char* method_name(Method method) {
  switch (method) {
    case Method::Q: return "perihelion distance";
    case Method::B: return "perihelion distance and eccentricity";
    case Method::W: return "argument of perihelion";
    case Method::A: return "plane turned about the line of apsides";
    case Method::H: return "orbit turned to a node at the Earth's distance";
    case Method::P: return "orbit through the Earth at the nearest approach";
  }
  return "";
}

std::optional<Method> method_from_letter(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  const std::string_view letters(LETTERS);
  const auto k = letters.find(upper);
  if (upper == '\0' || k == std::string_view::npos) return std::nullopt;
  return all_methods[k];
}

const ConsistencyStop* Prediction::first_stop() const {
  for (const Method m : all_methods) {
    if (post_perihelion[m].stop) return &*post_perihelion[m].stop;
  }
  return nullptr;
}

Prediction predict(const ParentOrbit& orbit, int year) {
  Workspace ws;
  return predict(orbit, year, ws);
}

Prediction predict(const ParentOrbit& orbit, int year, Workspace& workspace) {
  return run(orbit, year, detail::Access::tables(workspace), static_cast<const EarthYear*>(nullptr)).result;
}

Prediction predict(const ParentOrbit& orbit, const YearContext& year, Workspace& workspace) {
  return run(orbit, year.year(), detail::Access::tables(workspace), &detail::Access::year(year))
      .result;
}

RunPrediction predictRun(const ParentOrbit& orbit, int year, Workspace& workspace) {
  return run(orbit, year, detail::Access::tables(workspace), static_cast<const EarthYear*>(nullptr));
}

Prediction predictInYear(const ParentOrbit& orbit, int year, const EarthYear* shared, Workspace& workspace) {
  return run(orbit, year, detail::Access::tables(workspace), shared).result;
}

Prediction predictInYear(const ParentOrbit& orbit, int year, const EarthYearOnDemand& shared,
                         Workspace& workspace) {
  return run(orbit, year, detail::Access::tables(workspace), shared).result;
}

}  // namespace shower
