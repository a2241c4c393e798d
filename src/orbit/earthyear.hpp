// The Earth along the time grids of one year of investigation, reused by every
// node-passage search and first scan of the methods and by the coarse pass and
// first refinement of the approach search.
//
// EARTHORB is a pure function of time, and every search of a run walks the
// same coarse grid (TBEG, TBEG + S0, ... by repeated addition), while its fine
// pass walks a grid fixed by the coarse best point alone. Keeping those
// evaluations gives every search exactly the values it would compute itself,
// bit for bit, at a fraction of the cost.
//
// Two paths lead the searches to these grids, and the types keep them apart:
//  - EarthYearCache, the run's own working storage (one per Workspace, so one
//    per thread): the coarse grid is evaluated when a year begins, each fine
//    grid and the first scan the first time a search asks for them. Only the
//    thread that owns it ever touches it.
//  - EarthYear, a complete year shared read-only by the runs of many orbits on
//    many threads (a YearContext): every grid is evaluated in its constructor,
//    and it offers nothing but const accessors over const storage, so no
//    search can write to it; the compiler refuses any attempt.
// The searches receive an EarthGrids, which refers to one of the two (or to
// neither: each search then evaluates the Earth itself). The results are the
// same to the last bit on every path.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace shower {

// One evaluation: the time T [Julian centuries from J2000.0], the Earth's
// heliocentric longitude then (true anomaly plus longitude of perihelion,
// less 2pi once when 2pi or more) [radians], which the node-passage searches
// compare, and the Earth's heliocentric ecliptic position X, Y, Z [AU], which
// the approach search measures its distances from.
struct EarthSample {
  double T, lambda;
  double X, Y, Z;
};

// The grids of one year, evaluated as the searches first ask for them: the
// working storage of one run, never shared between threads.
class EarthYearCache {
 public:
  using Sample = EarthSample;

  static constexpr int COARSE_MAX = 400;  // the coarse grid has 366 values
  static constexpr int FINE_MAX = 256;    // a fine grid has about 201
  static constexpr int SCAN_MAX = 800;    // the first scan has at most 731

  // The storage for every fine grid of a year (FINE_STORAGE samples, 4 MB) is
  // set aside when the first fine grid is asked for (a workspace whose runs
  // read a shared year never needs it), and its pages are touched only as
  // grids are evaluated.
  static constexpr std::size_t FINE_STORAGE = static_cast<std::size_t>(COARSE_MAX) * FINE_MAX;
  EarthYearCache() : fine_(nullptr) {}
  // The same in storage of FINE_STORAGE samples that the caller owns and
  // keeps while the cache (or the year it becomes) lives: a scan reuses the
  // storage of the years it is done with rather than have the allocator
  // keep a freed year's 4 MB on every thread.
  explicit EarthYearCache(Sample* storage) : fine_(storage) {}

  // Starts a new year TBEG..TEND [Julian centuries from J2000.0]: the coarse
  // grid is evaluated at once, the rest on demand.
  void reset(double TBEG, double TEND);
  // Sets aside the storage of the fine grids now (as fine() does on its first
  // call), so that several threads may evaluate different fine grids at once.
  void reserveFine();
  bool covers(double TBEG, double TEND) const {
    return valid_ && TBEG == TBEG_ && TEND == TEND_;
  }

  // The coarse grid: start TBEG, step S0 = (TEND - TBEG)/365.25. Null when the
  // grid does not fit.
  const Sample* coarse(int& n) const;

  // The fine grid around coarse point k: start T_k - S0, end T_k + S0, step
  // 0.01*S0, evaluated on the first call. Null when it does not fit.
  const Sample* fine(int k, int& n);

  // The Earth's heliocentric distance [AU] at point k of the first scan
  // (start TBEG, step S0/2), evaluated up to k on the first call;
  // k < scanCount().
  double scanDistance(int k);
  int scanCount() const { return nScan_; }

  // What is evaluated already, only read: the fine grid around coarse point
  // k (null while it is not), and how many points of the first scan are
  // (their distances are scanDistance's).
  const Sample* evaluatedFine(int k, int& n) const;
  int evaluatedScanCount() const { return scanDone_; }
  double evaluatedScanDistance(int k) const { return scanR_[k]; }

  // One evaluation at time T, as a search without the grids makes it.
  static void sample(double T, Sample& s);
  // The fine grid around the coarse point at time Tk: start Tk - S0, end
  // Tk + S0, step 0.01*S0, by repeated addition, into grid (FINE_MAX
  // samples). Returns its count, or -1 when it does not fit.
  static int evaluateFine(double Tk, double S0, Sample* grid);
  // The Earth's heliocentric distance [AU] at time T, as the first scan
  // measures it.
  static double scanRadius(double T);

 private:
  bool valid_ = false;
  double TBEG_ = 0.0, TEND_ = 0.0, S0_ = 0.0;
  int nCoarse_ = 0;
  std::array<Sample, COARSE_MAX> coarse_{};

  // Fine grid around coarse point k: fine_[k * FINE_MAX ...], fineCount_[k]
  // values, or -1 while it has not been evaluated.
  std::unique_ptr<Sample[]> owned_;  // the storage, unless the caller owns it
  Sample* fine_;
  std::array<int, COARSE_MAX> fineCount_{};

  int nScan_ = 0;     // values of the first-scan grid
  int scanDone_ = 0;  // how many of them are evaluated
  double scanT_ = 0.0;
  std::array<double, SCAN_MAX> scanR_{};
};

// A complete year: every grid of the year evaluated once, in the constructor,
// and only read from then on, by any number of threads at once. Its storage
// is a const member and every accessor is const: nothing can fill or change
// it after construction.
class EarthYearBuild;

class EarthYear {
 public:
  using Sample = EarthSample;
  static constexpr int COARSE_MAX = EarthYearCache::COARSE_MAX;
  static constexpr int FINE_MAX = EarthYearCache::FINE_MAX;
  static constexpr int SCAN_MAX = EarthYearCache::SCAN_MAX;

  // Evaluates the coarse grid, the fine grid of every coarse point and the
  // whole first scan of the year TBEG..TEND [Julian centuries from J2000.0].
  EarthYear(double TBEG, double TEND);

  bool covers(double TBEG, double TEND) const { return grids_.covers(TBEG, TEND); }
  // As EarthYearCache's, only read. A grid that did not fit its table is
  // null here too.
  const Sample* coarse(int& n) const { return grids_.coarse(n); }
  const Sample* fine(int k, int& n) const { return grids_.evaluatedFine(k, n); }
  int scanCount() const { return grids_.evaluatedScanCount(); }
  double scanDistance(int k) const { return grids_.evaluatedScanDistance(k); }

 private:
  friend class EarthYearBuild;
  explicit EarthYear(EarthYearCache&& evaluated) : grids_(std::move(evaluated)) {}
  const EarthYearCache grids_;
};

// A complete year evaluated in parts, which different threads may evaluate at
// the same time: each part is a run of fine grids (or the first scan), and no
// two parts write the same memory. Every grid is evaluated by the same rules
// as EarthYear's own constructor, so that the year is the same to the last
// bit whoever evaluates which part. A part is evaluated once; done() hands
// out the year once every part is (the caller orders the parts' writes
// before it, as a mutex does).
class EarthYearBuild {
 public:
  // Evaluates the coarse grid (366 EARTHORB calls); the parts hold the rest,
  // about 74,000.
  EarthYearBuild(double TBEG, double TEND);
  // The same in storage of EarthYearCache::FINE_STORAGE samples that the
  // caller owns and keeps while the year lives.
  EarthYearBuild(double TBEG, double TEND, EarthSample* storage);
  int parts() const { return parts_; }
  void evaluate(int part);
  std::unique_ptr<const EarthYear> done() && {
    return std::unique_ptr<const EarthYear>(new EarthYear(std::move(grids_)));
  }

 private:
  void start(double TBEG, double TEND);
  EarthYearCache grids_;
  int nCoarse_ = 0;  // coarse points whose fine grids are evaluated; 0 when none fits
  int parts_ = 0;
};

// A year shared by the runs of many orbits on many threads whose grids are
// evaluated as the runs first ask for them: for the clones of one orbit,
// which all pass the same few coarse points, a few fine grids of the 366 are
// ever needed. The coarse grid is evaluated by the constructor; a fine grid
// (or a stretch of the first scan) by the first thread that asks for it,
// while a thread that asks during that evaluation is told it is not there
// and evaluates the Earth itself, as a search without the grids does: the
// same values to the last bit, and no thread ever waits for another. Each
// grid is written once, before it is published with release order; readers
// see it complete or not at all.
class EarthYearOnDemand {
 public:
  using Sample = EarthSample;
  static constexpr int COARSE_MAX = EarthYearCache::COARSE_MAX;
  static constexpr int FINE_MAX = EarthYearCache::FINE_MAX;
  static constexpr int SCAN_MAX = EarthYearCache::SCAN_MAX;

  EarthYearOnDemand(double TBEG, double TEND);
  ~EarthYearOnDemand();
  EarthYearOnDemand(const EarthYearOnDemand&) = delete;
  EarthYearOnDemand& operator=(const EarthYearOnDemand&) = delete;

  bool covers(double TBEG, double TEND) const { return TBEG == TBEG_ && TEND == TEND_; }
  const Sample* coarse(int& n) const;
  // The fine grid around coarse point k, evaluated on the first call; null
  // when it does not fit, and while another thread is evaluating it.
  const Sample* fine(int k, int& n) const;
  int scanCount() const { return nScan_; }
  // The first scan's distance at point k < scanCount() (from the stretch
  // kept, or evaluated here).
  double scanDistance(int k) const;
  // Marks every grid not yet evaluated as being evaluated elsewhere, so that
  // none is handed out from then on and every run evaluates the Earth itself
  // (for the tests of that path, which threads otherwise take by chance).
  void markUnevaluatedBusy() const;

 private:
  // A grid's state: not evaluated, being evaluated by one thread, published.
  enum : int { EMPTY = 0, BUSY = 1, DONE = 2 };
  static constexpr int SCAN_STRETCH = 32;  // first-scan points evaluated together
  struct State;
  double TBEG_, TEND_, S0_;
  int nCoarse_ = 0;
  int nScan_ = 0;
  std::unique_ptr<Sample[]> coarse_;
  std::unique_ptr<Sample[]> fine_;     // FINE_MAX samples a coarse point
  std::unique_ptr<double[]> scanT_;    // the first scan's times, by repeated addition
  std::unique_ptr<double[]> scanR_;    // its distances, a stretch at a time
  std::unique_ptr<State> state_;       // the grids' states and counts
};

// The grids a search reads the Earth from: a complete year shared read-only,
// a year shared and evaluated on demand, the run's own cache, or none. Copied freely; refers to what it was made
// from, which must outlive it.
class EarthGrids {
 public:
  using Sample = EarthSample;

  // None: each search evaluates the Earth itself.
  EarthGrids() = default;
  explicit EarthGrids(const EarthYear& shared) : shared_(&shared) {}
  explicit EarthGrids(const EarthYearOnDemand& demand) : demand_(&demand) {}
  explicit EarthGrids(EarthYearCache& own) : own_(&own) {}
  EarthGrids(const EarthYear&&) = delete;
  EarthGrids(const EarthYearOnDemand&&) = delete;

  bool covers(double TBEG, double TEND) const {
    return shared_ != nullptr   ? shared_->covers(TBEG, TEND)
           : demand_ != nullptr ? demand_->covers(TBEG, TEND)
                                : own_ != nullptr && own_->covers(TBEG, TEND);
  }
  // The accessors of EarthYear, EarthYearOnDemand and EarthYearCache; only
  // where covers() holds.
  const Sample* coarse(int& n) const {
    return shared_ != nullptr ? shared_->coarse(n) : demand_ != nullptr ? demand_->coarse(n) : own_->coarse(n);
  }
  const Sample* fine(int k, int& n) const {
    return shared_ != nullptr   ? shared_->fine(k, n)
           : demand_ != nullptr ? demand_->fine(k, n)
                                : own_->fine(k, n);
  }
  int scanCount() const {
    return shared_ != nullptr ? shared_->scanCount() : demand_ != nullptr ? demand_->scanCount() : own_->scanCount();
  }
  double scanDistance(int k) const {
    return shared_ != nullptr   ? shared_->scanDistance(k)
           : demand_ != nullptr ? demand_->scanDistance(k)
                                : own_->scanDistance(k);
  }

 private:
  const EarthYear* shared_ = nullptr;
  const EarthYearOnDemand* demand_ = nullptr;
  EarthYearCache* own_ = nullptr;
};

}  // namespace shower
