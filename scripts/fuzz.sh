#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang only) and runs each one for the given number of
# seconds (default 5: the short run of the test command), with seed 1 unless BILUMO_FUZZ_SEED,
# from the seed corpus in fuzz/corpus/<target> (never written: new inputs go to a temporary
# folder). Prints each target's executions; a crash stops the run with the reproducer saved under
# build/fuzz/crashes/.
# Usage: scripts/fuzz.sh [seconds per target]      e.g. scripts/fuzz.sh 600 for the long run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
command -v clang++-14 >/dev/null || { echo "fuzz: clang++-14 is needed (scripts/setup.sh --test)" >&2; exit 1; }

CXX=clang++-14 cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build/fuzz >/dev/null
mkdir -p build/fuzz/crashes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in multipart body pusher cookies normalisers image_type page_headers wire; do
  mkdir -p "$work/$target"
  log="$work/$target.log"
  if ! build/fuzz/fuzz_$target -seed="${BILUMO_FUZZ_SEED:-1}" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/$target- \
      "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target FAILED (reproducer in build/fuzz/crashes/)" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $target: $runs executions in ${seconds} s, no crash"
done
