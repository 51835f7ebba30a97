#include "numerics/forward.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "numerics/complex.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/general_format.h"
#include "numerics/response.h"

namespace quarvel {

namespace {

// Refuses a size or value that is not a positive finite number, naming it.
void requirePositive(long double value, const std::string& what, const char* unit,
                     const char* plural) {
  if (std::isfinite(value) && value > 0) return;
  const std::string shown = formatGeneral(value) + " " + unit;
  if (!std::isfinite(value))
    throw ModelCheckError(what + " is " + shown + ": every " + plural +
                          " must be a finite positive number");
  throw ModelCheckError(what + " is " + shown + ": every " + plural + " must be positive");
}

std::string str(int value) {
  return std::to_string(value);
}

}  // namespace

void checkMeshModel(const MeshModel& model, const DArray& periodS, int nfreq) {
  // Counts first: they decide which cells exist.
  if (nfreq < 0)
    throw ModelCheckError("The number of periods (nfreq) is " + str(nfreq) +
                          ": it must not be negative");
  if (model.ndz < 4)
    throw ModelCheckError("The number of cell rows (ndz) is " + str(model.ndz) +
                          ": at least 4 are needed");
  if (model.ndy < 4)
    throw ModelCheckError("The number of cell columns (ndy) is " + str(model.ndy) +
                          ": at least 4 are needed");
  if (model.lvatm < 1 || model.lvatm > model.ndz - 4)
    throw ModelCheckError("The number of air rows (lvatm) is " + str(model.lvatm) +
                          ": it must lie between 1 and " + str(model.ndz - 4) + " (ndz - 4) for " +
                          str(model.ndz) + " cell rows");

  // Array sizes: a short array is a fault of the caller, refused rather than overrun.
  const auto ndz = static_cast<std::size_t>(model.ndz);
  const auto ndy = static_cast<std::size_t>(model.ndy);
  bool shortArray = model.dzM.length() < ndz + 1 || model.dyM.length() < ndy + 1 ||
                    model.rhoOhmM.length() < ndz + 1 ||
                    periodS.length() < static_cast<std::size_t>(nfreq) + 1;
  for (std::size_t i = 1; i <= ndz && !shortArray; ++i)
    shortArray = model.rhoOhmM[i].length() < ndy + 2;
  if (shortArray)
    throw ModelCheckError("The model's arrays are smaller than its counts (ndz " + str(model.ndz) +
                          ", ndy " + str(model.ndy) + ", nfreq " + str(nfreq) + ")");

  for (int i = 1; i <= model.ndz; ++i)
    requirePositive(model.dzM[i], "Height of row " + str(i), "m", "row height");
  for (int j = 1; j <= model.ndy; ++j)
    requirePositive(model.dyM[j], "Width of column " + str(j), "m", "column width");
  for (int i = 1; i <= model.ndz; ++i)
    for (int j = 1; j <= model.ndy + 1; ++j)
      requirePositive(model.rhoOhmM[i][j], "Resistivity of row " + str(i) + ", column " + str(j),
                      "ohm-m", "resistivity");
  for (int k = 1; k <= nfreq; ++k) requirePositive(periodS[k], "Period " + str(k), "s", "period");
}

void periodResponseBanded(long double T, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                          int lvatm, CCArray& E, DArray& rhoa, DArray& phase,
                          const CancelCheck& cancel) {
  FpFaultScope faults;

  // 1.-2. Angular-frequency products.
  const long double wmu = periodWmu(T);
  const long double weps = periodWeps(T);
  faults.check();

  // 3. Field over the mesh on the band solver; 4.-5. the response at the surface.
  solveTEFieldBanded(rho, dy, dz, ndz, ndy, lvatm, wmu, weps, E, cancel);
  surfaceResponse(dz, ndz, ndy, lvatm, wmu, E, rhoa, phase);
}

namespace {

// The arrays one period works on. The routines set the lengths of the arrays they are
// given, so every thread has its own copy of the model.
struct PeriodWorkspace {
  explicit PeriodWorkspace(const MeshModel& model)
      : rho(model.rhoOhmM), dy(model.dyM), dz(model.dzM) {
    setLength(E, static_cast<std::size_t>(model.ndz) + 1, static_cast<std::size_t>(model.ndy) + 2);
  }
  DDArray rho;
  DArray dy;
  DArray dz;
  CCArray E;
  DArray rhoa;
  DArray phase;
};

void computePeriod(const MeshModel& model, SolverKind solver, long double periodS,
                   PeriodWorkspace& w, const CancelCheck& cancel) {
  if (solver == SolverKind::Banded)
    periodResponseBanded(periodS, w.rho, w.dy, w.dz, model.ndz, model.ndy, model.lvatm, w.E, w.rhoa,
                         w.phase, cancel);
  else
    PeriodResponse(periodS, w.rho, w.dy, w.dz, model.ndz, model.ndy, model.lvatm, w.E, w.rhoa,
                   w.phase);
}

// What a worker leaves for the calling thread: the results of a period or its error.
struct PeriodOutcome {
  bool done = false;
  DArray rhoa;
  DArray phase;
  std::exception_ptr error;
};

// Worker threads that take the periods in order, one at a time, and leave each outcome in
// its slot. Periods above `lastWanted_` are not needed any more: an error in period k lowers
// it to k, so later periods are not started and the banded solves under way are abandoned.
// The destructor stops every worker and joins it.
class PeriodPool {
 public:
  PeriodPool(const MeshModel& model, const DArray& periodS, int nfreq, SolverKind solver)
      : model_(model),
        periodS_(periodS),
        solver_(solver),
        outcomes_(static_cast<std::size_t>(nfreq) + 1),
        lastWanted_(nfreq) {}
  PeriodPool(const PeriodPool&) = delete;
  PeriodPool& operator=(const PeriodPool&) = delete;
  ~PeriodPool() {
    lowerLastWanted(0);
    for (std::thread& worker : workers_) worker.join();
  }

  /// Starts `count` workers.
  void start(int count) {
    workers_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
  }

  /// Waits for period k and takes its outcome.
  PeriodOutcome take(int k) {
    std::unique_lock lock(mutex_);
    PeriodOutcome& slot = outcomes_[static_cast<std::size_t>(k)];
    done_.wait(lock, [&] { return slot.done; });
    return std::move(slot);
  }

 private:
  void lowerLastWanted(int k) {
    int current = lastWanted_.load();
    while (k < current && !lastWanted_.compare_exchange_weak(current, k)) {
    }
  }

  void work() {
    std::optional<PeriodWorkspace> workspace;
    for (;;) {
      int k = 0;
      {
        std::lock_guard lock(mutex_);
        if (next_ > lastWanted_.load()) return;
        k = next_++;
      }
      PeriodOutcome outcome;
      try {
        if (!workspace) workspace.emplace(model_);
        computePeriod(model_, solver_, periodS_[static_cast<std::size_t>(k)], *workspace,
                      [this, k] { return k > lastWanted_.load(std::memory_order_relaxed); });
        outcome.rhoa = workspace->rhoa;
        outcome.phase = workspace->phase;
      } catch (const SolveCancelled&) {
        return;  // nobody waits for this period any more
      } catch (...) {
        outcome.error = std::current_exception();
        lowerLastWanted(k);
      }
      outcome.done = true;
      {
        std::lock_guard lock(mutex_);
        outcomes_[static_cast<std::size_t>(k)] = std::move(outcome);
      }
      done_.notify_all();
    }
  }

  const MeshModel& model_;
  const DArray& periodS_;
  const SolverKind solver_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<PeriodOutcome> outcomes_;  // guarded by mutex_
  int next_ = 1;                         // guarded by mutex_
  std::atomic<int> lastWanted_;
  std::vector<std::thread> workers_;
};

}  // namespace

long double periodSolveBytes(int ndz, int ndy, SolverKind solver) {
  const long double M = static_cast<long double>(ndz - 2) * (ndy - 1);
  const long double complexBytes = sizeof(complex);
  if (solver == SolverKind::Dense) {
    // The complex matrix, the real embedding and the copy its factorisation works on.
    const long double embedded = (2 * M + 1) * (2 * M + 1) * sizeof(long double);
    return (M + 1) * (M + 1) * complexBytes + 2 * embedded;
  }
  // The upper triangle of the band (ndz-1 coefficients a row while no rows are exchanged)
  // and about a dozen vectors of M complex values: diagonals, stencil, solution.
  return (M + 1) * ((ndz - 1) + 16) * complexBytes;
}

int threadsThatFit(int ndz, int ndy, SolverKind solver, int requested, long double memoryBytes) {
  if (!(memoryBytes > 0)) return requested;  // unknown: trust the request
  const long double perSolve = periodSolveBytes(ndz, ndy, solver);
  const long double budget = memoryBytes * 0.75L;
  const long double fitting = std::floor(budget / perSolve);
  if (fitting < 1) {
    const long double gib = 1024.0L * 1024.0L * 1024.0L;
    throw ModelCheckError("A mesh of " + std::to_string(ndz) + " x " + std::to_string(ndy) +
                          " cells needs about " +
                          formatGeneral(std::ceil(perSolve / gib * 10) / 10) +
                          " GB of memory for one period, more than this computer can give (" +
                          formatGeneral(std::floor(memoryBytes / gib * 10) / 10) + " GB in all)");
  }
  return fitting < requested ? static_cast<int>(fitting) : requested;
}

long double physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<long double>(pages) * pageSize;
}

void computeResponses(const MeshModel& model, const DArray& periodS, int nfreq, SolverKind solver,
                      const PeriodCallback& onPeriod, int threads) {
  checkMeshModel(model, periodS, nfreq);
  if (nfreq == 0) return;
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, nfreq);
  threads = threadsThatFit(model.ndz, model.ndy, solver, threads, physicalMemoryBytes());

  if (threads == 1) {
    PeriodWorkspace workspace(model);
    for (int k = 1; k <= nfreq; ++k) {
      computePeriod(model, solver, periodS[static_cast<std::size_t>(k)], workspace, nullptr);
      if (onPeriod) onPeriod(k, workspace.rhoa, workspace.phase);
    }
    return;
  }

  PeriodPool pool(model, periodS, nfreq, solver);
  pool.start(threads);
  for (int k = 1; k <= nfreq; ++k) {
    PeriodOutcome outcome = pool.take(k);
    if (outcome.error) std::rethrow_exception(outcome.error);
    if (onPeriod) onPeriod(k, outcome.rhoa, outcome.phase);
  }
}

}  // namespace quarvel
