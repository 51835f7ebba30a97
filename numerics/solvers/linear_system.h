#pragma once
// The complex linear systems the solvers take: five non-zero diagonals.
//
// Every system of the numerical core couples each unknown with at most four neighbours:
// the ones next to it in the numbering and the ones at a fixed distance `far`. Such a
// system is kept as its five diagonals, a few complex values per unknown. Indices count
// from 1; all values are 80-bit extended.

#include <functional>
#include <string>

#include "numerics/arrays.h"
#include "numerics/errors.h"

namespace quarvel {

/// Order and outer distance of a five-diagonal system: all a solver needs to know to plan
/// its work and memory.
struct SystemShape {
  int order = 0;  ///< number of unknowns
  int far = 0;    ///< distance of the outer diagonals from the main one
};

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

  SystemShape shape() const { return {M, far}; }
};

/// Sets the order and the outer distance and every coefficient and b to zero.
void resetPentaBandSystem(PentaBandSystem& system, int M, int far);

/// Throws NumericsError "The band system cannot be solved: ..." when the order, the outer
/// distance or the array lengths do not make a system.
void checkSystemShape(const PentaBandSystem& system);

/// Asked every few rows during a long solve; returning true abandons the solve.
using CancelCheck = std::function<bool()>;

/// Thrown when a CancelCheck asked a solve to stop; the message is for the log, not an
/// error box.
class SolveCancelled : public NumericsError {
 public:
  SolveCancelled() : NumericsError("The calculation was stopped") {}
};

}  // namespace quarvel
