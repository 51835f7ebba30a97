#include "numerics/solvers/linear_system.h"

#include <algorithm>
#include <cstring>

namespace quarvel {

void resetPentaBandSystem(PentaBandSystem& system, int M, int far) {
  system.M = M;
  system.far = far;
  const auto size = static_cast<std::size_t>(std::max(M, 0)) + 1;
  for (CArray* a :
       {&system.centre, &system.below, &system.above, &system.left, &system.right, &system.b}) {
    a->setLength(size);
    // All bits zero is +0 in both parts, and far quicker to write than 80-bit stores.
    std::memset(static_cast<void*>(a->data()), 0, size * sizeof(complex));
  }
}

void checkSystemShape(const PentaBandSystem& s) {
  const auto need = static_cast<std::size_t>(s.M) + 1;
  std::string problem;
  if (s.M < 1)
    problem = "its order is " + std::to_string(s.M);
  else if (s.far < 2)
    problem = "its outer diagonals are at distance " + std::to_string(s.far);
  else if (s.centre.length() < need || s.below.length() < need || s.above.length() < need ||
           s.left.length() < need || s.right.length() < need || s.b.length() < need)
    problem = "its arrays are shorter than its order " + std::to_string(s.M);
  if (!problem.empty()) throw NumericsError("The band system cannot be solved: " + problem);
}

}  // namespace quarvel
