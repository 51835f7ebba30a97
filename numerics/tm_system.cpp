#include "numerics/tm_system.h"

#include <cmath>

#include "numerics/complex.h"
#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/mt1de.h"
#include "numerics/oned.h"
#include "numerics/te_system.h"

namespace quarvel {

namespace {

// Coupling across the mesh edge between node rows r-1 and r in node column c: the cells
// (r, c) and (r, c+1) beside it, weighted by their widths.
long double verticalCoupling(const DDArray& rho, const DArray& dy, const DArray& dz, int r, int c) {
  return (rho[r][c] * dy[c] + rho[r][c + 1] * dy[c + 1]) / (2 * dz[r]);
}

// Coupling across the mesh edge between node columns c-1 and c in node row r: the cells
// (r, c) and (r+1, c) beside it, weighted by their heights.
long double horizontalCoupling(const DDArray& rho, const DArray& dy, const DArray& dz, int r,
                               int c) {
  return (rho[r][c] * dz[r] + rho[r + 1][c] * dz[r + 1]) / (2 * dy[c]);
}

// Throws FloatingPointError unless every value of a result is finite.
void requireFinite(const DArray& a, const DArray& b, int ndy) {
  for (int c = 1; c <= ndy - 1; ++c)
    if (!std::isfinite(a[c]) || !std::isfinite(b[c]))
      throw FloatingPointError("Invalid floating point operation");
}

}  // namespace

void tmEdgeProfile(const DDArray& rho, const DArray& dz, int ndz, int column, int lvatm,
                   long double wmu, long double weps, CArray& profile) {
  FpFaultScope faults;
  profile.setLength(static_cast<std::size_t>(ndz) + 1);
  for (int r = 0; r <= ndz; ++r) profile[r] = cmake(0, 0);

  // 1. The layers of the column: a new one wherever the stored value changes, each ending at
  //    the running depth of its last row (the order of additions of the node depths below).
  const auto size = static_cast<std::size_t>(ndz) + 2;
  DArray depth(size);
  DArray layerRho(size);
  int n = 1;
  long double s = 0;
  for (int r = lvatm + 1; r <= ndz - 1; ++r) {
    s = s + dz[r];
    if (rho[r + 1][column] != rho[r][column]) {
      depth[n] = s;
      layerRho[n] = rho[r][column];
      layerRho[n + 1] = rho[r + 1][column];
      ++n;
    }
  }
  if (n == 1) {
    depth[1] = 0;
    layerRho[1] = rho[lvatm + 1][column];
  }

  // 2. The coefficient set of the TE field of that earth.
  complex k10 = cmake(0, 0);
  CArray k1, arg, aex, rz, coa;
  oned(wmu, weps, layerRho, depth, n, k10, k1, arg, aex, rz, coa);

  // 3. H is the TE magnetic field, proportional to dE/dz: normalised at the surface and
  //    conjugated like the TE profiles.
  const complex surface = onedSlope(depth, n, k1, arg, aex, rz, coa, 0);
  long double z = 0;
  profile[lvatm] = cmake(1, 0);
  for (int r = lvatm + 1; r <= ndz - 1; ++r) {
    z = z + dz[r];
    profile[r] = cconj(cdiv(onedSlope(depth, n, k1, arg, aex, rz, coa, z), surface));
  }
  faults.check();
}

void tmBoundary(const DDArray& rho, const DArray& dy, const DArray& dz, int ndz, int ndy, int lvatm,
                long double wmu, long double weps, TMBoundary& boundary) {
  FpFaultScope faults;
  // 1. The edge columns, the same ones the TE profiles come from.
  tmEdgeProfile(rho, dz, ndz, 1, lvatm, wmu, weps, boundary.left);
  tmEdgeProfile(rho, dz, ndz, ndy + 1, lvatm, wmu, weps, boundary.right);

  // 2. The bottom row: the two edge values at its depth, blended by distance across.
  const int bottomRow = ndz - 1;
  const complex l = boundary.left[bottomRow];
  const complex r = boundary.right[bottomRow];
  const complex step = csub(r, l);
  long double width = 0;
  for (int c = 1; c <= ndy; ++c) width = width + dy[c];
  boundary.bottom.setLength(static_cast<std::size_t>(ndy) + 1);
  boundary.bottom[0] = l;
  long double y = 0;
  for (int c = 1; c <= ndy - 1; ++c) {
    y = y + dy[c];
    boundary.bottom[c] = cadd(l, cscale(step, y / width));
  }
  boundary.bottom[ndy] = r;
  faults.check();
}

void assembleTMSystem(const DDArray& rho, const DArray& dy, const DArray& dz, int ndz, int ndy,
                      int lvatm, long double wmu, const TMBoundary& boundary,
                      PentaBandSystem& system) {
  FpFaultScope faults;
  const int top = lvatm + 1;
  const int bottom = ndz - 2;
  const SystemShape shape = tmSystemShape(ndz, ndy, lvatm);
  resetPentaBandSystem(system, shape.order, shape.far);

  for (int c = 1; c <= ndy - 1; ++c) {
    for (int r = top; r <= bottom; ++r) {
      const int k = tmUnknown(r, c, ndz, lvatm);
      // 1. Couplings across the four sides of the node box, one per mesh edge.
      const long double up = verticalCoupling(rho, dy, dz, r, c);
      const long double down = verticalCoupling(rho, dy, dz, r + 1, c);
      const long double left = horizontalCoupling(rho, dy, dz, r, c);
      const long double right = horizontalCoupling(rho, dy, dz, r, c + 1);
      const long double area = ((dy[c] + dy[c + 1]) * (dz[r] + dz[r + 1])) / 4;
      // 2. The five diagonals.
      system.centre[k] = cmake(((up + down) + left) + right, (-wmu) * area);
      if (r > top) system.below[k] = cmake(-up, 0);
      if (r < bottom) system.above[k] = cmake(-down, 0);
      if (c > 1) system.left[k] = cmake(-left, 0);
      if (c < ndy - 1) system.right[k] = cmake(-right, 0);
      // 3. Boundary neighbours go to the right-hand side: H = 1 on the surface, the edge
      //    profiles on the sides, the blended values on the bottom.
      complex b = cmake(0, 0);
      if (r == top) b = cadd(b, cmake(up, 0));
      if (r == bottom) b = cadd(b, cscale(boundary.bottom[c], down));
      if (c == 1) b = cadd(b, cscale(boundary.left[r], left));
      if (c == ndy - 1) b = cadd(b, cscale(boundary.right[r], right));
      system.b[k] = b;
    }
  }
  faults.check();
}

void writeTMField(const CArray& x, const TMBoundary& boundary, int ndz, int ndy, int lvatm,
                  CCArray& H) {
  if (H.length() < static_cast<std::size_t>(ndz) + 1)
    H.setLength(static_cast<std::size_t>(ndz) + 1);
  for (std::size_t r = 0; r < H.length(); ++r)
    if (H[r].length() < static_cast<std::size_t>(ndy) + 2)
      H[r].setLength(static_cast<std::size_t>(ndy) + 2);
  for (int c = 0; c <= ndy; ++c) H[lvatm][c] = cmake(1, 0);
  for (int r = lvatm + 1; r <= ndz - 1; ++r) {
    H[r][0] = boundary.left[r];
    H[r][ndy] = boundary.right[r];
  }
  for (int c = 1; c <= ndy - 1; ++c) {
    H[ndz - 1][c] = boundary.bottom[c];
    for (int r = lvatm + 1; r <= ndz - 2; ++r) H[r][c] = x[tmUnknown(r, c, ndz, lvatm)];
  }
}

void tmSurfaceResponse(const DDArray& rho, const DArray& dy, const DArray& dz, int ndz, int ndy,
                       int lvatm, long double wmu, const CCArray& H, DArray& rhoa, DArray& phase) {
  FpFaultScope faults;
  (void)ndz;
  rhoa.setLength(static_cast<std::size_t>(ndy));
  phase.setLength(static_cast<std::size_t>(ndy));
  const int s = lvatm;
  const long double d1 = dz[s + 1];
  for (int c = 1; c <= ndy - 1; ++c) {
    const long double hy = (dy[c] + dy[c + 1]) / 2;
    const complex h0 = H[s][c];
    const complex h1 = H[s + 1][c];
    // 1. Flux through the bottom of the half box, down to node (s+1, c).
    const complex bottomFlux = cscale(csub(h1, h0), verticalCoupling(rho, dy, dz, s + 1, c));
    // 2. Flux through its sides: dH/dy grows linearly from the surface row to row s+1, so
    //    its mean over the upper half row is (3 g(s) + g(s+1)) / 4.
    auto sideFlux = [&](int from, int to, int cell) {
      const complex g0 = cscale(csub(H[s][to], H[s][from]), 1 / dy[cell]);
      const complex g1 = cscale(csub(H[s + 1][to], H[s + 1][from]), 1 / dy[cell]);
      return cscale(cadd(cscale(g0, 3), g1), rho[s + 1][cell] * d1 / 8);
    };
    const complex sides = csub(sideFlux(c, c + 1, c + 1), sideFlux(c - 1, c, c));
    // 3. The i wmu H term over the half box, H linear in depth: hy (d1 / 8) (3 h0 + h1).
    const complex source = cmul(cmake(0, wmu), cscale(cadd(cscale(h0, 3), h1), hy * d1 / 8));
    // 4. What leaves through the top is E_y times the box width; Z = E_y / H.
    const complex ey = cscale(cadd(cadd(bottomFlux, sides), source), 1 / hy);
    const complex Z = cdiv(ey, h0);
    rhoa[c] = (cabs(Z) * cabs(Z)) / wmu;
    phase[c] = tePhaseDegrees(Z);
  }
  faults.check();
  requireFinite(rhoa, phase, ndy);
}

void teTipper(DDArray& rho, DArray& dy, DArray& dz, int ndz, int ndy, int lvatm, long double wmu,
              long double weps, const CCArray& E, DArray& tipperRe, DArray& tipperIm) {
  FpFaultScope faults;
  tipperRe.setLength(static_cast<std::size_t>(ndy));
  tipperIm.setLength(static_cast<std::size_t>(ndy));

  // 1. The edge nodes of the surface row and the row below, from the TE edge profiles
  //    (element p of a profile is node row p-1).
  CArray onedl;
  CArray onedr;
  mt1de(rho, dz, ndz, ndy + 1, weps, wmu, lvatm, onedl, onedr);
  auto field = [&](int r, int c) {
    if (c == 0) return onedl[r + 1];
    if (c == ndy) return onedr[r + 1];
    return E[r][c];
  };

  const int s = lvatm;
  const long double d1 = dz[s + 1];
  for (int c = 1; c <= ndy - 1; ++c) {
    const long double a = dy[c];
    const long double b = dy[c + 1];
    const long double hy = (a + b) / 2;
    const complex e0 = field(s, c);
    const complex e1 = field(s + 1, c);
    // 2. dE/dy: (a^2 (E(c+1) - E(c)) + b^2 (E(c) - E(c-1))) / (a b (a + b)).
    const complex dEdy = cscale(
        cadd(cscale(csub(field(s, c + 1), e0), a * a), cscale(csub(e0, field(s, c - 1)), b * b)),
        1 / (a * b * (a + b)));
    // 3. dE/dz from the half box under the node: bottom flux, side fluxes with dE/dy linear
    //    in depth, and the i wmu sigma E term with E linear in depth.
    const complex bottomFlux = cscale(csub(e1, e0), hy / d1);
    auto sideFlux = [&](int from, int to, int cell) {
      const complex g0 = cscale(csub(field(s, to), field(s, from)), 1 / dy[cell]);
      const complex g1 = cscale(csub(field(s + 1, to), field(s + 1, from)), 1 / dy[cell]);
      return cscale(cadd(cscale(g0, 3), g1), d1 / 8);
    };
    const complex sides = csub(sideFlux(c, c + 1, c + 1), sideFlux(c - 1, c, c));
    const long double conductance = ((1 / rho[s + 1][c]) * a + (1 / rho[s + 1][c + 1]) * b) / 2;
    const complex source =
        cmul(cmake(0, wmu), cscale(cadd(cscale(e0, 3), e1), conductance * d1 / 8));
    const complex dEdz = cscale(cadd(cadd(bottomFlux, sides), source), 1 / hy);
    // 4. Tzy = -(dE/dy) / (dE/dz) of the e^{i omega t} field: the conjugate of that ratio.
    const complex t = cconj(cscale(cdiv(dEdy, dEdz), -1));
    tipperRe[c] = t.re;
    tipperIm[c] = t.im;
  }
  faults.check();
  requireFinite(tipperRe, tipperIm, ndy);
}

}  // namespace quarvel
