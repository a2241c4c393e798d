#include "orbit/earthyear.hpp"

#include <algorithm>
#include <atomic>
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

void EarthYearCache::reserveFine() {
  if (fine_ == nullptr) {
    owned_.reset(new Sample[FINE_STORAGE]);
    fine_ = owned_.get();
  }
}

const EarthYearCache::Sample* EarthYearCache::coarse(int& n) const {
  if (nCoarse_ > COARSE_MAX) return nullptr;
  n = nCoarse_;
  return coarse_.data();
}

const EarthYearCache::Sample* EarthYearCache::fine(int k, int& n) {
  if (k < 0 || k >= nCoarse_ || nCoarse_ > COARSE_MAX) return nullptr;
  reserveFine();
  Sample* const grid = fine_ + static_cast<std::size_t>(k) * FINE_MAX;
  if (fineCount_[k] < 0) {
    const int count = evaluateFine(coarse_[k].T, S0_, grid);
    if (count < 0) return nullptr;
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

int EarthYearCache::evaluateFine(double Tk, double S0, Sample* grid) {
  const double start = Tk - S0;
  const double end = Tk + S0;
  const double step = 0.01 * S0;
  const int count = gridCount(start, end, step);
  if (count > FINE_MAX) return -1;
  double T = start;
  for (int j = 0; j < count; ++j) {
    sample(T, grid[j]);
    T = T + step;
  }
  return count;
}

double EarthYearCache::scanRadius(double T) {
  double X, Y, Z;
  Elem ELEM;
  EARTHORB(T, X, Y, Z, ELEM);
  return ellipseRadius(ELEM[elem::A], ELEM[elem::E], ELEM[elem::V]);
}

double EarthYearCache::scanDistance(int k) {
  const double step = S0_ / 2.0;
  while (scanDone_ <= k) {
    scanR_[scanDone_] = scanRadius(scanT_);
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
  grids_.reserveFine();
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

// The states of the grids of a year evaluated on demand: one for each fine
// grid and one for each stretch of the first scan, and the fine grids' counts
// (written before their state is published).
struct EarthYearOnDemand::State {
  std::array<std::atomic<int>, COARSE_MAX> fine{};
  std::array<int, COARSE_MAX> fineCount{};
  std::array<std::atomic<int>, (SCAN_MAX + SCAN_STRETCH - 1) / SCAN_STRETCH> scan{};
};

namespace {

// Claims a grid for evaluation: true for the one thread that finds it EMPTY.
bool claim(std::atomic<int>& state, int empty, int busy) {
  int expected = empty;
  return state.load(std::memory_order_acquire) == empty &&
         state.compare_exchange_strong(expected, busy, std::memory_order_acq_rel, std::memory_order_acquire);
}

}  // namespace

EarthYearOnDemand::EarthYearOnDemand(double TBEG, double TEND)
    : TBEG_(TBEG), TEND_(TEND), S0_((TEND - TBEG) / 365.25), state_(std::make_unique<State>()) {
  // The grids by the rules of EarthYearCache::reset: the coarse grid now.
  nCoarse_ = gridCount(TBEG, TEND, S0_);
  if (nCoarse_ <= COARSE_MAX) {
    coarse_.reset(new Sample[static_cast<std::size_t>(nCoarse_)]);
    double T = TBEG;
    for (int k = 0; k < nCoarse_; ++k) {
      EarthYearCache::sample(T, coarse_[k]);
      T = T + S0_;
    }
    fine_.reset(new Sample[EarthYearCache::FINE_STORAGE]);
  }
  nScan_ = gridCount(TBEG, TEND, S0_ / 2.0);
  if (nScan_ > SCAN_MAX) nScan_ = 0;
  if (nScan_ > 0) {
    scanT_.reset(new double[static_cast<std::size_t>(nScan_)]);
    scanR_.reset(new double[static_cast<std::size_t>(nScan_)]);
    const double step = S0_ / 2.0;
    double T = TBEG;
    for (int k = 0; k < nScan_; ++k) {
      scanT_[k] = T;
      T = T + step;
    }
  }
}

EarthYearOnDemand::~EarthYearOnDemand() = default;

const EarthYearOnDemand::Sample* EarthYearOnDemand::coarse(int& n) const {
  if (nCoarse_ > COARSE_MAX) return nullptr;
  n = nCoarse_;
  return coarse_.get();
}

const EarthYearOnDemand::Sample* EarthYearOnDemand::fine(int k, int& n) const {
  if (k < 0 || k >= nCoarse_ || nCoarse_ > COARSE_MAX) return nullptr;
  std::atomic<int>& state = state_->fine[static_cast<std::size_t>(k)];
  Sample* const grid = fine_.get() + static_cast<std::size_t>(k) * FINE_MAX;
  if (claim(state, EMPTY, BUSY)) {
    const int count = EarthYearCache::evaluateFine(coarse_[k].T, S0_, grid);
    state_->fineCount[static_cast<std::size_t>(k)] = count;
    state.store(DONE, std::memory_order_release);
  } else if (state.load(std::memory_order_acquire) != DONE) {
    return nullptr;
  }
  n = state_->fineCount[static_cast<std::size_t>(k)];
  return n < 0 ? nullptr : grid;
}

void EarthYearOnDemand::markUnevaluatedBusy() const {
  for (std::atomic<int>& state : state_->fine) claim(state, EMPTY, BUSY);
  for (std::atomic<int>& state : state_->scan) claim(state, EMPTY, BUSY);
}

double EarthYearOnDemand::scanDistance(int k) const {
  const int stretch = k / SCAN_STRETCH;
  std::atomic<int>& state = state_->scan[static_cast<std::size_t>(stretch)];
  if (claim(state, EMPTY, BUSY)) {
    const int end = std::min(nScan_, (stretch + 1) * SCAN_STRETCH);
    for (int j = stretch * SCAN_STRETCH; j < end; ++j) scanR_[j] = EarthYearCache::scanRadius(scanT_[j]);
    state.store(DONE, std::memory_order_release);
  } else if (state.load(std::memory_order_acquire) != DONE) {
    return EarthYearCache::scanRadius(scanT_[k]);
  }
  return scanR_[k];
}

}  // namespace shower
