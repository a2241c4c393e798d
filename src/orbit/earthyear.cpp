#include "orbit/earthyear.hpp"

#include <algorithm>
#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

namespace shower {

// One evaluation at time T: the Earth's position and heliocentric longitude.
void EarthYearCache::sample(double T, Sample& s) {
  Elem ELEM;
  EARTHORB(T, s.X, s.Y, s.Z, ELEM);
  s.T = T;
  s.lambda = earthLongitude(ELEM);
}

void EarthYearCache::reset(double TBEG, double TEND) {
  valid_ = true;
  TBEG_ = TBEG;
  TEND_ = TEND;
  S0_ = (TEND - TBEG) / 365.25;
  nCoarse_ = gridCount(TBEG, TEND, S0_);
  if (nCoarse_ <= COARSE_MAX) {
    double T = TBEG;
    for (int k = 0; k < nCoarse_; ++k) {
      sample(T, coarse_[k]);
      T = T + S0_;
    }
  }
  fineCount_.fill(-1);
  nScan_ = gridCount(TBEG, TEND, S0_ / 2.0);
  if (nScan_ > SCAN_MAX) nScan_ = 0;
  scanDone_ = 0;
  scanT_ = TBEG;
}

const EarthYearCache::Sample* EarthYearCache::coarse(int& n) const {
  if (nCoarse_ > COARSE_MAX) return nullptr;
  n = nCoarse_;
  return coarse_.data();
}

const EarthYearCache::Sample* EarthYearCache::fine(int k, int& n) {
  if (k < 0 || k >= nCoarse_ || nCoarse_ > COARSE_MAX) return nullptr;
  Sample* const grid = fine_ + static_cast<std::size_t>(k) * FINE_MAX;
  if (fineCount_[k] < 0) {
    const double start = coarse_[k].T - S0_;
    const double end = coarse_[k].T + S0_;
    const double step = 0.01 * S0_;
    const int count = gridCount(start, end, step);
    if (count > FINE_MAX) return nullptr;
    double T = start;
    for (int j = 0; j < count; ++j) {
      sample(T, grid[j]);
      T = T + step;
    }
    fineCount_[k] = count;
  }
  n = fineCount_[k];
  return grid;
}

const EarthYearCache::Sample* EarthYearCache::evaluatedFine(int k, int& n) const {
  if (k < 0 || k >= nCoarse_ || nCoarse_ > COARSE_MAX || fineCount_[k] < 0) return nullptr;
  n = fineCount_[k];
  return fine_ + static_cast<std::size_t>(k) * FINE_MAX;
}

double EarthYearCache::scanDistance(int k) {
  const double step = S0_ / 2.0;
  while (scanDone_ <= k) {
    double X, Y, Z;
    Elem ELEM;
    EARTHORB(scanT_, X, Y, Z, ELEM);
    scanR_[scanDone_] = ellipseRadius(ELEM[elem::A], ELEM[elem::E], ELEM[elem::V]);
    ++scanDone_;
    scanT_ = scanT_ + step;
  }
  return scanR_[k];
}

namespace {

// Fine grids in one part of a year's build: 8 of them, about 1,600 EARTHORB
// calls (a quarter of a millisecond), small enough that the threads of a scan
// share a year's build evenly, large enough that handing out the parts costs
// nothing measurable.
constexpr int FINE_PER_PART = 8;

}  // namespace

EarthYearBuild::EarthYearBuild(double TBEG, double TEND) { start(TBEG, TEND); }

EarthYearBuild::EarthYearBuild(double TBEG, double TEND, EarthSample* storage) : grids_(storage) {
  start(TBEG, TEND);
}

void EarthYearBuild::start(double TBEG, double TEND) {
  grids_.reset(TBEG, TEND);
  if (grids_.coarse(nCoarse_) == nullptr) nCoarse_ = 0;
  // The fine grids in parts of FINE_PER_PART, then the first scan as the last.
  parts_ = (nCoarse_ + FINE_PER_PART - 1) / FINE_PER_PART + 1;
}

void EarthYearBuild::evaluate(int part) {
  const int fineParts = parts_ - 1;
  if (part < fineParts) {
    int n = 0;
    const int end = std::min(nCoarse_, (part + 1) * FINE_PER_PART);
    for (int k = part * FINE_PER_PART; k < end; ++k) grids_.fine(k, n);
  } else if (grids_.scanCount() > 0) {
    grids_.scanDistance(grids_.scanCount() - 1);
  }
}

namespace {

// Every grid of the year, evaluated by the cache's own rules: the fine grid of
// each coarse point and the first scan to its end.
EarthYearCache evaluatedYear(double TBEG, double TEND) {
  EarthYearCache all;
  all.reset(TBEG, TEND);
  int nCoarse = 0;
  if (all.coarse(nCoarse) != nullptr) {
    int n = 0;
    for (int k = 0; k < nCoarse; ++k) all.fine(k, n);
  }
  if (all.scanCount() > 0) all.scanDistance(all.scanCount() - 1);
  return all;
}

}  // namespace

EarthYear::EarthYear(double TBEG, double TEND) : grids_(evaluatedYear(TBEG, TEND)) {}

}  // namespace shower
