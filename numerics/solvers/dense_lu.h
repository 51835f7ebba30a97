#pragma once
// Dense solution of the complex linear system of one period.
//
// The complex system A x = b of order M is rewritten as the real system of order 2M
// [[Re A, -Im A], [Im A, Re A]] [Re x; Im x] = [Re b; Im b] and solved by Crout's LU
// decomposition with implicit partial pivoting, in 80-bit extended precision throughout.
// Indices count from 1.

#include <cstdint>

#include "numerics/arrays.h"
#include "numerics/solvers/linear_solver.h"

namespace quarvel {

/// Threshold of the solver: zero pivots become Tiny, solution values below it become 0.
inline constexpr long double Tiny = 1e-20L;

/// Replaces R[1..n][1..n] by the LU decomposition of its row-permuted self (unit lower
/// triangle below the diagonal, upper triangle on and above it). Rows are compared by
/// their elements scaled by the row's largest magnitude; ties go to the later row; a zero
/// pivot becomes tiny. indx[j] is the row exchanged with row j at step j, d the parity of
/// the exchanges. A row without a non-zero element sets singular to 1 and returns at once,
/// leaving R as it was. Resizes indx to n+1.
void LUDecompose(DDArray& R, int n, long double tiny, IArray& indx, std::int32_t& d,
                 std::int32_t& singular);

/// Solves with R and indx as LUDecompose left them: y holds the right-hand side on entry
/// and the solution on return, each component of magnitude below tiny set to 0.
void LUBackSubstitute(DDArray& R, int n, long double tiny, IArray& indx, DArray& y);

/// Solves A x = b (A of order M, entries [1..M][1..M]) through its real embedding.
/// Throws SingularMatrixError when a row of the system has no non-zero coefficient.
CArray SolveComplexSystem(CCArray& A, CArray& b, int M);

/// The five-diagonal system as the dense matrix A[1..M][1..M] (zero off the diagonals).
void denseMatrixOf(const PentaBandSystem& system, CCArray& A);

/// SolveComplexSystem as a LinearSolver, named "dense": the reference, O(M^3).
class DenseLuSolver : public LinearSolver {
 public:
  std::string name() const override { return "dense"; }
  /// The complex matrix, the real embedding and the copy its factorisation works on.
  long double bytesFor(const SystemShape& shape) const override;
  CArray solve(const PentaBandSystem& system, const CancelCheck& cancel) override;
};

}  // namespace quarvel
