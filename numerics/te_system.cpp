#include "numerics/te_system.h"

#include <cmath>
#include <vector>

#include "numerics/complex.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/frequency.h"
#include "numerics/mt1de.h"

namespace quarvel {

namespace {

// b(r, c) = coupling times boundary value, formed as -(value * (-coupling, 0)).
complex boundaryTerm(complex value, complex stencilEntry) {
  return cscale(cmul(value, stencilEntry), -1.0);
}

// The stencil row of interior node (r, c), indexed by StencilEntry.
struct NodeStencil {
  complex entry[StencilRight + 1];
};

// Steps 1.-8. of the stencil for one node: its couplings, reciprocals formed first and then
// multiplied, and the centre from the mean conductance of the four cells around it.
inline NodeStencil nodeStencil(DDArray& rho, DArray& dy, DArray& dz, int r, int c,
                               long double wmu) {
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
  NodeStencil node;
  node.entry[0] = complex{0, 0};
  node.entry[StencilLeft] = complex{-left, 0};
  node.entry[StencilUp] = complex{-up, 0};
  node.entry[StencilCentre] = complex{sum, (-wmu) * sA};
  node.entry[StencilDown] = complex{-down, 0};
  node.entry[StencilRight] = complex{-right, 0};
  return node;
}

// The right-hand side from the boundary profiles; entry(r, c, which) gives the stencil
// entry `which` of node (r, c), asked for nodes next to the edges only.
template <class StencilOf>
void rightHandSide(const StencilOf& entry, CArray& onedl, CArray& onedr, int ndz, int ndy,
                   CArray& b) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  b.setLength(static_cast<std::size_t>(M) + 1);
  for (int k = 1; k <= M; ++k) b[k] = cmake(0, 0);
  auto at = [&](int r, int c) -> complex& { return b[teUnknown(r, c, ndz)]; };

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
  // 4. Corners: the top or bottom edge term as well, with the corner's own vertical
  //    coupling (which is the neighbour's only while the two columns are equally wide).
  at(1, 1) = cadd(at(1, 1), boundaryTerm(onedl[1], entry(1, 1, StencilUp)));
  at(rows, 1) = cadd(at(rows, 1), boundaryTerm(onedl[ndz], entry(rows, 1, StencilDown)));
  at(1, ndy - 1) = cadd(at(1, ndy - 1), boundaryTerm(onedl[1], entry(1, ndy - 1, StencilUp)));
  at(rows, ndy - 1) =
      cadd(at(rows, ndy - 1), boundaryTerm(onedl[ndz], entry(rows, ndy - 1, StencilDown)));
}

}  // namespace

void assembleTEStencil(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                       CCArray& stencil) {
  const int rows = ndz - 2;
  const int M = rows * (ndy - 1);
  setLength(stencil, static_cast<std::size_t>(M) + 1, StencilRight + 1);

  // 1.-8. Couplings of every interior node and its stencil row.
  for (int c = 1; c <= ndy - 1; ++c) {
    for (int r = 1; r <= rows; ++r) {
      const NodeStencil node = nodeStencil(rho, dy, dz, r, c, wmu);
      CArray& row = stencil[teUnknown(r, c, ndz)];
      for (int which = StencilLeft; which <= StencilRight; ++which) row[which] = node.entry[which];
    }
  }
}

void assembleTERightHandSide(CCArray& stencil, CArray& onedl, CArray& onedr, int ndz, int ndy,
                             CArray& b) {
  rightHandSide([&](int r, int c, int which) { return stencil[teUnknown(r, c, ndz)][which]; },
                onedl, onedr, ndz, ndy, b);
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

void assembleTESystem(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                      long double wmu, long double weps, PentaBandSystem& system) {
  FpFaultScope faults;
  const int rows = ndz - 2;

  // 1. Couplings of every node, straight into the five diagonals: no vertical coupling
  //    across the top of a column, no horizontal one past the first or last interior
  //    column. The stencil rows of the nodes next to the edges are kept for the right-hand
  //    side (the values assembleTEStencil gives, without a table of every node).
  const SystemShape shape = teSystemShape(ndz, ndy);
  resetPentaBandSystem(system, shape.order, shape.far);
  std::vector<NodeStencil> firstColumn(static_cast<std::size_t>(rows) + 1);
  std::vector<NodeStencil> lastColumn(static_cast<std::size_t>(rows) + 1);
  std::vector<NodeStencil> topRow(static_cast<std::size_t>(ndy));
  std::vector<NodeStencil> bottomRow(static_cast<std::size_t>(ndy));
  for (int c = 1; c <= ndy - 1; ++c) {
    for (int r = 1; r <= rows; ++r) {
      const int k = teUnknown(r, c, ndz);
      const NodeStencil node = nodeStencil(rho, dy, dz, r, c, wmu);
      system.centre[k] = node.entry[StencilCentre];
      if (r > 1) system.below[k] = node.entry[StencilUp];
      if (r < rows) system.above[k] = node.entry[StencilDown];
      if (c > 1) system.left[k] = node.entry[StencilLeft];
      if (c < ndy - 1) system.right[k] = node.entry[StencilRight];
      if (c == 1) firstColumn[static_cast<std::size_t>(r)] = node;
      if (c == ndy - 1) lastColumn[static_cast<std::size_t>(r)] = node;
      if (r == 1) topRow[static_cast<std::size_t>(c)] = node;
      if (r == rows) bottomRow[static_cast<std::size_t>(c)] = node;
    }
  }
  faults.check();

  // 2. Boundary profiles of the left and right edges.
  CArray onedl;
  CArray onedr;
  mt1de(rho, dz, ndz, ndy + 1, weps, wmu, lvatm, onedl, onedr);

  // 3. Right-hand side.
  const auto edgeNode = [&](int r, int c, int which) {
    const auto at = [](const std::vector<NodeStencil>& line, int i) {
      return line[static_cast<std::size_t>(i)];
    };
    if (c == 1) return at(firstColumn, r).entry[which];
    if (c == ndy - 1) return at(lastColumn, r).entry[which];
    return at(r == 1 ? topRow : bottomRow, c).entry[which];
  };
  rightHandSide(edgeNode, onedl, onedr, ndz, ndy, system.b);
  faults.check();
}

long double tePhaseDegrees(complex z) {
  // The field of the two-dimensional system is the conjugate of the e^{i omega t} field,
  // so its impedance angle lies in the second quadrant; 180 minus it is the usual phase.
  long double phase = 180.0 - (std::atan2(z.im, z.re) / ResponsePi) * 180.0;
  if (phase > 180.0) phase = phase - 360.0;
  if (phase <= -180.0) phase = phase + 360.0;
  return phase;
}

void SurfaceMagneticField(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                          CArray& H) {
  FpFaultScope faults;
  (void)ndz;
  H.setLength(static_cast<std::size_t>(ndy));
  // 1.-2. Weights of the one-sided difference over the first two ground rows.
  const long double d1 = dz[lvatm + 1];
  const long double d2 = dz[lvatm + 2];
  const long double s = d2 + d1;
  const long double c0 = (d1 * 2.0 + d2) / (s * d1);
  const long double c1 = s / (d1 * d2);
  const long double c2 = d1 / (s * d2);
  // 3. S is minus the depth derivative; H = -(i / wmu) S.
  for (int c = 1; c <= ndy - 1; ++c) {
    const complex e0 = E[lvatm][c];
    const complex e1 = E[lvatm + 1][c];
    const complex e2 = E[lvatm + 2][c];
    const complex S = cadd(csub(cscale(e0, c0), cscale(e1, c1)), cscale(e2, c2));
    H[c] = cscale(cmul(cscale(cmake(0, 1), 1 / wmu), S), -1.0);
  }
  faults.check();
}

void teSurfaceResponse(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                       DArray& rhoa, DArray& phase) {
  FpFaultScope faults;
  rhoa.setLength(static_cast<std::size_t>(ndy));
  phase.setLength(static_cast<std::size_t>(ndy));

  // 1. Magnetic field at the surface.
  CArray H;
  SurfaceMagneticField(dz, ndz, ndy, lvatm, wmu, E, H);

  // 2. Impedance, apparent resistivity and phase of every interior surface node.
  for (int c = 1; c <= ndy - 1; ++c) {
    const complex Z = cdiv(E[lvatm][c], H[c]);
    rhoa[c] = (cabs(Z) * cabs(Z)) / wmu;
    phase[c] = tePhaseDegrees(Z);
  }
  faults.check();
  // The flags catch every fault; this guards the results against values that were not
  // finite on entry.
  for (int c = 1; c <= ndy - 1; ++c)
    if (!std::isfinite(rhoa[c]) || !std::isfinite(phase[c]))
      throw FloatingPointError("Invalid floating point operation");
}

}  // namespace quarvel
