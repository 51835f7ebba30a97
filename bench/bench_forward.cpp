// Timing of the solvers: the example model on the dense and the banded path, and larger
// meshes stretched from it on the banded path, each with one thread and with one thread per
// core.
//
//   bench/quarvel_bench                                     every case
//   bench/quarvel_bench --benchmark_filter='Example'        dense against banded
//
// Peak memory is measured outside the benchmark, one case at a time (a thread count of 0
// means one thread per core):
//   /usr/bin/time -v bench/quarvel_bench --benchmark_filter='Stretched/100/200/0$'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "mesh_fixtures.h"
#include "numerics/forward.h"
#include "numerics/response.h"

namespace {

using quarvel::DArray;
using quarvel::MeshModel;
using quarvel::SolverKind;
using quarvel::test::exampleMesh;
using quarvel::test::examplePeriods;

// Shape of the example model, which the stretched meshes refine.
constexpr int ExampleAirRows = 6;
constexpr int ExampleRows = 20;
constexpr int ExampleColumns = 20;
constexpr long double ExampleColumnWidthM = 600;

// The example model on a finer mesh of `ndz` rows and `ndy` columns: the same six air rows,
// and the example's ground rows refined evenly, so that every layer keeps its depth and its
// share of the ground rows; the columns are refined over the same 12 km, so that the
// conductive block keeps its place and size.
MeshModel stretchedMesh(int ndz, int ndy) {
  const MeshModel example = exampleMesh();
  const int exampleGround = ExampleRows - ExampleAirRows;
  const int ground = ndz - ExampleAirRows;
  MeshModel m;
  m.ndz = ndz;
  m.ndy = ndy;
  m.lvatm = ExampleAirRows;
  m.dzM.setLength(static_cast<std::size_t>(ndz) + 1);
  m.dyM.setLength(static_cast<std::size_t>(ndy) + 1);
  quarvel::setLength(m.rhoOhmM, static_cast<std::size_t>(ndz) + 1,
                     static_cast<std::size_t>(ndy) + 2);

  // Depth below the surface at a fractional position t (0..14) along the example's ground
  // rows, and the example row that holds it.
  auto depthAt = [&](long double t) {
    long double depth = 0;
    int row = 0;
    for (; row + 1 <= t && row < exampleGround; ++row)
      depth += example.dzM[ExampleAirRows + row + 1];
    if (row < exampleGround) depth += (t - row) * example.dzM[ExampleAirRows + row + 1];
    return depth;
  };
  auto exampleRowAt = [&](long double t) {
    return ExampleAirRows + std::min(exampleGround, static_cast<int>(std::floor(t)) + 1);
  };
  auto exampleColumnAt = [&](long double x) {
    return std::min(ExampleColumns + 1, static_cast<int>(std::floor(x / ExampleColumnWidthM)) + 1);
  };

  const long double widthM = ExampleColumns * ExampleColumnWidthM / ndy;
  for (int j = 1; j <= ndy; ++j) m.dyM[j] = widthM;
  for (int i = 1; i <= ndz; ++i) {
    int exampleRow = i;
    if (i <= ExampleAirRows) {
      m.dzM[i] = example.dzM[i];
    } else {
      const long double scale = static_cast<long double>(exampleGround) / ground;
      const int q = i - ExampleAirRows;
      m.dzM[i] = depthAt(q * scale) - depthAt((q - 1) * scale);
      exampleRow = exampleRowAt((q - 0.5L) * scale);
    }
    for (int j = 1; j <= ndy + 1; ++j)
      m.rhoOhmM[i][j] = example.rhoOhmM[exampleRow][exampleColumnAt((j - 0.5L) * widthM)];
  }
  return m;
}

int coreCount() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// All 13 periods of a model on `threads` threads (0: one per core).
void runModel(benchmark::State& state, const MeshModel& m, SolverKind solver, int threads) {
  const DArray periods = examplePeriods();
  for (auto _ : state) {
    long double sum = 0;
    quarvel::computeResponses(
        m, periods, 13, solver, [&](int, const DArray& rhoa, const DArray&) { sum += rhoa[1]; },
        threads);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["threads"] = threads > 0 ? threads : coreCount();
  state.counters["unknowns"] = static_cast<double>((m.ndz - 2) * (m.ndy - 1));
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

void BM_OnePeriodBanded(benchmark::State& state) {
  MeshModel m = exampleMesh();
  quarvel::CCArray E;
  quarvel::setLength(E, 21, 22);
  DArray rhoa, phase;
  for (auto _ : state) {
    quarvel::periodResponseBanded(1, m.rhoOhmM, m.dyM, m.dzM, m.ndz, m.ndy, m.lvatm, E, rhoa,
                                  phase);
    benchmark::DoNotOptimize(rhoa.data());
  }
}
BENCHMARK(BM_OnePeriodBanded)->Unit(benchmark::kMillisecond);

// The example model, 13 periods, on each solver: range(0) threads (0: every core).
void BM_ExampleDense(benchmark::State& state) {
  runModel(state, exampleMesh(), SolverKind::Dense, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ExampleDense)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExampleBanded(benchmark::State& state) {
  runModel(state, exampleMesh(), SolverKind::Banded, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ExampleBanded)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stretched meshes on the banded path, 13 periods: range(0) rows, range(1) columns,
// range(2) threads (0: every core).
void BM_Stretched(benchmark::State& state) {
  const MeshModel m =
      stretchedMesh(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  runModel(state, m, SolverKind::Banded, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_Stretched)
    ->Args({60, 80, 1})
    ->Args({60, 80, 0})
    ->Args({100, 200, 1})
    ->Args({100, 200, 0})
    ->Args({200, 400, 1})
    ->Args({200, 400, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
