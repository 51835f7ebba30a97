#include "numerics/oned.h"

#include <string>

#include "numerics/errors.h"
#include "numerics/fp_fault.h"
#include "numerics/mesh_model.h"  // AirResistivity

namespace quarvel {

namespace {

constexpr long double ThickLayerArg = 40;  // Re arg above which tanh is 1 / the thick form
constexpr long double VanishingArg = 100;  // Re of an exponent beyond which a term is 0

const complex One = {1, 0};
const complex I = {0, 1};

// sqrt((sigma + i weps)(-i wmu)), the wave number of a medium of conductivity sigma.
complex waveNumber(long double sigma, long double wmu, long double weps) {
  return cpower(cmul(cadd(cmake(sigma, 0), cscale(I, weps)), cscale(cscale(I, -1), wmu)),
                cmake(0.5, 0));
}

// The layer holding depth z >= 0 of n layers; a point on an interface belongs to the layer
// above.
int layerHolding(const DArray& depth, int n, long double z) {
  int layer = 1;
  for (int m = 2; m <= n; ++m)
    if (depth[m - 1] < z) layer = m;
  return layer;
}

// The down-going and up-going waves at depth z of a thick layer (not the half-space), each
// on its own without the vanishing factor aex, and 0 where it vanishes.
void thickLayerWaves(const DArray& depth, const CArray& k1, int layer, long double z, complex& down,
                     complex& up) {
  long double d1;
  long double d2;
  if (layer == 1) {
    d1 = z;
    d2 = z - 2 * depth[1];
  } else {
    d1 = z - depth[layer - 1];
    d2 = (z - 2 * depth[layer]) + depth[layer - 1];
  }
  const complex u1 = cmul(I, cscale(k1[layer], d1));
  down = cmake(0, 0);
  up = cmake(0, 0);
  if (u1.re <= VanishingArg) {
    down = cexp(cscale(u1, -1));
    const complex u2 = cmul(I, cscale(k1[layer], d2));
    if (u2.re >= -VanishingArg) up = cexp(u2);
  }
}

}  // namespace

void oned(long double wmu, long double weps, DArray& rho, DArray& depth, int n, complex& k10,
          CArray& k1, CArray& arg, CArray& aex, CArray& rz, CArray& coa) {
  if (n < 1)
    throw NumericsError("A layered earth needs at least one layer, not " + std::to_string(n));
  FpFaultScope faults;
  const auto size = static_cast<std::size_t>(n) + 1;
  rho.setLength(size);
  depth.setLength(size);
  k1.setLength(size);
  arg.setLength(size);
  aex.setLength(size);
  rz.setLength(size);
  coa.setLength(size);

  // 1. arg[1] and aex[1] stay 0 for a single layer.
  arg[1] = cmake(0, 0);
  aex[1] = cmake(0, 0);

  // 2.-3. Wave numbers of the air and of every layer.
  k10 = waveNumber(1 / AirResistivity, wmu, weps);
  for (int j = 1; j <= n; ++j) k1[j] = waveNumber(1 / rho[j], wmu, weps);

  if (n == 1) {
    // 13. A homogeneous half-space.
    const complex z = cdiv(cmake(wmu, 0), k1[1]);
    const complex z0 = cdiv(cmake(wmu, 0), k10);
    const complex t = cscale(cdiv(z, cadd(z, z0)), 2);
    coa[1] = t;
    rz[1] = csub(t, One);
    faults.check();
    return;
  }

  // 5. Layer thicknesses; th = tanh(arg) and sq = aex^2 are working values.
  DArray h(size);
  CArray th(size);
  CArray sq(size);
  h[1] = depth[1];
  for (int j = 2; j <= n - 1; ++j) h[j] = depth[j] - depth[j - 1];

  // 6. Propagation across every layer above the half-space.
  for (int j = 1; j <= n - 1; ++j) {
    arg[j] = cmul(I, cscale(k1[j], h[j]));
    if (arg[j].re > VanishingArg)
      aex[j] = cmake(0, 0);
    else
      aex[j] = cexp(cscale(arg[j], -1));
    if (arg[j].re > ThickLayerArg) {
      th[j] = One;
    } else {
      const complex e = cdiv(One, aex[j]);
      th[j] = cdiv(csub(e, aex[j]), cadd(e, aex[j]));
    }
    if (aex[j].re == 0 && aex[j].im == 0)
      sq[j] = cmake(0, 0);  // the logarithm of zero is never taken
    else
      sq[j] = cpower(aex[j], cmake(2, 0));
  }

  // 7.-8. Impedance recursion from the half-space up to the ground surface.
  complex z = cdiv(cmake(wmu, 0), k1[n]);
  for (int q = n; q >= 2; --q) {
    const complex z0 = cdiv(cmake(wmu, 0), k1[q - 1]);
    rz[q] = cdiv(csub(z, z0), cadd(z, z0));
    z = cmul(z0, cdiv(cadd(z, cmul(z0, th[q - 1])), cadd(z0, cmul(z, th[q - 1]))));
  }

  // 9. Transmission from the air into the ground.
  const complex z0 = cdiv(cmake(wmu, 0), k10);
  const complex t = cscale(cdiv(z, cadd(z, z0)), 2);

  // 10.-12. Down-going amplitudes layer by layer, and the reflection in the air.
  coa[1] = cdiv(t, cadd(One, cmul(rz[2], sq[1])));
  rz[1] = csub(cmul(coa[1], cadd(One, cmul(rz[2], sq[1]))), One);
  for (int j = 2; j <= n - 1; ++j) {
    coa[j] = cmul(coa[j - 1],
                  cdiv(cmul(aex[j - 1], cadd(One, rz[j])), cadd(One, cmul(rz[j + 1], sq[j]))));
  }
  coa[n] = cmul(coa[n - 1], cmul(aex[n - 1], cadd(One, rz[n])));
  faults.check();
}

complex onedz(DArray& depth, int n, complex k10, long double z, CArray& arg, CArray& aex,
              CArray& rz, CArray& k1, CArray& coa) {
  FpFaultScope faults;
  const auto size = static_cast<std::size_t>(n) + 1;
  depth.setLength(size);
  arg.setLength(size);
  aex.setLength(size);
  rz.setLength(size + 1);
  k1.setLength(size + 1);
  coa.setLength(size + 1);

  complex result;
  if (z < 0) {
    // 1. Air: e^{-u} (1 + rz[1] e^{2u}) with u = i k10 z.
    const complex u = cmul(I, cscale(k10, z));
    result = cmul(cexp(cscale(u, -1)), cadd(One, cmul(rz[1], cexp(cscale(u, 2)))));
  } else {
    // 2. The layer holding z; a point on an interface belongs to the layer above.
    const int layer = layerHolding(depth, n, z);

    if (layer == n) {
      // 3. Half-space: only the down-going wave.
      const long double d = z - depth[n - 1];
      const complex u = cmul(I, cscale(k1[n], d));
      result = u.re > VanishingArg ? cmake(0, 0) : cmul(coa[n], cexp(cscale(u, -1)));
    } else if (arg[layer].re <= ThickLayerArg) {
      // 4. Ordinary layer, measured from its bottom.
      const long double d = z - depth[layer];
      const complex e = cexp(cscale(cmul(I, cscale(k1[layer], d)), -1));
      result = cmul(coa[layer], cmul(cadd(e, cdiv(rz[layer + 1], e)), aex[layer]));
    } else {
      // 5. Thick layer: each wave on its own, without the vanishing factor aex.
      complex down;
      complex up;
      thickLayerWaves(depth, k1, layer, z, down, up);
      result = cmul(coa[layer], cadd(down, cmul(rz[layer + 1], up)));
    }
  }
  faults.check();
  return result;
}

complex onedSlope(const DArray& depth, int n, const CArray& k1, const CArray& arg,
                  const CArray& aex, const CArray& rz, const CArray& coa, long double z) {
  // 1. The layer holding z; a point on an interface belongs to the layer above.
  const int layer = layerHolding(depth, n, z);
  const complex minusIk = cscale(cmul(I, k1[layer]), -1);

  if (layer == n) {
    // 2. Half-space: the down-going wave only.
    const long double d = z - depth[n - 1];
    const complex u = cmul(I, cscale(k1[n], d));
    if (u.re > VanishingArg) return cmake(0, 0);
    return cmul(minusIk, cmul(coa[n], cexp(cscale(u, -1))));
  }
  if (arg[layer].re <= ThickLayerArg) {
    // 3. Ordinary layer, measured from its bottom.
    const long double d = z - depth[layer];
    const complex e = cexp(cscale(cmul(I, cscale(k1[layer], d)), -1));
    return cmul(minusIk, cmul(coa[layer], cmul(csub(e, cdiv(rz[layer + 1], e)), aex[layer])));
  }
  // 4. Thick layer: each wave on its own.
  complex down;
  complex up;
  thickLayerWaves(depth, k1, layer, z, down, up);
  return cmul(minusIk, cmul(coa[layer], csub(down, cmul(rz[layer + 1], up))));
}

}  // namespace quarvel
