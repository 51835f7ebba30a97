#!/usr/bin/env bash
# Rewrites the golden files of the numerics tests (tests/data/numerics) from the values the
# current code computes: the four self-test outputs and the example model's 13 periods at
# 21 significant digits, and the dense results of the self-test mesh that the banded solver
# is checked against. Review the diff before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/golden}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_BUILD_UI=OFF \
      -DQUARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target test_numerics
QUARVEL_REGENERATE_GOLDEN=1 "$build/tests/numerics/test_numerics" \
  --gtest_filter='Diagnostics.*:ComputeResponses.ExampleModelMatchesItsGoldenResults:BandedForward.*'
git --no-pager diff --stat -- tests/data/numerics
