#include "numerics/solvers/sparse_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "numerics/fp_fault.h"
#include "numerics/general_format.h"
#include "numerics/solvers/band_lu.h"
#include "numerics/solvers/dense_lu.h"
#include "numerics/solvers/sparse_lu_factors.h"

namespace quarvel {

namespace {

// The 80-bit unit roundoff, 2^-64: the resolution of a solution part relative to its size.
constexpr long double Unit80 = 0x1p-64L;

// |re| + |im|: the size of a complex value in the backward error and the corrections.
inline long double size(const complex& v) {
  return std::fabs(v.re) + std::fabs(v.im);
}

// One residual b - A x: its backward error and the sizes the correction needs.
struct Residual {
  long double backwardError = 0;  // largest |r_k| / (|A| |x| + |b|)_k
  long double largestPart = 0;    // largest |re| or |im| of an element of r
};

// acc - a v, each part formed as a real sum of products; `scale` gathers |a| |v|.
inline void subtractProduct(long double& re, long double& im, long double& scale, const complex& a,
                            const complex& v) {
  re = re - (a.re * v.re - a.im * v.im);
  im = im - (a.re * v.im + a.im * v.re);
  scale = scale + size(a) * size(v);
}

// r = b - A x in 80-bit, with the componentwise backward error of x: the largest ratio of
// |r_k| to |A| |x| + |b| in row k (rows where that is 0 have r_k = 0 and count as 0). A
// residual that is not a finite number gives a backward error that is not one either.
Residual formResidual(const PentaBandSystem& s, const CArray& x, CArray& r) {
  const int M = s.M;
  const int far = s.far;
  const complex* xs = x.data();
  Residual result;
  // The largest ratio so far as its residual and scale: a new row wins when
  // residual / scale > worstResidual / worstScale, compared without dividing.
  long double worstResidual = 0;
  long double worstScale = 1;
  // Stays 0 while every residual and scale is finite, and becomes NaN otherwise.
  long double poison = 0;
  for (int k = 1; k <= M; ++k) {
    long double re = s.b[k].re;
    long double im = s.b[k].im;
    long double scale = size(s.b[k]);
    if (k > far) subtractProduct(re, im, scale, s.left[k], xs[k - far]);
    if (k > 1) subtractProduct(re, im, scale, s.below[k], xs[k - 1]);
    subtractProduct(re, im, scale, s.centre[k], xs[k]);
    if (k < M) subtractProduct(re, im, scale, s.above[k], xs[k + 1]);
    if (k + far <= M) subtractProduct(re, im, scale, s.right[k], xs[k + far]);
    r[k] = complex{re, im};
    const long double partRe = std::fabs(re);
    const long double partIm = std::fabs(im);
    const long double residual = partRe + partIm;
    poison = poison + ((residual - residual) + (scale - scale));
    if (residual * worstScale > worstResidual * scale) {
      worstResidual = residual;
      worstScale = scale;
    }
    if (partRe > result.largestPart) result.largestPart = partRe;
    if (partIm > result.largestPart) result.largestPart = partIm;
  }
  result.backwardError =
      poison == 0 ? worstResidual / worstScale : std::numeric_limits<long double>::quiet_NaN();
  return result;
}

// The residual of x = 0: r = b, with backward error 1 (0 for b = 0).
Residual residualOfZero(const PentaBandSystem& s, CArray& r) {
  Residual result;
  for (int k = 1; k <= s.M; ++k) {
    r[k] = s.b[k];
    result.largestPart = std::max({result.largestPart, std::fabs(s.b[k].re), std::fabs(s.b[k].im)});
  }
  if (!std::isfinite(result.largestPart))
    result.backwardError = std::numeric_limits<long double>::quiet_NaN();
  else
    result.backwardError = result.largestPart > 0 ? 1 : 0;
  return result;
}

}  // namespace

// The matrix as the library takes it, and the vectors of the refinement.
struct SparseSolver::Matrix {
  CompressedColumns pattern;
  std::vector<double> values;  // interleaved, scaled by 2^scale
  int scale = 0;               // the matrix in double is 2^scale A
  CArray residual;             // r[1..M]
  std::vector<double> rhs;     // the residual in double, interleaved
  std::vector<double> solution;
};

SparseSolver::SparseSolver(SparseMethod method)
    : factors_(std::make_unique<SparseLuFactors>(method)), matrix_(std::make_unique<Matrix>()) {}

SparseSolver::~SparseSolver() = default;

namespace {

// The pattern of a five-diagonal matrix of this shape with every diagonal full.
CompressedColumns fullPattern(const SystemShape& shape) {
  CompressedColumns p;
  p.order = shape.order;
  p.columnStart.reserve(static_cast<std::size_t>(shape.order) + 1);
  p.rowIndex.reserve(static_cast<std::size_t>(shape.order) * 5);
  for (int c = 1; c <= shape.order; ++c) {
    p.columnStart.push_back(static_cast<std::int64_t>(p.rowIndex.size()));
    for (int row : {c - shape.far, c - 1, c, c + 1, c + shape.far})
      if (row >= 1 && row <= shape.order) p.rowIndex.push_back(row - 1);
  }
  p.columnStart.push_back(static_cast<std::int64_t>(p.rowIndex.size()));
  return p;
}

}  // namespace

long double SparseSolver::bytesFor(const SystemShape& shape) const {
  const long double M = shape.order;
  // 1. The library's part, as the ordering predicts it for the fullest pattern of this
  //    shape; if the ordering refuses it, the band LU the system would be handed to.
  const CompressedColumns pattern = fullPattern(shape);
  const long double library = SparseLuFactors::predictedBytes(pattern);
  if (!(library > 0)) return BandLuSolver().bytesFor(shape);
  // 2. The solver's own: the pattern and the scaled values (an index and a complex double
  //    per entry), the residual and the solution in 80-bit, the right-hand side and the
  //    solution of the correction in double, and the system itself (six 80-bit vectors).
  const auto entries = static_cast<long double>(pattern.rowIndex.size());
  const long double own = entries * (8 + 16) + (M + 1) * 8 +
                          (M + 1) * (2 * sizeof(complex) + 2 * 16 + 6 * sizeof(complex));
  return library + own;
}

bool SparseSolver::loadMatrix(const PentaBandSystem& s) {
  Matrix& m = *matrix_;
  const int M = s.M;
  const int far = s.far;

  // 1. The largest coefficient part sets a power-of-two scale that brings it into [1, 2):
  //    every part then fits into double precision, the smallest ones perhaps as 0 (which
  //    the refinement finds out). A coefficient that is not a finite number is refused.
  long double largest = 0;
  long double poison = 0;  // stays 0 while every part is finite
  auto include = [&](const complex& v) {
    const long double re = std::fabs(v.re);
    const long double im = std::fabs(v.im);
    poison = poison + ((re - re) + (im - im));
    if (re > largest) largest = re;
    if (im > largest) largest = im;
  };
  for (int k = 1; k <= M; ++k) {
    include(s.centre[k]);
    if (k > far) include(s.left[k]);
    if (k > 1) include(s.below[k]);
    if (k < M) include(s.above[k]);
    if (k + far <= M) include(s.right[k]);
  }
  if (poison != 0 || !(largest > 0)) return false;
  m.scale = -std::ilogb(largest);
  const long double scaleFactor = std::ldexp(1.0L, m.scale);

  // 2. Column c holds A[c-far][c], A[c-1][c], A[c][c], A[c+1][c] and A[c+far][c]: the
  //    non-zero ones, and the diagonal always.
  m.pattern.order = M;
  m.pattern.columnStart.resize(static_cast<std::size_t>(M) + 1);
  m.pattern.rowIndex.clear();
  m.pattern.rowIndex.reserve(5 * static_cast<std::size_t>(M));
  m.values.clear();
  m.values.reserve(10 * static_cast<std::size_t>(M));
  auto store = [&](int row, const complex& v, bool always) {
    if (!always && v.re == 0 && v.im == 0) return;
    m.pattern.rowIndex.push_back(row - 1);
    m.values.push_back(static_cast<double>(v.re * scaleFactor));
    m.values.push_back(static_cast<double>(v.im * scaleFactor));
  };
  for (int c = 1; c <= M; ++c) {
    m.pattern.columnStart[static_cast<std::size_t>(c) - 1] =
        static_cast<std::int64_t>(m.pattern.rowIndex.size());
    if (c - far >= 1) store(c - far, s.right[c - far], false);
    if (c > 1) store(c - 1, s.above[c - 1], false);
    store(c, s.centre[c], true);
    if (c < M) store(c + 1, s.below[c + 1], false);
    if (c + far <= M) store(c + far, s.left[c + far], false);
  }
  m.pattern.columnStart[static_cast<std::size_t>(M)] =
      static_cast<std::int64_t>(m.pattern.rowIndex.size());
  return true;
}

std::string SparseSolver::solveRefined(const PentaBandSystem& s, const CancelCheck& cancel,
                                       CArray& x) {
  Matrix& m = *matrix_;

  // 1. The matrix in double precision.
  if (!loadMatrix(s)) return "could not hold the matrix in double precision";

  // 2. Analysis of the pattern (kept from the last system of the same pattern), then the
  //    numeric factors.
  if (cancel && cancel()) throw SolveCancelled();
  if (!factors_->analyse(m.pattern, m.values.data()))
    return "could not analyse the matrix (" + factors_->failure() + ")";
  if (cancel && cancel()) throw SolveCancelled();
  if (!factors_->factorise(m.values.data()))
    return "could not factorise the matrix (" + factors_->failure() + ")";

  // 3. The refinement; factors on the pivots of an earlier system get a second chance on
  //    pivots of their own.
  std::string trouble = refine(s, cancel, x);
  if (!trouble.empty() && factors_->keptPivots()) {
    if (!factors_->factorise(m.values.data(), true))
      return "could not factorise the matrix (" + factors_->failure() + ")";
    trouble = refine(s, cancel, x);
  }
  return trouble;
}

std::string SparseSolver::refine(const PentaBandSystem& s, const CancelCheck& cancel, CArray& x) {
  Matrix& m = *matrix_;
  const int M = s.M;

  // 1. From x = 0, whose first correction is the double solution itself.
  x.setLength(static_cast<std::size_t>(M) + 1);
  std::fill(x.data(), x.data() + M + 1, complex{0, 0});
  m.residual.setLength(static_cast<std::size_t>(M) + 1);
  m.rhs.resize(2 * static_cast<std::size_t>(M));
  m.solution.resize(2 * static_cast<std::size_t>(M));
  long double previous = std::numeric_limits<long double>::infinity();
  for (int solves = 0;; ++solves) {
    if (solves > 0 && cancel && cancel()) throw SolveCancelled();
    const int steps = std::max(solves - 1, 0);

    // 2. The residual in 80-bit and the backward error of x.
    const Residual residual =
        solves == 0 ? residualOfZero(s, m.residual) : formResidual(s, x, m.residual);
    const long double error = residual.backwardError;
    if (!std::isfinite(error)) return "lost the solution: its residual is not a finite number";
    last_.backwardError = error;
    last_.refinementSteps = steps;
    if (solves > 0 && error <= BackwardErrorGoal) break;
    if (residual.largestPart == 0) break;  // exact, as x = 0 is for b = 0
    if (steps == MaxRefinementSteps)
      return "did not converge in " + std::to_string(MaxRefinementSteps) +
             " refinement steps (backward error " + formatGeneral(error) + ")";

    // 3. The correction, solved with the double factors from the residual scaled to about
    //    1: the factors are of 2^scale A, so d = 2^(scale - shift) times their solution of
    //    2^shift r.
    const int shift = -std::ilogb(residual.largestPart);
    const long double into = std::ldexp(1.0L, shift);
    for (int k = 1; k <= M; ++k) {
      const auto at = 2 * static_cast<std::size_t>(k - 1);
      m.rhs[at] = static_cast<double>(m.residual[k].re * into);
      m.rhs[at + 1] = static_cast<double>(m.residual[k].im * into);
    }
    factors_->solve(m.rhs.data(), m.solution.data());
    const long double back = std::ldexp(1.0L, m.scale - shift);
    long double correction = 0;
    long double solution = 0;
    for (int k = 1; k <= M; ++k) {
      const auto at = 2 * static_cast<std::size_t>(k - 1);
      const complex d{m.solution[at] * back, m.solution[at + 1] * back};
      correction = std::max(correction, size(d));
      x[k].re = x[k].re + d.re;
      x[k].im = x[k].im + d.im;
      solution = std::max(solution, size(x[k]));
    }
    if (!std::isfinite(correction) || !std::isfinite(solution))
      return "lost the solution: a correction is not a finite number";
    if (solves > 0 && !(correction < previous / 2)) {
      last_.refinementSteps = steps + 1;
      return "stopped converging at refinement step " + std::to_string(steps + 1) +
             " (backward error " + formatGeneral(error) + ")";
    }
    previous = correction;
    if (solves > 0 && correction <= Unit80 * solution) {
      last_.refinementSteps = steps + 1;
      break;
    }
  }

  // 4. Parts below Tiny become 0, as the other solvers flush them.
  complex* xs = x.data();
  for (int k = 1; k <= M; ++k) {
    if (Tiny > std::fabs(xs[k].re)) xs[k].re = 0;
    if (Tiny > std::fabs(xs[k].im)) xs[k].im = 0;
  }
  return {};
}

CArray SparseSolver::solve(const PentaBandSystem& system, const CancelCheck& cancel) {
  checkSystemShape(system);
  last_ = {};
  CArray x;
  std::string trouble;
  {
    // Faults raised inside the attempt do not reach the caller's flags: the attempt is
    // judged by its values, and the band LU reports the faults of a faulty system.
    FpFaultScope attempt;
    trouble = solveRefined(system, cancel, x);
  }
  if (trouble.empty()) return x;
  CArray banded = solveBandSystem(system, cancel);
  last_.bandFallback = true;
  notes_.push_back("The sparse solver " + trouble + "; the band solver solved the system instead.");
  return banded;
}

std::vector<std::string> SparseSolver::takeNotes() {
  return std::exchange(notes_, {});
}

}  // namespace quarvel
