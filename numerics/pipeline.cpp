#include "numerics/pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "numerics/complex.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/frequency.h"
#include "numerics/general_format.h"
#include "numerics/solvers/dense_lu.h"
#include "numerics/te_system.h"
#include "numerics/tm_system.h"

namespace quarvel {

PeriodWorkspace::PeriodWorkspace(const MeshModel& model)
    : ndz(model.ndz),
      ndy(model.ndy),
      lvatm(model.lvatm),
      rho(model.rhoOhmM),
      dy(model.dyM),
      dz(model.dzM) {
  setLength(E, static_cast<std::size_t>(model.ndz) + 1, static_cast<std::size_t>(model.ndy) + 2);
}

SystemShape modeSystemShape(Mode mode, const MeshModel& model) {
  switch (mode) {
    case Mode::TE:
      return teSystemShape(model.ndz, model.ndy);
    case Mode::TM:
      return tmSystemShape(model.ndz, model.ndy, model.lvatm);
  }
  throw NumericsError("Unknown mode");
}

void solveTEFieldWith(LinearSolver& solver, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                      int lvatm, long double wmu, long double weps, CCArray& E,
                      const CancelCheck& cancel, PentaBandSystem* system) {
  FpFaultScope faults;
  // 1. The system: couplings, stencil, diagonals, edge profiles, right-hand side.
  PentaBandSystem own;
  PentaBandSystem& assembled = system != nullptr ? *system : own;
  assembleTESystem(rho, dy, dz, ndz, ndy, lvatm, wmu, weps, assembled);
  // 2. Solution.
  const CArray x = solver.solve(assembled, cancel);
  // 3. Write-back into the interior of the field grid.
  writeInteriorField(x, ndz, ndy, E);
  faults.check();
}

void solveTMFieldWith(LinearSolver& solver, const DDArray& rho, const DArray& dy, const DArray& dz,
                      int ndz, int ndy, int lvatm, long double wmu, long double weps, CCArray& H,
                      const CancelCheck& cancel) {
  FpFaultScope faults;
  // 1. Boundary values and the system.
  TMBoundary boundary;
  tmBoundary(rho, dy, dz, ndz, ndy, lvatm, wmu, weps, boundary);
  PentaBandSystem system;
  assembleTMSystem(rho, dy, dz, ndz, ndy, lvatm, wmu, boundary, system);
  // 2. Solution.
  const CArray x = solver.solve(system, cancel);
  // 3. The field of the whole ground.
  writeTMField(x, boundary, ndz, ndy, lvatm, H);
  faults.check();
}

ModeResponse periodModeResponse(Mode mode, long double periodS, PeriodWorkspace& w,
                                LinearSolver& solver, bool tipper, const CancelCheck& cancel) {
  FpFaultScope faults;
  // 1. Angular-frequency products.
  const long double wmu = periodWmu(periodS);
  const long double weps = periodWeps(periodS);
  faults.check();

  ModeResponse response;
  switch (mode) {
    case Mode::TE:
      // 2. The field over the mesh; 3. the response at the surface.
      solveTEFieldWith(solver, w.rho, w.dy, w.dz, w.ndz, w.ndy, w.lvatm, wmu, weps, w.E, cancel,
                       &w.system);
      teSurfaceResponse(w.dz, w.ndz, w.ndy, w.lvatm, wmu, w.E, response.rhoa, response.phase);
      // 4. The tipper from the same field.
      if (tipper)
        teTipper(w.rho, w.dy, w.dz, w.ndz, w.ndy, w.lvatm, wmu, weps, w.E, response.tipperRe,
                 response.tipperIm);
      return response;
    case Mode::TM: {
      // 2. The field over the ground; 3. the response at the surface.
      CCArray H;
      solveTMFieldWith(solver, w.rho, w.dy, w.dz, w.ndz, w.ndy, w.lvatm, wmu, weps, H, cancel);
      tmSurfaceResponse(w.rho, w.dy, w.dz, w.ndz, w.ndy, w.lvatm, wmu, H, response.rhoa,
                        response.phase);
      return response;
    }
  }
  throw NumericsError("Unknown mode");
}

namespace {

// Memory as the messages give it: MB below a gigabyte, GB above, to a tenth, rounded up
// for a need and down for an allowance.
std::string memoryText(long double bytes, bool roundUp) {
  const long double mib = 1024.0L * 1024.0L;
  const long double gib = 1024.0L * mib;
  const bool inGb = bytes >= gib;
  const long double tenths = bytes / (inGb ? gib : mib) * 10;
  const long double shown = (roundUp ? std::ceil(tenths) : std::floor(tenths)) / 10;
  return formatGeneral(shown) + (inGb ? " GB" : " MB");
}

// The period workspace and a solver per mode, made when a worker takes its first period.
struct Worker {
  Worker(const MeshModel& model, const ComputeOptions& options) : workspace(model) {
    for (std::size_t m = 0; m < options.modes.size(); ++m)
      solvers.push_back(makeSolver(options.solver));
  }
  PeriodWorkspace workspace;
  std::vector<std::unique_ptr<LinearSolver>> solvers;  // one per entry of options.modes
};

// Where an arithmetic fault happened: " in period 3 (1E-30 s)".
std::string periodPlace(int k, long double periodS) {
  return " in period " + std::to_string(k) + " (" + formatGeneral(periodS) + " s)";
}

PeriodResult computePeriod(const MeshModel& model, const ComputeOptions& options, int k,
                           Worker& worker, const CancelCheck& cancel) {
  PeriodResult result;
  result.k = k;
  result.periodS = model.periodS[static_cast<std::size_t>(k)];
  // An arithmetic fault names the period it happened in.
  try {
    for (std::size_t m = 0; m < options.modes.size(); ++m) {
      const Mode mode = options.modes[m];
      ModeResponse response = periodModeResponse(mode, result.periodS, worker.workspace,
                                                 *worker.solvers[m], options.tipper, cancel);
      (mode == Mode::TE ? result.te : result.tm) = std::move(response);
      for (const std::string& note : worker.solvers[m]->takeNotes())
        result.notes.push_back("Period " + std::to_string(k) +
                               (mode == Mode::TE ? " (TE): " : " (TM): ") + note);
    }
  } catch (const FloatingPointError& fault) {
    throw FloatingPointError(fault.what() + periodPlace(k, result.periodS));
  } catch (const SingularMatrixError& fault) {
    throw SingularMatrixError(fault.what() + periodPlace(k, result.periodS));
  }
  return result;
}

// What a worker leaves for the calling thread: the results of a period or its error.
struct PeriodOutcome {
  bool done = false;
  PeriodResult result;
  std::exception_ptr error;
};

// Worker threads that take the periods in order, one at a time, and leave each outcome in
// its slot. Periods above `lastWanted_` are not needed any more: an error in period k lowers
// it to k, so later periods are not started and the solves under way are abandoned. The
// destructor stops every worker and joins it.
class PeriodPool {
 public:
  PeriodPool(const MeshModel& model, const ComputeOptions& options)
      : model_(model),
        options_(options),
        outcomes_(static_cast<std::size_t>(model.nfreq) + 1),
        lastWanted_(model.nfreq) {}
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
    std::optional<Worker> worker;
    for (;;) {
      int k = 0;
      {
        std::lock_guard lock(mutex_);
        if (next_ > lastWanted_.load()) return;
        k = next_++;
      }
      const auto unwanted = [this, k] { return k > lastWanted_.load(std::memory_order_relaxed); };
      PeriodOutcome outcome;
      try {
        if (options_.cancel && options_.cancel()) throw SolveCancelled();
        if (!worker) worker.emplace(model_, options_);
        outcome.result = computePeriod(model_, options_, k, *worker, [&] {
          return unwanted() || (options_.cancel && options_.cancel());
        });
      } catch (const SolveCancelled&) {
        if (unwanted()) return;  // nobody waits for this period any more
        outcome.error = std::current_exception();
        lowerLastWanted(k);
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
  const ComputeOptions& options_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<PeriodOutcome> outcomes_;  // guarded by mutex_
  int next_ = 1;                         // guarded by mutex_
  std::atomic<int> lastWanted_;
  std::vector<std::thread> workers_;
};

}  // namespace

long double workerBytes(const MeshModel& model, const ComputeOptions& options) {
  long double solve = 0;
  for (Mode mode : options.modes)
    solve = std::max(solve, makeSolver(options.solver)->bytesFor(modeSystemShape(mode, model)));
  return solve;
}

int workersThatFit(const MeshModel& model, const ComputeOptions& options, int requested) {
  if (!(options.memoryBytes > 0)) return requested;  // no limit given
  const long double perWorker = workerBytes(model, options);
  const long double fitting = std::floor(options.memoryBytes / perWorker);
  if (fitting < 1)
    throw ModelCheckError("A mesh of " + std::to_string(model.ndz) + " x " +
                          std::to_string(model.ndy) + " cells needs about " +
                          memoryText(perWorker, true) +
                          " of memory for one period, more than the " +
                          memoryText(options.memoryBytes, false) + " this calculation may use");
  return fitting < requested ? static_cast<int>(fitting) : requested;
}

namespace {

void computeOnThreads(const MeshModel& model, const ComputeOptions& options, int threads,
                      const PeriodCallback& onPeriod) {
  const int nfreq = model.nfreq;
  if (threads == 1) {
    Worker worker(model, options);
    for (int k = 1; k <= nfreq; ++k) {
      if (options.cancel && options.cancel()) throw SolveCancelled();
      const PeriodResult result = computePeriod(model, options, k, worker, options.cancel);
      if (onPeriod) onPeriod(result);
    }
    return;
  }

  PeriodPool pool(model, options);
  pool.start(threads);
  for (int k = 1; k <= nfreq; ++k) {
    if (options.cancel && options.cancel()) throw SolveCancelled();
    PeriodOutcome outcome = pool.take(k);
    if (outcome.error) std::rethrow_exception(outcome.error);
    if (onPeriod) onPeriod(outcome.result);
  }
}

}  // namespace

void computeResponses(const MeshModel& model, const ComputeOptions& options,
                      const PeriodCallback& onPeriod) {
  checkMeshModel(model);
  const int nfreq = model.nfreq;
  int threads = std::max(options.threads, 1);
  threads = workersThatFit(model, options, std::min(threads, std::max(nfreq, 1)));
  if (nfreq == 0) return;
  try {
    computeOnThreads(model, options, threads, onPeriod);
  } catch (const std::bad_alloc&) {
    throw NotEnoughMemoryError(
        "Not enough memory for a mesh of " + std::to_string(model.ndz) + " x " +
        std::to_string(model.ndy) + " cells (about " +
        memoryText(workerBytes(model, options) * threads, true) + " needed" +
        (threads > 1 ? " by " + std::to_string(threads) + " periods computed at once" : "") + ")");
  }
}

ResponseSet computeResponseSet(const MeshModel& model, const ComputeOptions& options,
                               const PeriodCallback& onPeriod) {
  ResponseSet set(model.periodS, model.nfreq, model.ndy, options.modes, options.tipper);
  computeResponses(model, options, [&](const PeriodResult& result) {
    for (Mode mode : options.modes) set.setPeriod(mode, result.k, result.of(mode));
    set.markDone(result.k);
    if (onPeriod) onPeriod(result);
  });
  return set;
}

void SolveTEField(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                  long double wmu, long double weps, CCArray& E) {
  DenseLuSolver solver;
  solveTEFieldWith(solver, rho, dy, dz, ndz, ndy, lvatm, wmu, weps, E, nullptr);
}

void PeriodResponse(long double T, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                    int lvatm, CCArray& E, DArray& rhoa, DArray& phase) {
  FpFaultScope faults;

  // 1.-2. Angular-frequency products.
  const long double wmu = periodWmu(T);
  const long double weps = periodWeps(T);
  faults.check();

  // 3. Field over the mesh; 4.-5. the response at the surface.
  SolveTEField(rho, dy, dz, ndz, ndy, lvatm, wmu, weps, E);
  teSurfaceResponse(dz, ndz, ndy, lvatm, wmu, E, rhoa, phase);
}

}  // namespace quarvel
