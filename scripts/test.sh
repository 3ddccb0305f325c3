#!/usr/bin/env bash
# Installs what is missing, builds client and server, and runs every check and test:
# the check script, the C++ tests (also under AddressSanitizer + UBSan), the client tests and the
# browser tests against the built server.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# The CPU time of everything this script ran (children it waited for), also when a step fails:
# the suite must stay affordable on a two-core machine.
cpu_time() {
  # `times` in a pipeline or $(...) would report the subshell; a redirection keeps this shell.
  local file
  file=$(mktemp)
  times >"$file"
  tail -n 1 "$file" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/);
    user = u[1] * 60 + u[2]; sys = s[1] * 60 + s[2];
    printf "test.sh: CPU time user %.1f min + sys %.1f min = %.1f min\n", user / 60, sys / 60, (user + sys) / 60 }'
  rm -f "$file"
}
trap cpu_time EXIT

bash scripts/setup.sh --test
bash scripts/check.sh

npm run --silent build
npm test --silent

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILUMO_TESTS=ON >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/e2e.sh build/bilumo
# The Windows exe, cross-built (libraries cached in build-win/deps), and its smoke test under Wine.
bash scripts/build-windows.sh --no-client --smoke
bash scripts/reliability.sh build/bilumo
bash scripts/fuzz.sh 5

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DBILUMO_SANITIZE=ON -DBILUMO_TESTS=ON >/dev/null
ninja -C build/asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
