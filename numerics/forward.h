#pragma once
// Forward response of a whole model: every period, every interior surface node.

#include <functional>

#include "numerics/arrays.h"
#include "numerics/band_solver.h"

namespace quarvel {

/// A mesh with its resistivities, as numbers (SI units, indices from 1).
struct MeshModel {
  int ndz = 0;      ///< number of cell rows
  int ndy = 0;      ///< number of cell columns
  int lvatm = 0;    ///< number of air rows at the top; node row lvatm is the ground surface
  DArray dzM;       ///< row heights dz[1..ndz], m, top row first
  DArray dyM;       ///< column widths dy[1..ndy], m, left column first
  DDArray rhoOhmM;  ///< resistivity rho[i][j], ohm-m; rows 0..ndz, columns 0..ndy+1
};

/// How the linear system of each period is solved.
enum class SolverKind {
  Dense,   ///< dense LU of the real-embedded system (the reference)
  Banded,  ///< band LU of the complex system
};

/// Refuses, with a message naming the offending count, cell or period, a model that cannot
/// be solved: ndz < 4 or ndy < 4, lvatm outside 1..ndz-4, a row height, column width,
/// resistivity (rows 1..ndz, columns 1..ndy+1) or period (1..nfreq) that is zero, negative
/// or not finite, or a negative nfreq. Throws ModelCheckError.
void checkMeshModel(const MeshModel& model, const DArray& periodS, int nfreq);

/// Receives the results of period k (1-based): rhoa[c] in ohm-m and phase[c] in degrees
/// for node columns c = 1..ndy-1.
using PeriodCallback = std::function<void(int k, const DArray& rhoa, const DArray& phase)>;

/// PeriodResponse on the banded solver: the same steps and formulas for one period T (s),
/// with the field from solveTEFieldBanded. Expects a model accepted by checkMeshModel.
void periodResponseBanded(long double T, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                          int lvatm, CCArray& E, DArray& rhoa, DArray& phase,
                          const CancelCheck& cancel = nullptr);

/// Memory one period's solve takes, in bytes, roughly: for the band solver its upper
/// triangle and the system's diagonals, for the dense one its complex matrix and the real
/// embedding with its factor copy.
long double periodSolveBytes(int ndz, int ndy, SolverKind solver);

/// Number of worker threads whose solves fit together into three quarters of
/// `memoryBytes`: `requested` or fewer. Throws ModelCheckError, naming the mesh and both
/// sizes, when not even one solve fits.
int threadsThatFit(int ndz, int ndy, SolverKind solver, int requested, long double memoryBytes);

/// Physical memory of this computer in bytes (0 when it cannot be told).
long double physicalMemoryBytes();

/// Checks the model, then computes periods 1..nfreq and hands each one's results to
/// `onPeriod` on the calling thread, in period order: period k as soon as periods 1..k are
/// done. The periods are computed by `threads` worker threads (0: one per processor core;
/// with 1 they run on the calling thread), fewer when their solves would not fit into the
/// computer's memory; a mesh whose single solve does not fit is refused before any period. An error
/// in any period ends the whole computation with the error of the first failing period; periods
/// before it are still handed over. An error thrown by `onPeriod` stops the workers and is passed
/// on. Every worker has ended when the call returns or throws.
void computeResponses(const MeshModel& model, const DArray& periodS, int nfreq, SolverKind solver,
                      const PeriodCallback& onPeriod, int threads = 0);

}  // namespace quarvel
