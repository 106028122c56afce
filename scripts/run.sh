#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vantorquel
VANTORQUEL_MANIFEST_DIR="$PWD" exec "$build/bin/vantorquel" "$@"
