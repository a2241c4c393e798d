// The computation run: the approach of both arcs, the six methods in the order
// Q, B, W, A, H, P on one shared set of outputs, the per-method tables, and the
// best method of each arc.
#pragma once

#include <array>
#include <optional>

#include "failure.hpp"
#include "orbit/earthyear.hpp"
#include "records.hpp"

namespace shower {

inline constexpr int NMETHODS = 6;

// Everything a computation run leaves: the approach records, the per-method
// tables, the best methods. The dialogue keeps one instance for the whole run
// of the program; every computation overwrites it completely.
struct Tables {
  Approach APPPOS{}, APPPRE{};  // approach records of the two arcs

  // The one set of method outputs that every method receives in turn; an arc
  // that a method cannot predict keeps what earlier methods left there.
  Geo GEOPOS{}, GEOPRE{};
  Orbit ORBPOS{}, ORBPRE{};
  double DPOS = 0.0, DPRE = 0.0;

  // Per-method copies, indexed by method number - 1 (Q, B, W, A, H, P).
  std::array<Geo, NMETHODS> TGEOPOS{}, TGEOPRE{};
  std::array<Orbit, NMETHODS> TORBPOS{}, TORBPRE{};
  std::array<double, NMETHODS> TDPOS{}, TDPRE{};

  // A consistency test that failed inside method m ends that method for both
  // arcs: STOP[m] holds it, and its D counts as not applicable (TDPOS(m) and
  // TDPRE(m) hold 9.99e+98). Empty for a method that completed.
  std::array<std::optional<ConsistencyFailure>, NMETHODS> STOP{};

  // Best method number (1..6) of each arc and its D.
  int IBPOS = 1, IBPRE = 1;
  double DBPOS = 0.0, DBPRE = 0.0;

  // The Earth along the grids of the year of investigation, filled as the
  // searches of the run ask for them and shared by all its methods (working
  // storage of this run alone; nothing shown). Not used when the run reads a
  // complete year shared by many.
  EarthYearCache YEAR;
};

// Runs APPROACH and the six methods for the parent orbit EB and the year
// TBEG..TEND [Julian centuries from J2000.0] and fills the tables. shared: the
// Earth along the grids of this year, complete and only read, which other
// threads may be reading at the same time (or null, or another year's: the
// run evaluates what it needs in t.YEAR). The results are the same either way.
void COMPUTE(double TBEG, double TEND, const Orbit& EB, Tables& t,
             const EarthYear* shared = nullptr);
// The same reading the Earth from a year shared and evaluated on demand
// (the run evaluates what it needs itself when shared is another year's).
void COMPUTE(double TBEG, double TEND, const Orbit& EB, Tables& t, const EarthYearOnDemand& shared);

// Best method of one arc: the smallest D, the earlier method winning a tie
// (strict comparison); not-applicable values take part like any other.
void BESTMETHOD(const std::array<double, NMETHODS>& TD, int& IB, double& DB);

// True when no method applies to either arc.
bool NOMETHOD(const Tables& t);

// The first method (0..5, in the order of computation) stopped by a failed
// consistency test, or -1.
int firstStoppedMethod(const Tables& t);

}  // namespace shower
