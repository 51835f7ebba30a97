#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole
# test suite: the regular build (window tests headless), then every test again, the window
# tests included, under the address and undefined-behaviour sanitizers with leak detection.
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

echo "All tests passed."
