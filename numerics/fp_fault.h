#pragma once
// Detection of floating-point faults.
//
// The core never enables floating-point traps. Instead every public routine opens an
// FpFaultScope, which clears the FPU exception flags for division by zero, invalid
// operation and overflow (on x86-64 glibc this covers both the x87 unit, where the
// 80-bit arithmetic runs, and SSE), and tests them after each stage of its work and
// before it hands out any result. A raised flag becomes a FloatingPointError, so a NaN
// or an infinity never leaves the core. Underflow, denormal operands and inexact
// results are not faults.
//
// Check points: the end of oned, onedz and mt1de (and mt1de after its layer tables);
// LUDecompose after the row scales and at its end; LUBackSubstitute and
// SolveComplexSystem at their ends; SolveTEField after the matrix, after the right-hand
// side and after the write-back; SurfaceMagneticField at its end; PeriodResponse after
// wmu and weps and before it hands out rhoa and phase; the self-tests at their ends. The
// complex functions themselves only raise the flags.

#include <cfenv>

namespace quarvel {

/// The exception flags that count as faults: FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW.
inline constexpr int WatchedFpFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

/// Clears the watched flags.
void clearFpFaults();
/// Throws FloatingPointError if a watched flag is raised: "Division by zero", then
/// "Floating point overflow", then "Invalid floating point operation" (the first cause wins).
void checkFpFaults();

/// Watches the flags for the span of one public routine: saves and clears the caller's
/// flags on entry, and gives them back on exit, so nested routines do not hide each
/// other's faults.
class FpFaultScope {
 public:
  FpFaultScope();
  ~FpFaultScope();
  FpFaultScope(const FpFaultScope&) = delete;
  FpFaultScope& operator=(const FpFaultScope&) = delete;

  /// Throws FloatingPointError if a fault occurred since the scope was opened.
  void check() const { checkFpFaults(); }

 private:
  std::fexcept_t saved_{};
};

}  // namespace quarvel
