#pragma once
// Small meshes shared by the numerics tests.

#include <initializer_list>
#include <vector>

#include "numerics/arrays.h"
#include "numerics/forward.h"

namespace quarvel::test {

/// A mesh of the given row heights and column widths (m), every cell `rho` ohm-m and the
/// top `lvatm` rows air (1e13 ohm-m).
inline MeshModel uniformMesh(const std::vector<long double>& dz, const std::vector<long double>& dy,
                             int lvatm, long double rho) {
  MeshModel m;
  m.ndz = static_cast<int>(dz.size());
  m.ndy = static_cast<int>(dy.size());
  m.lvatm = lvatm;
  m.dzM.setLength(dz.size() + 1);
  m.dyM.setLength(dy.size() + 1);
  for (std::size_t i = 0; i < dz.size(); ++i) m.dzM[i + 1] = dz[i];
  for (std::size_t j = 0; j < dy.size(); ++j) m.dyM[j + 1] = dy[j];
  setLength(m.rhoOhmM, dz.size() + 1, dy.size() + 2);
  for (int i = 1; i <= m.ndz; ++i)
    for (int j = 1; j <= m.ndy + 1; ++j) m.rhoOhmM[i][j] = i <= lvatm ? 1e13L : rho;
  return m;
}

/// The example model of the program's example mesh file (13 periods, 20 x 20 cells, a
/// conductive block under the middle), with the periods as the window holds them after
/// reading the file (three significant digits).
inline MeshModel exampleMesh() {
  MeshModel m = uniformMesh(
      {500, 300, 100, 50, 20, 10, 10, 15, 20, 40, 60, 90, 140, 200, 300, 400, 600, 790, 1200, 1600},
      std::vector<long double>(20, 600), 6, 200);
  for (int r = 10; r <= 15; ++r)
    for (int c = 1; c <= 21; ++c) m.rhoOhmM[r][c] = 50;
  for (int r = 13; r <= 15; ++r)
    for (int c = 8; c <= 14; ++c) m.rhoOhmM[r][c] = 10;
  for (int r = 16; r <= 18; ++r)
    for (int c = 1; c <= 21; ++c) m.rhoOhmM[r][c] = 100;
  return m;
}

/// Periods of the example model, s, indexed from 1.
inline DArray examplePeriods() {
  const long double periods[] = {0.01L, 0.0215L, 0.0464L, 0.1L,  0.215L, 0.464L, 1,
                                 2.15L, 4.64L,   10,      21.5L, 46.4L,  100};
  DArray p(14);
  for (int k = 1; k <= 13; ++k) p[k] = periods[k - 1];
  return p;
}

}  // namespace quarvel::test
