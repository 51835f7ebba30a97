#pragma once
// One interface for the solvers of the complex five-diagonal systems.
//
// A solver knows matrices, never the physics that made them. An instance may keep what it
// learnt from one system for the next one of the same shape (a sparse factorisation keeps
// its ordering), so every thread uses an instance of its own.

#include <memory>
#include <string>
#include <vector>

#include "numerics/arrays.h"
#include "numerics/solvers/linear_system.h"

namespace quarvel {

/// Solves complex five-diagonal systems. Every implementation returns x[1..M] with each
/// real and imaginary part of magnitude below Tiny (1e-20) set to 0, and throws
/// SingularMatrixError, FloatingPointError or SolveCancelled as the band solver does.
class LinearSolver {
 public:
  virtual ~LinearSolver() = default;
  /// Short name for options and messages: "dense", "banded", ...
  virtual std::string name() const = 0;
  /// Memory one solve of a system of this shape takes, in bytes, roughly.
  virtual long double bytesFor(const SystemShape& shape) const = 0;
  /// Solves `system`; `cancel` is asked every few rows of a long solve.
  virtual CArray solve(const PentaBandSystem& system, const CancelCheck& cancel) = 0;
  /// Remarks the user should see about the solves since the last call (a fallback to
  /// another method, for instance), each a sentence; the list is emptied. None by default.
  virtual std::vector<std::string> takeNotes() { return {}; }
};

/// The solvers there are.
enum class SolverKind {
  Dense,   ///< dense LU of the real-embedded system (the reference)
  Banded,  ///< band LU of the complex system in 80-bit
  Sparse,  ///< sparse LU in double precision, refined to 80-bit accuracy (the fastest)
};

/// A new solver of the given kind.
std::unique_ptr<LinearSolver> makeSolver(SolverKind kind);

}  // namespace quarvel
