#pragma once
// Field profiles on the left and right edges of the mesh, from the one-dimensional
// layered-earth solution of each edge column.

#include "numerics/arrays.h"

namespace quarvel {

/// Edge profiles for one period: the ground rows lvatm+1..ndz of resistivity column 1
/// (left) and column ncol (right) become layered earths under the air half-space; the
/// field of each at node p = 1..ndz+1 (the top of row p; node lvatm+1 is the ground
/// surface) is divided by its surface value and conjugated into onedl[p] and onedr[p].
/// Resizes rho to ndz+1 rows of ncol+1, dz to ndz+1, onedl and onedr to ndz+2 elements.
void mt1de(DDArray& rho, DArray& dz, int ndz, int ncol, long double weps, long double wmu,
           int lvatm, CArray& onedl, CArray& onedr);

}  // namespace quarvel
