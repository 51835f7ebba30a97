#pragma once
// Banded solution of the complex linear system of one period.
//
// With the column-by-column numbering of the unknowns the TE system has five non-zero
// diagonals: the main one, its two neighbours and the two at distance ndz-2. It is kept as
// those diagonals (a few complex values per unknown instead of a dense M x M matrix) and
// solved by Gaussian elimination with partial pivoting on the modulus inside the band:
// kl = ndz-2 rows below the diagonal, an upper triangle of kl columns that row exchanges
// can widen to 2kl. The multipliers are applied to the right-hand side as they are formed,
// so the lower triangle is never kept whole.
//
// The TE matrix is complex symmetric and diagonally dominant, so the pivot search never
// exchanges rows. The solver therefore first eliminates in Crout's order, each coefficient
// formed as one running sum in registers (fast, and operation for operation what the
// elimination gives when it exchanges nothing), and falls back to the row-by-row
// elimination with exchanges as soon as a column wants one.
//
// All arithmetic is 80-bit extended, formed as the complex functions of complex.h form it;
// solution parts below Tiny become 0 as in the dense solver. Indices count from 1.

#include <functional>

#include "numerics/arrays.h"
#include "numerics/errors.h"

namespace quarvel {

/// A complex system A x = b of order M whose only non-zero coefficients lie on the five
/// diagonals at offsets 0, +-1 and +-far.
struct PentaBandSystem {
  int M = 0;      ///< order: unknowns 1..M
  int far = 0;    ///< distance of the outer diagonals from the main one, at least 2
  CArray centre;  ///< A[k][k], k = 1..M
  CArray below;   ///< A[k][k-1], k = 2..M
  CArray above;   ///< A[k][k+1], k = 1..M-1
  CArray left;    ///< A[k][k-far], k = far+1..M
  CArray right;   ///< A[k][k+far], k = 1..M-far
  CArray b;       ///< right-hand side b[k], k = 1..M
};

/// Sets the order and the outer distance and every coefficient and b to zero.
void resetPentaBandSystem(PentaBandSystem& system, int M, int far);

/// Asked every few rows during a long solve; returning true abandons the solve.
using CancelCheck = std::function<bool()>;

/// Thrown when a CancelCheck asked a solve to stop; never shown to the user.
class SolveCancelled : public NumericsError {
 public:
  SolveCancelled() : NumericsError("The calculation was stopped") {}
};

/// Solves the system and returns x[1..M]. Throws NumericsError for a malformed system
/// (order, distance or array lengths), SingularMatrixError for an equation without any
/// non-zero coefficient or a column without a non-zero pivot, FloatingPointError for a
/// floating-point fault, and SolveCancelled when `cancel` asks it to stop.
CArray solveBandSystem(const PentaBandSystem& system, const CancelCheck& cancel = nullptr);

/// Builds the stencil table (as assembleTEMatrix does: stencil[k][StencilLeft..StencilRight])
/// and the coefficients of the TE system straight into band form (far = ndz-2); b is left
/// zero. Needs ndz >= 4 and ndy >= 4.
void assembleTEBandSystem(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                          CCArray& stencil, PentaBandSystem& system);

/// SolveTEField on the banded solver: the same system, right-hand side and write-back into
/// E[r][c], r = 1..ndz-2, c = 1..ndy-1, without a dense matrix. Needs a model accepted by
/// checkMeshModel.
void solveTEFieldBanded(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                        long double wmu, long double weps, CCArray& E,
                        const CancelCheck& cancel = nullptr);

}  // namespace quarvel
