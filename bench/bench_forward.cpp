// Timing of the solvers: the example model on the dense and the banded path, and larger
// meshes stretched from it on the banded path, each with one thread and with one thread per
// core.
//
//   bench/quarvel_bench                                     every case
//   bench/quarvel_bench --benchmark_filter='Example'        dense against banded
//   bench/quarvel_bench --benchmark_filter='Modes'          TE, TM, both, both and the tipper
//
// Peak memory is measured outside the benchmark, one case at a time (a thread count of 0
// means one thread per core):
//   /usr/bin/time -v bench/quarvel_bench --benchmark_filter='Stretched/100/200/0$'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "mesh_fixtures.h"
#include "numerics/frequency.h"
#include "numerics/pipeline.h"
#include "numerics/solvers/band_lu.h"
#include "numerics/te_system.h"

namespace {

using quarvel::DArray;
using quarvel::MeshModel;
using quarvel::SolverKind;
using quarvel::test::exampleMesh;
using quarvel::test::stretchedMesh;

int coreCount() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// What a mode-set argument of a benchmark computes: 0 TE, 1 TM, 2 TE and TM, 3 TE and TM
// with the tipper.
void setModes(quarvel::ComputeOptions& options, std::int64_t modeSet) {
  using quarvel::Mode;
  options.modes = modeSet == 0   ? std::vector<Mode>{Mode::TE}
                  : modeSet == 1 ? std::vector<Mode>{Mode::TM}
                                 : std::vector<Mode>{Mode::TE, Mode::TM};
  options.tipper = modeSet == 3;
}

// All 13 periods of a model on `threads` threads (0: one per core), TE unless a mode set
// (see setModes) is given.
void runModel(benchmark::State& state, const MeshModel& m, SolverKind solver, int threads,
              std::int64_t modeSet = 0) {
  quarvel::ComputeOptions options;
  options.solver = solver;
  options.threads = threads > 0 ? threads : coreCount();
  setModes(options, modeSet);
  for (auto _ : state) {
    long double sum = 0;
    quarvel::computeResponses(m, options, [&](const quarvel::PeriodResult& r) {
      sum += r.te.rhoa.length() > 1 ? r.te.rhoa[1] : r.tm.rhoa[1];
    });
    benchmark::DoNotOptimize(sum);
  }
  state.counters["threads"] = options.threads;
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
  const MeshModel m = exampleMesh();
  quarvel::PeriodWorkspace workspace(m);
  const auto solver = quarvel::makeSolver(SolverKind::Banded);
  for (auto _ : state) {
    const quarvel::ModeResponse r =
        quarvel::periodModeResponse(quarvel::Mode::TE, 1, workspace, *solver, false, nullptr);
    benchmark::DoNotOptimize(r.rhoa.data());
  }
}
BENCHMARK(BM_OnePeriodBanded)->Unit(benchmark::kMillisecond);

// One period (T = 1 s) of a 100 x 200 stretched mesh on the band solver in each elimination
// order: range(0) 0 for Crout's order first, 1 for the row-by-row elimination alone.
void BM_BandEliminationOrder(benchmark::State& state) {
  MeshModel m = stretchedMesh(100, 200);
  quarvel::PentaBandSystem system;
  quarvel::assembleTESystem(m.rhoOhmM, m.dyM, m.dzM, m.ndz, m.ndy, m.lvatm, quarvel::periodWmu(1),
                            quarvel::periodWeps(1), system);
  const auto order = state.range(0) == 0 ? quarvel::BandElimination::CroutFirst
                                         : quarvel::BandElimination::RowByRow;
  for (auto _ : state) {
    const quarvel::CArray x = quarvel::solveBandSystem(system, nullptr, order);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_BandEliminationOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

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

// The modes on the example model, 13 periods, one thread: range(0) the mode set (0 TE, 1 TM,
// 2 TE and TM, 3 TE and TM with the tipper).
void BM_ExampleModes(benchmark::State& state) {
  runModel(state, exampleMesh(), SolverKind::Banded, 1, state.range(0));
}
BENCHMARK(BM_ExampleModes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The modes on a 100 x 200 stretched mesh, 13 periods: range(0) the mode set as above,
// range(1) threads (0: every core). TE and TM together should take at most twice TE alone.
void BM_StretchedModes(benchmark::State& state) {
  runModel(state, stretchedMesh(100, 200), SolverKind::Banded, static_cast<int>(state.range(1)),
           state.range(0));
}
BENCHMARK(BM_StretchedModes)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
