#include "numerics/response.h"

#include <cmath>

#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/te_field.h"

namespace quarvel {

long double periodWmu(long double periodS) {
  return ((ResponsePi * 2.0) / periodS) * 4e-07L * ResponsePi;
}

long double periodWeps(long double periodS) {
  return ((ResponsePi * 2.0) / periodS) * 8.854e-12L;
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

void surfaceResponse(DArray& dz, int ndz, int ndy, int lvatm, long double wmu, CCArray& E,
                     DArray& rhoa, DArray& phase) {
  FpFaultScope faults;
  rhoa.setLength(static_cast<std::size_t>(ndy));
  phase.setLength(static_cast<std::size_t>(ndy));

  // 4. Magnetic field at the surface.
  CArray H;
  SurfaceMagneticField(dz, ndz, ndy, lvatm, wmu, E, H);

  // 5. Impedance, apparent resistivity and phase of every interior surface node.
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

void PeriodResponse(long double T, DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy,
                    int lvatm, CCArray& E, DArray& rhoa, DArray& phase) {
  FpFaultScope faults;

  // 1.-2. Angular-frequency products.
  const long double wmu = periodWmu(T);
  const long double weps = periodWeps(T);
  faults.check();

  // 3. Field over the mesh; 4.-5. the response at the surface.
  SolveTEField(rho, dy, dz, ndz, ndy, lvatm, wmu, weps, E);
  surfaceResponse(dz, ndz, ndy, lvatm, wmu, E, rhoa, phase);
}

}  // namespace quarvel
