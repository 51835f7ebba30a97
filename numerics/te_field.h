#pragma once
// Two-dimensional TE field of one period by finite differences.
//
// The field along strike satisfies d2E/dy2 + d2E/dz2 + i wmu sigma E = 0 (y across the
// profile, z downwards, wmu = omega mu0, sigma = 1/rho). Box integration on a five-point
// stencil gives one equation per interior node; the field on the four edges comes from
// the one-dimensional profiles of the edge columns, which are the complex conjugate of the
// e^{i omega t} field. Node row r lies at dz[1] + ... + dz[r] below the top of the mesh
// (rows 0..ndz-1), node column c at dy[1] + ... + dy[c] from the left edge (0..ndy).
// Indices count from 1 where not stated otherwise; all arithmetic is 80-bit extended.

#include "numerics/arrays.h"

namespace quarvel {

/// Positions of the five coefficients of one unknown in the stencil table.
enum StencilEntry {
  StencilLeft = 1,
  StencilUp = 2,
  StencilCentre = 3,
  StencilDown = 4,
  StencilRight = 5
};

/// Number of the unknown at interior node (r, c): column by column, top to bottom.
inline int teUnknown(int r, int c, int ndz) {
  return (c - 1) * (ndz - 2) + r;
}

/// Builds the stencil table stencil[k][StencilLeft..StencilRight], k = 1..M: the four
/// neighbours as (-coupling, 0) and the centre as (sum of couplings, -wmu times the mean
/// conductance of the four cells around the node), M = (ndz-2)(ndy-1).
void assembleTEStencil(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                       CCArray& stencil);

/// Builds the stencil table (as assembleTEStencil) and the dense matrix A[1..M][1..M] of the
/// interior nodes, M = (ndz-2)(ndy-1).
void assembleTEMatrix(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                      CCArray& stencil, CCArray& A);

/// Writes the solution x[1..M] into the interior nodes E[r][c], r = 1..ndz-2, c = 1..ndy-1,
/// first growing E to at least ndz+1 rows of ndy+2 columns; other nodes keep their values.
void writeInteriorField(const CArray& x, int ndz, int ndy, CCArray& E);

/// Builds the right-hand side b[1..M] from the boundary profiles: the left edge takes
/// onedl, the right edge onedr, the top edge onedl[1] and the bottom edge onedl[ndz].
void assembleTERightHandSide(CCArray& stencil, CArray& onedl, CArray& onedr, int ndz, int ndy,
                             CArray& b);

/// TE field of one period at every interior node: E[r][c], r = 1..ndz-2, c = 1..ndy-1.
/// E is grown to rows 0..ndz and columns 0..ndy+1 if smaller; no other element is written.
/// Needs ndz >= 4, ndy >= 4 and lvatm <= ndz-1 (checked by checkMeshModel).
void SolveTEField(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                  long double wmu, long double weps, CCArray& E);

}  // namespace quarvel
