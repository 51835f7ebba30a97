#pragma once
// Analytic TE field of a horizontally layered earth under an air half-space.
//
// Time dependence e^{i omega t}: a medium of conductivity sigma has the wave number
// k = sqrt((sigma + i weps)(-i wmu)), principal root, and the down-going wave e^{-ikz}
// decays with depth. z is the depth below the ground surface in metres, negative in the
// air. The field is normalised so that the down-going wave in the air has amplitude 1 at
// z = 0. Arrays are indexed from 1; element 0 is unused except depth[0], the top of layer
// 1, which must hold 0. All arithmetic is 80-bit extended.

#include "numerics/arrays.h"
#include "numerics/complex.h"

namespace quarvel {

/// Coefficient set of n layers (layer n the half-space) with resistivities rho[1..n] (ohm-m)
/// and layer bottoms depth[1..n-1] (m), for wmu = omega mu0 and weps = omega eps0: the
/// air wave number k10, and per layer k1, arg = i k1 h, aex = e^{-arg}, the reflection
/// coefficient rz at its top and the down-going amplitude coa. Resizes every array to n+1.
/// Throws NumericsError when n < 1.
void oned(long double wmu, long double weps, DArray& rho, DArray& depth, int n, complex& k10,
          CArray& k1, CArray& arg, CArray& aex, CArray& rz, CArray& coa);

/// Field at depth z (m) from the coefficient set of oned. Resizes depth, arg and aex to
/// n+1 and rz, k1 and coa to n+2 elements.
complex onedz(DArray& depth, int n, complex k10, long double z, CArray& arg, CArray& aex,
              CArray& rz, CArray& k1, CArray& coa);

/// Depth derivative dE/dz at depth z (m, z >= 0) of the field of the coefficient set of
/// oned, term by term the derivative of what onedz evaluates: -i k times the down-going
/// wave plus i k times the up-going one.
complex onedSlope(const DArray& depth, int n, const CArray& k1, const CArray& arg,
                  const CArray& aex, const CArray& rz, const CArray& coa, long double z);

}  // namespace quarvel
