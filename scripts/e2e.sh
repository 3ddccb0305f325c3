#!/usr/bin/env bash
# Browser tests: every e2e/*.test.mjs file gets a fresh server (the binary, headless) on a fresh
# data folder and drives it with Chromium.
# Usage: scripts/e2e.sh [path/to/bilumo] [e2e/file.test.mjs ...] [node test options]
# (binary also from BILUMO_BIN; default build/bilumo), e.g.
#   scripts/e2e.sh build/bilumo e2e/pos.test.mjs --test-name-pattern=charge
# The server always listens on 8787/8788, so where possible each file runs in a network namespace
# of its own: files then run side by side (BILUMO_E2E_JOBS, default 3) and never meet another copy
# running on this machine. Without namespaces they run one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=$(realpath "${1:-${BILUMO_BIN:-build/bilumo}}")
[[ -x "$binary" ]] || { echo "e2e: no server binary at $binary" >&2; exit 1; }
# The console program built beside the server, for tests that seed the demo data.
export BILUMO_E2E_CONSOLE=${BILUMO_E2E_CONSOLE:-$(dirname "$binary")/bilumo-console}
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[[ -x "$CHROMIUM" ]] || { echo "e2e: no chromium at $CHROMIUM" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "e2e: the sqlite3 command is needed" >&2; exit 1; }

# One file, inside its own namespace when there is one: start the server, run the file, stop it.
run_one() {
  local file=$1
  shift
  if [[ "${BILUMO_E2E_NETNS:-}" == 1 ]]; then
    ip link set lo up
  fi
  local work server status=0
  work=$(mktemp -d)
  if curl -sf -o /dev/null http://127.0.0.1:8787/up; then
    echo "e2e: another server answers on port 8787; stop it first" >&2
    rm -rf "$work"
    return 1
  fi
  BILUMO_HEADLESS=1 BILUMO_DATA_DIR="$work/data" "$binary" >"$work/server.log" 2>&1 &
  server=$!
  local ready=0
  for _ in $(seq 1 300); do
    if curl -sf -o /dev/null http://127.0.0.1:8787/up; then ready=1; break; fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $ready != 1 ]]; then
    echo "e2e: the server did not start for $file" >&2
    cat "$work/server.log" >&2
    kill "$server" 2>/dev/null || true
    rm -rf "$work"
    return 1
  fi
  # The binary and the server's process id let a test stop the server and start it again.
  # A test that leaves its browser open would keep node running for ever.
  BILUMO_E2E_URL=http://127.0.0.1:8787 BILUMO_E2E_DATA="$work/data" \
    BILUMO_E2E_BIN="$binary" BILUMO_E2E_SERVER_PID="$server" \
    timeout --kill-after=10 "${BILUMO_E2E_TIMEOUT:-600}" node --test --test-concurrency=1 "$@" "$file" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "--- server log of $file" >&2
    tail -n 60 "$work/server.log" >&2
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$work"
  return $status
}

if [[ "${BILUMO_E2E_ONE:-}" != "" ]]; then
  file=$BILUMO_E2E_ONE
  unset BILUMO_E2E_ONE
  run_one "$file" "${@:2}"
  exit $?
fi

files=()
options=()
for argument in "${@:2}"; do
  if [[ "$argument" == *.test.mjs ]]; then files+=("$argument"); else options+=("$argument"); fi
done
if [[ ${#files[@]} -eq 0 ]]; then
  mapfile -t files < <(ls e2e/*.test.mjs)
fi

namespaces=0
if unshare -n true 2>/dev/null; then namespaces=1; fi
jobs=${BILUMO_E2E_JOBS:-3}
[[ $namespaces == 1 ]] || jobs=1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A pids=()
failed=()

finish() {
  local file=$1 status=0
  wait "${pids[$file]}" || status=$?
  unset "pids[$file]"
  echo "=== $file (exit $status)"
  cat "$logs/$(basename "$file").log"
  [[ $status -eq 0 ]] || failed+=("$file")
}

for file in "${files[@]}"; do
  while [[ ${#pids[@]} -ge $jobs ]]; do
    wait -n || true
    for running in "${!pids[@]}"; do
      kill -0 "${pids[$running]}" 2>/dev/null || finish "$running"
    done
  done
  log="$logs/$(basename "$file").log"
  if [[ $namespaces == 1 ]]; then
    BILUMO_E2E_ONE=$file BILUMO_E2E_NETNS=1 unshare -n bash "$0" "$binary" "${options[@]}" >"$log" 2>&1 &
  else
    BILUMO_E2E_ONE=$file bash "$0" "$binary" "${options[@]}" >"$log" 2>&1 &
  fi
  pids[$file]=$!
done
for running in "${!pids[@]}"; do finish "$running"; done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "e2e: failed: ${failed[*]}" >&2
  exit 1
fi
echo "e2e: ${#files[@]} files passed"
