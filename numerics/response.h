#pragma once
// TE apparent resistivity and phase at the interior nodes of the ground surface.

#include "numerics/arrays.h"
#include "numerics/complex.h"

namespace quarvel {

/// The value of pi used for the angular frequency, mu0 and the phase: 3.14159265 exactly as
/// written (not the full-precision constant).
inline constexpr long double ResponsePi = 3.14159265L;

/// wmu = omega mu0 for a period of periodS seconds: ((pi 2.0) / T) 4e-07 pi, left to right.
long double periodWmu(long double periodS);
/// weps = omega eps0 for a period of periodS seconds: ((pi 2.0) / T) 8.854e-12.
long double periodWeps(long double periodS);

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
void surfaceResponse(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                     DArray& rhoa, DArray& phase);

/// One period T (s): solves the TE field into E (kept by the caller between periods), then
/// fills rhoa[c] (ohm-m) and phase[c] (degrees) for node columns c = 1..ndy-1 (node numbers
/// 2..ndy). Resizes rhoa and phase to ndy elements. Expects a model accepted by
/// checkMeshModel.
void PeriodResponse(long double T, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                    int lvatm, CCArray& E, DArray& rhoa, DArray& phase);

}  // namespace quarvel
