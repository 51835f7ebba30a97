#include "numerics/fp_fault.h"

#include "numerics/errors.h"

namespace quarvel {

void clearFpFaults() {
  std::feclearexcept(WatchedFpFlags);
}

void checkFpFaults() {
  const int raised = std::fetestexcept(WatchedFpFlags);
  if (raised == 0) return;
  // A division by zero or an overflow usually turns into an invalid operation later on
  // (inf - inf, 0 * inf), so the first cause is reported.
  if (raised & FE_DIVBYZERO) throw FloatingPointError("Division by zero");
  if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
  throw FloatingPointError("Invalid floating point operation");
}

FpFaultScope::FpFaultScope() {
  std::fegetexceptflag(&saved_, WatchedFpFlags);
  std::feclearexcept(WatchedFpFlags);
}

FpFaultScope::~FpFaultScope() {
  std::fesetexceptflag(&saved_, WatchedFpFlags);
}

}  // namespace quarvel
