#!/usr/bin/env bash
# Benchmark of MPI batches: the same batch over 1 and over 2 processes (or the counts given),
# wall time of each and the speed-up. Models: COUNT of NDZ x NDY, each with its own block
# resistivity. Build first (Release):
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUARVEL_BUILD_UI=OFF
#   cmake --build build/release --target quarvel-calc-mpi quarvel-write-mesh
# then: bench/batch_scaling.sh [BUILD_DIR] [COUNT] [NDZ] [NDY] [PROCESSES...]
#   bench/batch_scaling.sh build/release 48 60 80 1 2
# SOLVER=banded (or dense) runs the batches on that solver instead of the default sparse one.
set -euo pipefail
build=${1:-build/release}
count=${2:-48}
ndz=${3:-60}
ndy=${4:-80}
shift $(($# < 4 ? $# : 4))
processes=("$@")
[ ${#processes[@]} -gt 0 ] || processes=(1 2)

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models"
for i in $(seq 1 "$count"); do
  "$build/tests/fixtures/quarvel-write-mesh" "$ndz" "$ndy" "$work/models/m$i.msh" "$((2 + i))"
  echo "m$i.msh" >>"$work/models/list.txt"
done

# Wall time and the processor time of all processes; on a machine shared with other work the
# wall times move with its load, the processor times much less.
first=""
run=0
for np in "${processes[@]}"; do
  run=$((run + 1))
  out="$work/out$run"
  TIMEFORMAT="%R %U %S"
  times=$( { time mpiexec --allow-run-as-root --oversubscribe -np "$np" \
    "$build/cli/quarvel-calc-mpi" --batch "$work/models/list.txt" --out "$out" --quiet \
    --solver "${SOLVER:-sparse}" \
    >/dev/null 2>&1; } 2>&1)
  read -r wall user system <<<"$times"
  [ -n "$first" ] || first=$wall
  awk -v c="$count" -v z="$ndz" -v y="$ndy" -v np="$np" -v w="$wall" -v u="$user" \
    -v s="$system" -v f="$first" 'BEGIN { printf "%d models of %d x %d, %d process(es): " \
    "%.2f s wall, %.2f s processor, speed-up %.2f\n", c, z, y, np, w, u + s, f / w }'
  for i in $(seq 1 "$count"); do
    cmp -s "$work/out1/m$i.csv" "$out/m$i.csv" ||
      { echo "m$i.csv differs between the first run and run $run" >&2; exit 1; }
  done
done
