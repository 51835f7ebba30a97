#include "numerics/te_field.h"

#include "numerics/complex.h"
#include "numerics/fp_fault.h"
#include "numerics/lu_solver.h"
#include "numerics/mt1de.h"

namespace quarvel {

namespace {

// b(r, c) = coupling times boundary value, formed as -(value * (-coupling, 0)).
complex boundaryTerm(complex value, complex stencilEntry) {
  return cscale(cmul(value, stencilEntry), -1.0);
}

}  // namespace

void assembleTEStencil(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                       CCArray& stencil) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  setLength(stencil, static_cast<std::size_t>(M) + 1, StencilRight + 1);

  // 1.-8. Couplings of every interior node and its stencil row. Reciprocals are formed
  // first and then multiplied.
  for (int c = 1; c <= ndy - 1; ++c) {
    for (int r = 1; r <= rows; ++r) {
      const long double hy = (dy[c] + dy[c + 1]) / 2.0;
      const long double hz = (dz[r] + dz[r + 1]) / 2.0;
      const long double up = hy * (1 / dz[r]);
      const long double down = hy * (1 / dz[r + 1]);
      const long double left = hz * (1 / dy[c]);
      const long double right = hz * (1 / dy[c + 1]);
      const long double sum = (((0 + right) + up) + left) + down;
      auto cellConductance = [&](int i, int j) { return (1 / rho[i][j]) * (dz[i] * dy[j]); };
      const long double sA =
          (((cellConductance(r + 1, c + 1) + cellConductance(r + 1, c)) + cellConductance(r, c)) +
           cellConductance(r, c + 1)) /
          4.0;
      CArray& row = stencil[teUnknown(r, c, ndz)];
      row[StencilLeft] = cmake(-left, 0);
      row[StencilUp] = cmake(-up, 0);
      row[StencilCentre] = cmake(sum, (-wmu) * sA);
      row[StencilDown] = cmake(-down, 0);
      row[StencilRight] = cmake(-right, 0);
    }
  }
}

void assembleTEMatrix(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                      CCArray& stencil, CCArray& A) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  const auto size = static_cast<std::size_t>(M) + 1;
  setLength(A, size, size);
  assembleTEStencil(rho, dy, dz, ndz, ndy, wmu, stencil);

  // The matrix: the diagonal, the vertical neighbours (not across the top of a column)
  // and the horizontal neighbours at distance ndz-2.
  for (int k = 1; k <= M; ++k) A[k][k] = stencil[k][StencilCentre];
  for (int k = 2; k <= M; ++k) {
    if ((k - 1) % rows == 0) continue;  // k is the top unknown of its column
    A[k][k - 1] = stencil[k][StencilUp];
    A[k - 1][k] = stencil[k - 1][StencilDown];
  }
  for (int k = ndz - 1; k <= M; ++k) {
    A[k][k - rows] = stencil[k][StencilLeft];
    A[k - rows][k] = stencil[k - rows][StencilRight];
  }
}

void assembleTERightHandSide(CCArray& stencil, CArray& onedl, CArray& onedr, int ndz, int ndy,
                             CArray& b) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  b.setLength(static_cast<std::size_t>(M) + 1);
  for (int k = 1; k <= M; ++k) b[k] = cmake(0, 0);
  auto at = [&](int r, int c) -> complex& { return b[teUnknown(r, c, ndz)]; };
  auto entry = [&](int r, int c, int which) { return stencil[teUnknown(r, c, ndz)][which]; };

  // 1. First interior column, from the left edge.
  for (int r = 1; r <= rows; ++r) at(r, 1) = boundaryTerm(onedl[r + 1], entry(r, 1, StencilLeft));
  // 2. Last interior column, from the right edge.
  for (int r = 1; r <= rows; ++r)
    at(r, ndy - 1) = boundaryTerm(onedr[r + 1], entry(r, ndy - 1, StencilRight));
  // 3. Middle columns, from the bottom and the top edge.
  for (int c = 2; c <= ndy - 2; ++c) {
    at(rows, c) = boundaryTerm(onedl[ndz], entry(rows, c, StencilDown));
    at(1, c) = boundaryTerm(onedl[1], entry(1, c, StencilUp));
  }
  // 4. Corners: add the top or bottom term of the neighbour in the same row.
  at(1, 1) = cadd(at(1, 1), at(1, 2));
  at(rows, 1) = cadd(at(rows, 1), at(rows, 2));
  at(1, ndy - 1) = cadd(at(1, ndy - 1), at(1, ndy - 2));
  at(rows, ndy - 1) = cadd(at(rows, ndy - 1), at(rows, ndy - 2));
}

void writeInteriorField(const CArray& x, int ndz, int ndy, CCArray& E) {
  const int rows = ndz - 2;
  if (E.length() < static_cast<std::size_t>(ndz) + 1)
    E.setLength(static_cast<std::size_t>(ndz) + 1);
  for (std::size_t r = 0; r < E.length(); ++r)
    if (E[r].length() < static_cast<std::size_t>(ndy) + 2)
      E[r].setLength(static_cast<std::size_t>(ndy) + 2);
  for (int c = 1; c <= ndy - 1; ++c)
    for (int r = 1; r <= rows; ++r) E[r][c] = x[teUnknown(r, c, ndz)];
}

void SolveTEField(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                  long double wmu, long double weps, CCArray& E) {
  FpFaultScope faults;
  const int rows = ndz - 2;

  // 1. Couplings, stencil table and matrix.
  CCArray stencil;
  CCArray A;
  assembleTEMatrix(rho, dy, dz, ndz, ndy, wmu, stencil, A);
  faults.check();

  // 2. Boundary profiles of the left and right edges.
  CArray onedl;
  CArray onedr;
  mt1de(rho, dz, ndz, ndy + 1, weps, wmu, lvatm, onedl, onedr);

  // 3. Right-hand side.
  CArray b;
  assembleTERightHandSide(stencil, onedl, onedr, ndz, ndy, b);
  faults.check();

  // 4. Solution.
  const CArray x = SolveComplexSystem(A, b, rows * (ndy - 1));

  // 5. Write-back into the interior of the field grid.
  writeInteriorField(x, ndz, ndy, E);
  faults.check();
}

}  // namespace quarvel
