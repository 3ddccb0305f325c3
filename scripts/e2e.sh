#!/usr/bin/env bash
# Browser tests: starts the server binary headless on a fresh data folder and drives it with
# Chromium. Usage: scripts/e2e.sh [path/to/bilumo [node test options]]  (or BILUMO_BIN; default
# build/bilumo), e.g. scripts/e2e.sh build/bilumo --test-name-pattern=live.
# The server always listens on 8787/8788, so where possible the run gets a network namespace
# of its own and never meets another copy running on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=$(realpath "${1:-${BILUMO_BIN:-build/bilumo}}")
[[ -x "$binary" ]] || { echo "e2e: no server binary at $binary" >&2; exit 1; }
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[[ -x "$CHROMIUM" ]] || { echo "e2e: no chromium at $CHROMIUM" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "e2e: the sqlite3 command is needed" >&2; exit 1; }

if [[ "${BILUMO_E2E_INSIDE:-}" != 1 ]] && unshare -n true 2>/dev/null; then
  exec env BILUMO_E2E_INSIDE=1 unshare -n bash "$0" "$binary" "${@:2}"
fi
if [[ "${BILUMO_E2E_INSIDE:-}" == 1 ]]; then
  ip link set lo up
fi

work=$(mktemp -d)
server=""
cleanup() {
  if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if curl -sf -o /dev/null http://127.0.0.1:8787/up; then
  echo "e2e: another server answers on port 8787; stop it first" >&2
  exit 1
fi

BILUMO_HEADLESS=1 BILUMO_DATA_DIR="$work/data" "$binary" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  curl -sf -o /dev/null http://127.0.0.1:8787/up && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done

status=0
BILUMO_E2E_URL=http://127.0.0.1:8787 BILUMO_E2E_DATA="$work/data" \
  node --test --test-concurrency=1 "${@:2}" e2e/ || status=$?
if [[ $status -ne 0 ]]; then
  echo "--- server log" >&2
  tail -n 40 "$work/server.log" >&2
fi
exit $status
