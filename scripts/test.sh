#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer (and the game once more in Release for the screenshot suite), and
# runs every test. Extra arguments go to ctest (e.g. -L gl).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The screenshot suite runs the game as players get it: the Release build of scripts/run.sh;
# the hostile-client checks also run the Release vq-lan against the players' limits.
release=build/release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$release" --target vantorquel vq-fake-server vq-lan
build=build/test
# -O1 with line tables: what the sanitizers recommend, and half the compile time of -O2 -g.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DVQ_DEVSCENE_GAME_DIR="$PWD/$release/bin" >/dev/null
cmake --build "$build"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
