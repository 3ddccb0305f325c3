#!/usr/bin/env bash
# Installs what is missing, builds client and server, and runs every check and test:
# the check script, the C++ tests (also under AddressSanitizer + UBSan), the client tests and the
# browser tests against the built server.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh --test
bash scripts/check.sh

npm run --silent build
npm test --silent

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILUMO_TESTS=ON >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/e2e.sh build/bilumo

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DBILUMO_SANITIZE=ON -DBILUMO_TESTS=ON >/dev/null
ninja -C build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
