// Timing of the dense path: one period of the example model, and all 13 of its periods.
//
// Peak memory is measured outside the benchmark, with /usr/bin/time -v.

#include <benchmark/benchmark.h>

#include <vector>

#include "numerics/forward.h"
#include "numerics/response.h"

namespace {

using quarvel::DArray;
using quarvel::MeshModel;

// The model of the example mesh file: 20 x 20 cells, 6 of them air rows, four layers and a
// conductive block; 342 complex unknowns per period.
MeshModel exampleMesh() {
  const long double dz[] = {500, 300, 100, 50,  20,  10,  10,  15,  20,   40,
                            60,  90,  140, 200, 300, 400, 600, 790, 1200, 1600};
  MeshModel m;
  m.ndz = 20;
  m.ndy = 20;
  m.lvatm = 6;
  m.dzM.setLength(21);
  m.dyM.setLength(21);
  for (int i = 1; i <= 20; ++i) {
    m.dzM[i] = dz[i - 1];
    m.dyM[i] = 600;
  }
  quarvel::setLength(m.rhoOhmM, 21, 22);
  for (int r = 1; r <= 20; ++r) {
    for (int c = 1; c <= 21; ++c) {
      long double rho = 200;
      if (r <= 6) rho = 1e13L;
      if (r >= 10 && r <= 15) rho = 50;
      if (r >= 13 && r <= 15 && c >= 8 && c <= 14) rho = 10;
      if (r >= 16 && r <= 18) rho = 100;
      m.rhoOhmM[r][c] = rho;
    }
  }
  return m;
}

DArray examplePeriods() {
  const long double periods[] = {0.01L, 0.0215L, 0.0464L, 0.1L,  0.215L, 0.464L, 1,
                                 2.15L, 4.64L,   10,      21.5L, 46.4L,  100};
  DArray p(14);
  for (int k = 1; k <= 13; ++k) p[k] = periods[k - 1];
  return p;
}

void BM_OnePeriodDense(benchmark::State& state) {
  MeshModel m = exampleMesh();
  quarvel::CCArray E;
  quarvel::setLength(E, 21, 22);
  DArray rhoa, phase;
  for (auto _ : state) {
    quarvel::PeriodResponse(1, m.rhoOhmM, m.dyM, m.dzM, m.ndz, m.ndy, m.lvatm, E, rhoa, phase);
    benchmark::DoNotOptimize(rhoa.data());
  }
}
BENCHMARK(BM_OnePeriodDense)->Unit(benchmark::kMillisecond);

void BM_ExampleModelDense(benchmark::State& state) {
  const MeshModel m = exampleMesh();
  const DArray periods = examplePeriods();
  for (auto _ : state) {
    long double sum = 0;
    quarvel::computeResponses(m, periods, 13, quarvel::SolverKind::Dense,
                              [&](int, const DArray& rhoa, const DArray&) { sum += rhoa[1]; });
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ExampleModelDense)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
