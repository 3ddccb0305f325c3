#!/usr/bin/env bash
# Builds the program: first the client (its files are packed into the executable), then the server.
# Usage: desktop/build.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

npm run --silent build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILUMO_TESTS="${BILUMO_TESTS:-OFF}" >/dev/null
ninja -C "$build" bilumo
echo "built $build/bilumo"
