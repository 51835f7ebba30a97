#pragma once
// The TE system of one period: the physics of the field along strike.
//
// The field along strike satisfies d2E/dy2 + d2E/dz2 + i wmu sigma E = 0 (y across the
// profile, z downwards, wmu = omega mu0, sigma = 1/rho). Box integration on a five-point
// stencil gives one equation per interior node; the field on the four edges comes from
// the one-dimensional profiles of the edge columns, which are the complex conjugate of the
// e^{i omega t} field. Node row r lies at dz[1] + ... + dz[r] below the top of the mesh
// (rows 0..ndz-1), node column c at dy[1] + ... + dy[c] from the left edge (0..ndy).
// Unknowns are the interior nodes, numbered column by column, top to bottom, so the system
// has five diagonals: 0, +-1 and +-(ndz-2). Indices count from 1 where not stated
// otherwise; all arithmetic is 80-bit extended.
//
// This unit builds systems and reads solutions; solving them is the solvers' business.

#include "numerics/arrays.h"
#include "numerics/complex.h"
#include "numerics/solvers/linear_system.h"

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

/// Order and outer distance of the TE system of an ndz x ndy mesh.
inline SystemShape teSystemShape(int ndz, int ndy) {
  return {(ndz - 2) * (ndy - 1), ndz - 2};
}

/// Builds the stencil table stencil[k][StencilLeft..StencilRight], k = 1..M: the four
/// neighbours as (-coupling, 0) and the centre as (sum of couplings, -wmu times the mean
/// conductance of the four cells around the node), M = (ndz-2)(ndy-1).
void assembleTEStencil(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, long double wmu,
                       CCArray& stencil);

/// Builds the right-hand side b[1..M] from the boundary profiles: the left edge takes
/// onedl, the right edge onedr, the top edge onedl[1] and the bottom edge onedl[ndz]. A
/// corner unknown adds its top or bottom term with its own vertical coupling.
void assembleTERightHandSide(CCArray& stencil, CArray& onedl, CArray& onedr, int ndz, int ndy,
                             CArray& b);

/// The whole TE system of one period in band form: couplings, stencil, the five diagonals,
/// the edge profiles (mt1de) and the right-hand side. Needs a model accepted by
/// checkMeshModel; rho and dz may be resized by mt1de (to their model sizes).
void assembleTESystem(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm,
                      long double wmu, long double weps, PentaBandSystem& system);

/// Writes the solution x[1..M] into the interior nodes E[r][c], r = 1..ndz-2, c = 1..ndy-1,
/// first growing E to at least ndz+1 rows of ndy+2 columns; other nodes keep their values.
void writeInteriorField(const CArray& x, int ndz, int ndy, CCArray& E);

/// TE phase of an impedance computed from the conjugated field, in degrees within
/// (-180, 180]: 180 - (atan2(Z.im, Z.re) / pi) 180.0, which is 45 over a uniform
/// half-space, above 45 where the apparent resistivity falls with period.
long double tePhaseDegrees(complex z);

/// Magnetic field at the surface node row lvatm of every node column c = 1..ndy-1:
/// H[c] = (i / wmu) dE/dz with a one-sided second-order difference over node rows lvatm,
/// lvatm+1 and lvatm+2. Resizes H to ndy elements.
void SurfaceMagneticField(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                          CArray& H);

/// From the solved field E of one period: the magnetic field at the surface, then
/// rhoa[c] (ohm-m) and phase[c] (degrees) for node columns c = 1..ndy-1. Resizes rhoa and
/// phase to ndy elements; a result that is not finite throws FloatingPointError.
void teSurfaceResponse(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                       DArray& rhoa, DArray& phase);

}  // namespace quarvel
