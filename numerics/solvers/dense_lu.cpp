#include "numerics/solvers/dense_lu.h"

#include <cmath>
#include <string>
#include <utility>

#include "numerics/errors.h"
#include "numerics/fp_fault.h"

namespace quarvel {

void LUDecompose(DDArray& R, int n, long double tiny, IArray& indx, std::int32_t& d,
                 std::int32_t& singular) {
  FpFaultScope faults;
  const auto size = static_cast<std::size_t>(n) + 1;
  indx.setLength(size);

  // 1.
  singular = 0;
  d = 1;

  // 2. Scale of every row: the reciprocal of its largest magnitude.
  DArray vv(size);
  for (int i = 1; i <= n; ++i) {
    const long double* row = R[i].data();
    long double big = 0;
    for (int j = 1; j <= n; ++j)
      if (std::fabs(row[j]) > big) big = std::fabs(row[j]);
    if (big == 0) {
      singular = 1;
      return;
    }
    vv[i] = 1 / big;
  }
  faults.check();

  // 3. Crout's method, column by column. The column is worked on in a contiguous copy so
  // that the inner sums run over consecutive memory; every sum is formed in the same order
  // and with the same operands as on the matrix itself.
  DArray column(size);
  long double* col = column.data();
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) col[i] = R[i][j];

    // 3.1 The upper triangle above the diagonal.
    for (int i = 1; i <= j - 1; ++i) {
      const long double* row = R[i].data();
      long double s = col[i];
      for (int m = 1; m <= i - 1; ++m) s = s - row[m] * col[m];
      col[i] = s;
    }

    // 3.2 The diagonal and below, and the pivot search. imax starts on the diagonal, so
    // that a NaN, which compares false, can never leave it pointing outside the matrix.
    long double big = 0;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      const long double* row = R[i].data();
      long double s = col[i];
      for (int m = 1; m <= j - 1; ++m) s = s - row[m] * col[m];
      col[i] = s;
      const long double dum = vv[i] * std::fabs(s);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    for (int i = 1; i <= n; ++i) R[i][j] = col[i];

    // 3.3 Row exchange (every element of the rows moves with them).
    if (imax != j) {
      std::swap(R[imax], R[j]);
      d = -d;
      vv[imax] = vv[j];
    }
    // 3.4-3.6
    indx[j] = imax;
    if (R[j][j] == 0) R[j][j] = tiny;
    if (j < n) {
      const long double f = 1 / R[j][j];
      for (int i = j + 1; i <= n; ++i) R[i][j] = R[i][j] * f;
    }
  }
  faults.check();
}

void LUBackSubstitute(DDArray& R, int n, long double tiny, IArray& indx, DArray& y) {
  FpFaultScope faults;
  y.setLength(static_cast<std::size_t>(n) + 1);
  long double* v = y.data();

  // 1. Forward substitution, skipping the leading zeros of the right-hand side.
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = indx[i];
    long double s = v[ip];
    v[ip] = v[i];
    if (ii != 0) {
      const long double* row = R[i].data();
      for (int m = ii; m <= i - 1; ++m) s = s - row[m] * v[m];
    } else if (s != 0) {
      ii = i;
    }
    v[i] = s;
  }

  // 2. Back substitution.
  for (int i = n; i >= 1; --i) {
    const long double* row = R[i].data();
    long double s = v[i];
    for (int m = i + 1; m <= n; ++m) s = s - row[m] * v[m];
    v[i] = s / row[i];
  }

  // 3. Flush values below tiny to zero.
  for (int i = 1; i <= n; ++i)
    if (tiny > std::fabs(v[i])) v[i] = 0;
  faults.check();
}

CArray SolveComplexSystem(CCArray& A, CArray& b, int M) {
  FpFaultScope faults;
  const int n = 2 * M;
  const auto size = static_cast<std::size_t>(n) + 1;

  // 1. Real embedding.
  DDArray R;
  setLength(R, size, size);
  DArray y(size);
  for (int r = 1; r <= M; ++r) {
    for (int c = 1; c <= M; ++c) {
      R[r][c] = A[r][c].re;
      R[r][M + c] = -A[r][c].im;
      R[M + r][c] = A[r][c].im;
      R[M + r][M + c] = A[r][c].re;
    }
    y[r] = b[r].re;
    y[M + r] = b[r].im;
  }

  // 2. Decomposition; a row without any non-zero coefficient stops the solution.
  IArray indx;
  std::int32_t d = 1;
  std::int32_t singular = 0;
  LUDecompose(R, n, Tiny, indx, d, singular);
  if (singular != 0) {
    int zeroRow = 1;
    for (int i = n; i >= 1; --i) {
      bool allZero = true;
      for (int j = 1; j <= n && allZero; ++j) allZero = R[i][j] == 0;
      if (allZero) zeroRow = i;
    }
    // Rows r and M+r of the real form hold the same coefficients: both belong to equation r.
    const int equation = zeroRow <= M ? zeroRow : zeroRow - M;
    throw SingularMatrixError("The linear system is singular: equation " +
                              std::to_string(equation) + " has no non-zero coefficient");
  }

  // 3. Substitution, then 4. the complex solution.
  LUBackSubstitute(R, n, Tiny, indx, y);
  CArray x(static_cast<std::size_t>(M) + 1);
  for (int r = 1; r <= M; ++r) x[r] = cmake(y[r], y[M + r]);
  faults.check();
  return x;
}

void denseMatrixOf(const PentaBandSystem& system, CCArray& A) {
  const int M = system.M;
  const int far = system.far;
  const auto size = static_cast<std::size_t>(M) + 1;
  setLength(A, size, size);
  for (int k = 1; k <= M; ++k) {
    A[k][k] = system.centre[k];
    if (k >= 2) A[k][k - 1] = system.below[k];
    if (k + 1 <= M) A[k][k + 1] = system.above[k];
    if (k - far >= 1) A[k][k - far] = system.left[k];
    if (k + far <= M) A[k][k + far] = system.right[k];
  }
}

long double DenseLuSolver::bytesFor(const SystemShape& shape) const {
  const long double M = shape.order;
  const long double embedded = (2 * M + 1) * (2 * M + 1) * sizeof(long double);
  return (M + 1) * (M + 1) * static_cast<long double>(sizeof(complex)) + 2 * embedded;
}

CArray DenseLuSolver::solve(const PentaBandSystem& system, const CancelCheck& cancel) {
  checkSystemShape(system);
  if (cancel && cancel()) throw SolveCancelled();
  CCArray A;
  denseMatrixOf(system, A);
  CArray b = system.b;
  return SolveComplexSystem(A, b, system.M);
}

}  // namespace quarvel
