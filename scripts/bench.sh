#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to every benchmark program
# (e.g. --benchmark_filter=find_path).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vq_bench
for b in "$build"/bin/vq_bench_*; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
