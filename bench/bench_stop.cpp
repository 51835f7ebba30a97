// How soon a calculation gives up after it is asked to stop: the time from the stop request
// to the return of the period pipeline, the request arriving a given time into the run (a
// worker may then be allocating its storage, assembling, factorising or eliminating). The
// sparse solver asks between its phases and refinement steps, the band LU during elimination.
//
//   bench/quarvel_bench --benchmark_filter='StopLatency'
//
// The window does not wait for this: its Stop answers at once and lets the worker give up in
// the background.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "mesh_fixtures.h"
#include "numerics/pipeline.h"
#include "numerics/solvers/linear_system.h"

namespace {

// range(0) rows, range(1) columns, range(2) milliseconds into the run, range(3) the solver
// (0 sparse, 1 band); every core.
void BM_StopLatency(benchmark::State& state) {
  const quarvel::MeshModel m = quarvel::test::stretchedMesh(static_cast<int>(state.range(0)),
                                                            static_cast<int>(state.range(1)));
  const auto delay = std::chrono::milliseconds(state.range(2));
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    quarvel::ComputeOptions options;
    options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.cancel = [&stop] { return stop.load(std::memory_order_relaxed); };
    options.solver =
        state.range(3) == 0 ? quarvel::SolverKind::Sparse : quarvel::SolverKind::Banded;
    std::chrono::steady_clock::time_point stopAt;
    std::thread stopper([&] {
      std::this_thread::sleep_for(delay);
      stopAt = std::chrono::steady_clock::now();
      stop.store(true);
    });
    try {
      quarvel::computeResponses(m, options, nullptr);
    } catch (const quarvel::SolveCancelled&) {
    }
    const auto end = std::chrono::steady_clock::now();
    stopper.join();
    state.SetIterationTime(std::chrono::duration<double>(end - stopAt).count());
  }
}
BENCHMARK(BM_StopLatency)
    ->Args({200, 400, 300, 0})
    ->Args({200, 400, 1500, 0})
    ->Args({100, 200, 200, 0})
    ->Args({200, 400, 500, 1})
    ->Args({200, 400, 3000, 1})
    ->Args({200, 400, 10000, 1})
    ->Args({100, 200, 500, 1})
    ->Args({100, 200, 3000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
