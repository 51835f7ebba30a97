#include "numerics/solvers/band_lu.h"
#include "numerics/solvers/dense_lu.h"
#include "numerics/solvers/linear_solver.h"
#include "numerics/solvers/sparse_solver.h"

namespace quarvel {

std::unique_ptr<LinearSolver> makeSolver(SolverKind kind) {
  switch (kind) {
    case SolverKind::Dense:
      return std::make_unique<DenseLuSolver>();
    case SolverKind::Sparse:
      return std::make_unique<SparseSolver>();
    case SolverKind::Banded:
      break;
  }
  return std::make_unique<BandLuSolver>();
}

}  // namespace quarvel
