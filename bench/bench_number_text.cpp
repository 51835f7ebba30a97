// Cost of the number formats the readers and tables use, for ordinary values and for values
// of extreme magnitude: the two must cost about the same.
#include <benchmark/benchmark.h>

#include <string>

#include "model/number_text.h"

namespace {

const long double Values[] = {0.0215L, 500.0L, 1e-4931L, 1e4931L};
const char* const Names[] = {"0.0215", "500", "1e-4931", "1e4931"};

void BM_FormatExp(benchmark::State& state) {
  const long double value = Values[state.range(0)];
  state.SetLabel(Names[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(quarvel::formatExp(value, 6, 3));
}
BENCHMARK(BM_FormatExp)->DenseRange(0, 3);

// "%6.0f" of a value below one: the text is short whatever the magnitude.
void BM_FormatFixedSmall(benchmark::State& state) {
  const long double value = state.range(0) == 0 ? 0.3L : 1e-4931L;
  state.SetLabel(state.range(0) == 0 ? "0.3" : "1e-4931");
  for (auto _ : state) benchmark::DoNotOptimize(quarvel::formatFixed(value, 6, 0));
}
BENCHMARK(BM_FormatFixedSmall)->DenseRange(0, 1);

void BM_FormatGeneral(benchmark::State& state) {
  const long double value = Values[state.range(0)];
  state.SetLabel(Names[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(quarvel::formatGeneral(value));
}
BENCHMARK(BM_FormatGeneral)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
