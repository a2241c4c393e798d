// The Earth along the time grids of one year of investigation, computed once
// per computation run and reused by every node-passage search and first scan
// of the methods and by the coarse pass and first refinement of the approach
// search. Evaluated in full (evaluateAll), it is only read from then on and
// may be shared by the runs of many orbits on many threads.
//
// EARTHORB is a pure function of time, and every search of a run walks the
// same coarse grid (TBEG, TBEG + S0, ... by repeated addition), while its fine
// pass walks a grid fixed by the coarse best point alone. Keeping those
// evaluations gives every search exactly the values it would compute itself,
// bit for bit, at a fraction of the cost.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace shower {

class EarthYear {
 public:
  // One evaluation: the time, the Earth's heliocentric longitude then (true
  // anomaly plus longitude of perihelion, less 2pi once when 2pi or more)
  // [radians], which the node-passage searches compare, and the Earth's
  // heliocentric ecliptic position X, Y, Z [AU], which the approach search
  // measures its distances from.
  struct Sample {
    double T, lambda;
    double X, Y, Z;
  };

  static constexpr int COARSE_MAX = 400;  // the coarse grid has 366 values
  static constexpr int FINE_MAX = 256;    // a fine grid has about 201
  static constexpr int SCAN_MAX = 800;    // the first scan has at most 731

  // The storage for every fine grid of a year is set aside once, here; its
  // pages are touched only as grids are evaluated.
  EarthYear() : fine_(new Sample[static_cast<std::size_t>(COARSE_MAX) * FINE_MAX]) {}

  // Starts a new year: the coarse grid is evaluated at once, the rest on demand.
  void reset(double TBEG, double TEND);
  // Evaluates every grid of the year at once (the fine grid of every coarse
  // point and the whole first scan). From then on nothing is ever written:
  // a complete year may be read by any number of threads at once.
  void evaluateAll();
  bool complete() const { return complete_; }
  bool covers(double TBEG, double TEND) const {
    return valid_ && TBEG == TBEG_ && TEND == TEND_;
  }

  // The coarse grid: start TBEG, step S0 = (TEND - TBEG)/365.25. Null when the
  // grid does not fit.
  const Sample* coarse(int& n) const;

  // The fine grid around coarse point k: start T_k - S0, end T_k + S0, step
  // 0.01*S0. Null when it does not fit.
  const Sample* fine(int k, int& n);

  // The Earth's heliocentric distance [AU] at point k of the first scan
  // (start TBEG, step S0/2); k < scanCount().
  double scanDistance(int k);
  int scanCount() const { return nScan_; }

  // One evaluation at time T, as a search without this cache makes it.
  static void sample(double T, Sample& s);

 private:
  bool valid_ = false;
  bool complete_ = false;
  double TBEG_ = 0.0, TEND_ = 0.0, S0_ = 0.0;
  int nCoarse_ = 0;
  std::array<Sample, COARSE_MAX> coarse_{};

  // Fine grid around coarse point k: fine_[k * FINE_MAX ...], fineCount_[k]
  // values, or -1 while it has not been evaluated.
  std::unique_ptr<Sample[]> fine_;
  std::array<int, COARSE_MAX> fineCount_{};

  int nScan_ = 0;     // values of the first-scan grid
  int scanDone_ = 0;  // how many of them are evaluated
  double scanT_ = 0.0;
  std::array<double, SCAN_MAX> scanR_{};
};

}  // namespace shower
