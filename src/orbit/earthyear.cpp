#include "orbit/earthyear.hpp"

#include <cmath>

#include "constants.hpp"
#include "grid.hpp"
#include "orbit/orbit.hpp"
#include "records.hpp"

namespace shower {

// One evaluation at time T: the Earth's position and heliocentric longitude.
void EarthYear::sample(double T, Sample& s) {
  Elem ELEM;
  EARTHORB(T, s.X, s.Y, s.Z, ELEM);
  s.T = T;
  s.lambda = earthLongitude(ELEM);
}

void EarthYear::reset(double TBEG, double TEND) {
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
  complete_ = false;
  fineCount_.fill(-1);
  nScan_ = gridCount(TBEG, TEND, S0_ / 2.0);
  if (nScan_ > SCAN_MAX) nScan_ = 0;
  scanDone_ = 0;
  scanT_ = TBEG;
}

void EarthYear::evaluateAll() {
  int n = 0;
  for (int k = 0; k < nCoarse_ && nCoarse_ <= COARSE_MAX; ++k) fine(k, n);
  if (nScan_ > 0) scanDistance(nScan_ - 1);
  complete_ = true;
}

const EarthYear::Sample* EarthYear::coarse(int& n) const {
  if (nCoarse_ > COARSE_MAX) return nullptr;
  n = nCoarse_;
  return coarse_.data();
}

const EarthYear::Sample* EarthYear::fine(int k, int& n) {
  if (k < 0 || k >= nCoarse_ || nCoarse_ > COARSE_MAX) return nullptr;
  Sample* const grid = fine_.get() + static_cast<std::size_t>(k) * FINE_MAX;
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

double EarthYear::scanDistance(int k) {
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

}  // namespace shower
