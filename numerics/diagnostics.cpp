/*
 * Runs parts of the numerical core on fixed input and turns the numbers into text lines for
 * display, with no comparison against expected values. Two of the four routines work on
 * layered-earth coefficients typed in directly, while the other two build a fresh mesh through
 * selfTestMesh and pass it to the profile and field solvers. Only the last derives its frequency
 * products from the period stored in the mesh; the coefficient and edge-profile runs use the
 * constants below. Arrays are indexed from 1, so lengths are one more than the highest index used.
 */
#include "numerics/diagnostics.h"

#include "numerics/arrays.h"
#include "numerics/complex.h"
#include "numerics/fp_fault.h"
#include "numerics/frequency.h"
#include "numerics/general_format.h"
#include "numerics/mt1de.h"
#include "numerics/oned.h"
#include "numerics/pipeline.h"
#include "numerics/te_system.h"

namespace quarvel {

namespace {

// omega mu0 and omega eps0 for a period of 100 s, with the full-precision pi.
constexpr long double TestWmu = 7.895683520871487e-8L;
constexpr long double TestWeps = 5.563132270976806e-13L;

std::string text(long double value) {
  return formatGeneral(value);
}
// Counts and indices pick this overload by exact match. A std::size_t or double argument would be
// ambiguous between the two, so convert it first.
std::string text(int value) {
  return std::to_string(value);
}

}  // namespace

MeshModel selfTestMesh() {
  MeshModel m;
  m.nfreq = 1;
  m.ndz = 20;
  m.ndy = 20;
  m.lvatm = 6;
  m.periodS.setLength(2);
  m.periodS[1] = 100;
  // The first six heights add up to 980 m of air, which puts the surface at the bottom of row 6.
  // The order must stay in step with the row ranges below and with the depths listed in
  // diagnosticOnedz.
  const long double heights[] = {500, 300, 100, 50,  20,  10,  10,  15,  20,   40,
                                 60,  90,  140, 200, 300, 400, 600, 900, 1200, 1600};
  m.dzM.setLength(static_cast<std::size_t>(m.ndz) + 1);
  for (int r = 1; r <= m.ndz; ++r) m.dzM[r] = heights[r - 1];
  m.dyM.setLength(static_cast<std::size_t>(m.ndy) + 1);
  for (int c = 1; c <= m.ndy; ++c) m.dyM[c] = 600;
  // Resistivity has one column more than there are widths, 1 to ndy + 1, hence the length ndy + 2.
  setLength(m.rhoOhmM, static_cast<std::size_t>(m.ndz) + 1, static_cast<std::size_t>(m.ndy) + 2);
  for (int r = 1; r <= m.ndz; ++r) {
    // Rows matched by none of the tests, 7 to 9 and 19 to 20, keep 200.
    long double value = 200;
    if (r <= 6) value = AirResistivity;
    if (r >= 10 && r <= 15) value = 50;
    if (r >= 16 && r <= 18) value = 100;
    for (int c = 1; c <= m.ndy + 1; ++c) m.rhoOhmM[r][c] = value;
  }
  // Runs after the layers are filled because it overwrites part of the 50 ohm-m layer: depths 235
  // to 875 m, seven columns or 4200 m wide.
  for (int r = 13; r <= 15; ++r)
    for (int c = 8; c <= 14; ++c) m.rhoOhmM[r][c] = 10;
  return m;
}

std::vector<std::string> diagnosticOnedz() {
  // 1. The header.
  std::vector<std::string> lines{"onedz"};
  // 2. The coefficient set of resistivities 200, 50, 100, 200 with layer bottoms 48, 878
  // and 2528 m at a period of 100 s, as printed to 12 to 16 digits.
  const int n = 4;
  DArray depth(n + 1);
  depth[0] = 0;
  depth[1] = 48;
  depth[2] = 878;
  depth[3] = 2528;
  CArray arg(n + 1);
  CArray aex(n + 1);
  CArray k1(n + 1);
  CArray rz(n + 1);
  CArray coa(n + 1);
  // The values depend on each other: arg[1] is the 48 m thickness times the parts of k1[1], about
  // 6.74e-4, and aex[1] is exp(-arg[1]). Changing a depth alone would make the set inconsistent.
  arg[1] = cmake(6.74382214142e-4L, 6.74382214217e-4L);
  arg[2] = cmake(2.3322384906731e-2L, 2.332238490738e-2L);
  arg[3] = cmake(3.2784141276215e-2L, 3.2784141278039e-2L);
  aex[1] = cmake(0.999325617888058L, -6.73927525081e-4L);
  aex[2] = cmake(0.976681794622511L, -2.2782679651288e-2L);
  aex[3] = cmake(0.967227412917719L, -3.1721085574221e-2L);
  k1[1] = cmake(1.40496294628631e-5L, -1.40496294612999e-5L);
  k1[2] = cmake(2.80992589245537e-5L, -2.80992589237721e-5L);
  k1[3] = cmake(1.98691765321449e-5L, -1.98691765310395e-5L);
  k1[4] = cmake(1.40496294628631e-5L, -1.40496294612999e-5L);
  rz[1] = cmake(-0.99998395692815L, 1.2057080948e-5L);
  rz[2] = cmake(-2.8952404686164e-2L, -2.6046011780479e-2L);
  rz[3] = cmake(0.323042273270099L, -9.67844560228e-3L);
  rz[4] = cmake(0.17157287525381L, -1.3498e-11L);
  coa[1] = cmake(1.61776719714319e-5L, 1.28492101301376e-5L);
  coa[2] = cmake(1.20980270225993e-5L, 9.4240431525e-6L);
  coa[3] = cmake(1.36994549523761e-5L, 1.02046025585761e-5L);
  coa[4] = cmake(1.59031521550806e-5L, 1.10545044440698e-5L);
  const complex k10 = cmake(2.10420371647083e-10L, -1.876168989501198e-11L);
  // 3. The node depths of the test mesh.
  const long double z[] = {-980, -480, -180, -80, -30, -10,  0,    10,   25,   45,  85,
                           145,  235,  375,  575, 875, 1275, 1875, 2775, 3975, 5575};
  // 4. The field at every depth.
  for (int i = 1; i <= 21; ++i) {
    // z counts from 0 while i counts from 1, so i = 7 reads z[6] = 0, the surface; smaller i gives
    // negative depths in the air.
    const complex f = onedz(depth, n, k10, z[i - 1], arg, aex, rz, k1, coa);
    lines.push_back(" oned1 " + text(i) + "  " + text(z[i - 1]) + "   " + ctostr(f));
  }
  return lines;
}

std::vector<std::string> diagnosticOned() {
  std::vector<std::string> lines{"oned"};
  const int n = 4;
  DArray rho(n + 1);
  DArray depth(n + 1);
  rho[1] = 200;
  rho[2] = 50;
  rho[3] = 100;
  rho[4] = 200;
  // Layer bottoms of the test mesh: 10 + 15 + 20 = 45 m, then 830 m more, then 1900 m more. They
  // differ from the depths behind the set in diagnosticOnedz, so the two outputs are not expected
  // to agree digit for digit.
  depth[1] = 45;
  depth[2] = 875;
  depth[3] = 2775;
  complex k10 = cmake(0, 0);
  CArray k1, arg, aex, rz, coa;
  // k10 and the five arrays are results; the arrays go in without a length and are read from index
  // 1 right after.
  oned(TestWmu, TestWeps, rho, depth, n, k10, k1, arg, aex, rz, coa);
  for (int j = 1; j <= 3; ++j) lines.push_back("arg " + ctostr(arg[j]));
  lines.emplace_back();
  for (int j = 1; j <= 3; ++j) lines.push_back("aex " + ctostr(aex[j]));
  lines.emplace_back();
  lines.push_back("k10 " + ctostr(k10));
  lines.emplace_back();
  for (int j = 1; j <= 4; ++j) lines.push_back("k1 " + ctostr(k1[j]));
  lines.emplace_back();
  for (int j = 1; j <= 4; ++j) lines.push_back("rz " + ctostr(rz[j]));
  lines.emplace_back();
  for (int j = 1; j <= 4; ++j) lines.push_back("coa " + ctostr(coa[j]));
  return lines;
}

std::vector<std::string> diagnosticMt1de() {
  MeshModel mesh = selfTestMesh();
  std::vector<std::string> lines{"mt1de"};
  CArray onedl;
  CArray onedr;
  // Here weps comes before wmu, the reverse of oned and SolveTEField. Both are long double, so a
  // swap would compile unnoticed.
  mt1de(mesh.rhoOhmM, mesh.dzM, mesh.ndz, mesh.ndy + 1, TestWeps, TestWmu, mesh.lvatm, onedl,
        onedr);
  for (int p = 1; p <= 21; ++p) lines.push_back("onedl " + text(p) + " " + ctostr(onedl[p]));
  lines.emplace_back();
  for (int p = 1; p <= 21; ++p) lines.push_back("onedr " + text(p) + " " + ctostr(onedr[p]));
  return lines;
}

std::vector<std::string> diagnosticCoeft() {
  FpFaultScope faults;
  // 1. The header.
  std::vector<std::string> lines{"coeft"};
  // 2. A period of 100 s on the test mesh with 20 columns of 600 m.
  MeshModel mesh = selfTestMesh();
  const long double T = mesh.periodS[1];
  const long double wmu = periodWmu(T);
  const long double weps = periodWeps(T);
  const int ndy = mesh.ndy;
  const int ncol = ndy + 1;
  // 3.-7. The inputs.
  lines.push_back("nz nx lvatm  " + text(mesh.ndz) + "  " + text(ncol) + " " + text(mesh.lvatm));
  lines.push_back("wmu weps  " + text(wmu) + "  " + text(weps));
  for (int r = 1; r <= mesh.ndz; ++r)
    for (int c = 1; c <= ncol; ++c)
      lines.push_back(text(r) + "  " + text(c) + " " + text(mesh.rhoOhmM[r][c]));
  for (int r = 1; r <= mesh.ndz; ++r) lines.push_back("dz " + text(r) + ":" + text(mesh.dzM[r]));
  for (int c = 1; c <= ndy; ++c) lines.push_back("dx " + text(c) + ": " + text(mesh.dyM[c]));
  // 8. The field of the period and the magnetic field at the surface.
  CCArray E;
  // Sized before the call, with the same dimensions forward.cpp gives its field array.
  setLength(E, static_cast<std::size_t>(mesh.ndz) + 1, static_cast<std::size_t>(ndy) + 2);
  SolveTEField(mesh.rhoOhmM, mesh.dyM, mesh.dzM, mesh.ndz, ndy, mesh.lvatm, wmu, weps, E);
  CArray H;
  SurfaceMagneticField(mesh.dzM, mesh.ndz, ndy, mesh.lvatm, wmu, E, H);
  // 9. Apparent resistivity along the surface.
  for (int c = 1; c <= ndy - 1; ++c) {
    // Surface impedance as E over H, taken at the ndy - 1 = 19 columns the field is solved for;
    // its squared modulus over wmu is the apparent resistivity.
    const complex Z = cdiv(E[mesh.lvatm][c], H[c]);
    const long double rhoa = (cabs(Z) * cabs(Z)) / wmu;
    lines.push_back(text(c) + "  " + text(rhoa));
  }
  // Comes after the last division, so a fault in the solve or in the loop above raises an error
  // instead of returning lines with bad numbers.
  faults.check();
  return lines;
}

}  // namespace quarvel
