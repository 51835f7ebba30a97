#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole
# test suite: the regular build (window tests headless), then every test again, the window
# tests included, under the address and undefined-behaviour sanitizers with leak detection,
# then each file reader under libFuzzer for a few seconds (when clang is there).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

# Source layout: every C++ file as .clang-format lays it out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
fi

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_WERROR=ON -DQUARVEL_SANITIZE=ON \
      -DQUARVEL_BUILD_UI=ON -DQUARVEL_BUILD_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt" \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# Fuzzing: each reader for fuzz_seconds on its seed corpus; new inputs go to a scratch
# folder, a failing input to build/fuzz/. Run longer by hand as the README says.
fuzz_seconds=${QUARVEL_FUZZ_SECONDS:-15}
clang_cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -n "$clang_cxx" ]; then
  cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang_cxx" \
        -DQUARVEL_WERROR=ON -DQUARVEL_FUZZ=ON -DQUARVEL_BUILD_UI=OFF -DQUARVEL_BUILD_BENCH=OFF
  cmake --build build/fuzz -j"$jobs" --target fuzz_mesh_reader fuzz_curve_reader fuzz_edi_reader
  for reader in mesh curve edi; do
    scratch=$(mktemp -d)
    log=build/fuzz/fuzz_${reader}.log
    if ! build/fuzz/tests/fuzz/fuzz_${reader}_reader -max_total_time="$fuzz_seconds" \
         -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix=build/fuzz/ "$scratch" tests/fuzz/corpus/$reader >"$log" 2>&1; then
      tail -n 60 "$log"
      rm -rf "$scratch"
      echo "The $reader reader failed under the fuzzer (input kept in build/fuzz/)."
      exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/fuzz $reader: /"
    rm -rf "$scratch"
  done
else
  echo "clang++ not found: the fuzz targets of the readers are not run."
fi

echo "All tests passed."
