#include "numerics/mt1de.h"

#include <algorithm>

#include "numerics/complex.h"
#include "numerics/fp_fault.h"
#include "numerics/oned.h"

namespace quarvel {

namespace {

// The layered earth of one edge column.
struct EdgeLayers {
  int column = 0;  // resistivity column of the edge
  int count = 1;   // number of layers, the half-space included
  DArray depth;    // depth[1..count-1]: layer bottoms below the ground surface, m
  DArray rho;      // rho[1..count]: layer resistivities, ohm-m
};

// Steps 5 and 6: the field of one edge at every node of the column.
void evaluateEdge(EdgeLayers& edge, DArray& dz, int ndz, int lvatm, long double weps,
                  long double wmu, complex& k10, CArray& k1, CArray& arg, CArray& aex, CArray& rz,
                  CArray& coa, CArray& profile) {
  const int n = edge.count;
  oned(wmu, weps, edge.rho, edge.depth, n, k10, k1, arg, aex, rz, coa);
  // Air nodes, from the surface upwards.
  long double z = 0;
  for (int p = lvatm; p >= 1; --p) {
    z = z - dz[p];
    profile[p] = onedz(edge.depth, n, k10, z, arg, aex, rz, k1, coa);
  }
  // The surface node.
  profile[lvatm + 1] = onedz(edge.depth, n, k10, 0, arg, aex, rz, k1, coa);
  // Ground nodes, downwards.
  z = 0;
  for (int r = lvatm + 1; r <= ndz; ++r) {
    z = z + dz[r];
    profile[r + 1] = onedz(edge.depth, n, k10, z, arg, aex, rz, k1, coa);
  }
}

}  // namespace

void mt1de(DDArray& rho, DArray& dz, int ndz, int ncol, long double weps, long double wmu,
           int lvatm, CArray& onedl, CArray& onedr) {
  FpFaultScope faults;
  setLength(rho, static_cast<std::size_t>(ndz) + 1, static_cast<std::size_t>(ncol) + 1);
  dz.setLength(static_cast<std::size_t>(ndz) + 1);
  onedl.setLength(static_cast<std::size_t>(ndz) + 2);
  onedr.setLength(static_cast<std::size_t>(ndz) + 2);

  EdgeLayers left;
  EdgeLayers right;
  left.column = 1;
  right.column = ncol;

  // 1. Count the layers: a new layer starts wherever the stored value changes.
  for (int r = lvatm + 1; r <= ndz - 1; ++r) {
    if (rho[r + 1][1] != rho[r][1]) ++left.count;
    if (rho[r + 1][ncol] != rho[r][ncol]) ++right.count;
  }

  // 2. Layer tables and one coefficient set shared by both edges.
  for (EdgeLayers* edge : {&left, &right}) {
    edge->depth.setLength(static_cast<std::size_t>(edge->count) + 1);
    edge->rho.setLength(static_cast<std::size_t>(edge->count) + 1);
  }
  const auto coefficients = static_cast<std::size_t>(std::max(left.count, right.count)) + 1;
  complex k10 = cmake(0, 0);
  CArray k1(coefficients);
  CArray arg(coefficients);
  CArray aex(coefficients);
  CArray rz(coefficients);
  CArray coa(coefficients);

  // 3. Fill the tables: layer bottoms and the resistivities on both sides of each change.
  int leftCounter = 1;
  int rightCounter = 1;
  long double s = 0;
  for (int r = lvatm + 1; r <= ndz - 1; ++r) {
    s = s + dz[r];
    if (rho[r + 1][1] != rho[r][1]) {
      left.depth[leftCounter] = s;
      left.rho[leftCounter] = rho[r][1];
      left.rho[leftCounter + 1] = rho[r + 1][1];
      ++leftCounter;
    }
    if (rho[r + 1][ncol] != rho[r][ncol]) {
      right.depth[rightCounter] = s;
      right.rho[rightCounter] = rho[r][ncol];
      right.rho[rightCounter + 1] = rho[r + 1][ncol];
      ++rightCounter;
    }
  }

  // 4. A column without a change is a homogeneous half-space.
  if (leftCounter == 1) {
    left.depth[1] = 0;
    left.rho[1] = rho[lvatm + 1][1];
  }
  if (rightCounter == 1) {
    right.depth[1] = 0;
    right.rho[1] = rho[lvatm + 1][ncol];
  }
  faults.check();

  // 5.-6. The field at every node of both edges.
  evaluateEdge(left, dz, ndz, lvatm, weps, wmu, k10, k1, arg, aex, rz, coa, onedl);
  evaluateEdge(right, dz, ndz, lvatm, weps, wmu, k10, k1, arg, aex, rz, coa, onedr);

  // 7. Normalise to 1 at the surface and conjugate (the two-dimensional system works with
  // the conjugate of the e^{i omega t} field).
  const complex cL = onedl[lvatm + 1];
  const complex cR = onedr[lvatm + 1];
  for (int p = 1; p <= ndz + 1; ++p) {
    onedl[p] = cconj(cdiv(onedl[p], cL));
    onedr[p] = cconj(cdiv(onedr[p], cR));
  }
  faults.check();
}

}  // namespace quarvel
