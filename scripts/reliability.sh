#!/usr/bin/env bash
# Reliability suites against the real binary: crash safety (SIGKILL while placing and paying),
# disk faults (a full file system while placing; needs root, else skipped) and a database folder
# that turns read-only while placing (a preloaded shim; needs a C compiler, else skipped).
# Usage: scripts/reliability.sh [--long] [path/to/bilumo]
#   default: the short run the test command uses (10 kill rounds);
#   --long:  the long runs, not part of the test command: 100 kill rounds, and 1,000,000 random
#            carts priced by the server (build/pricing_oracle) and the client's mirror.
# The binary always listens on 8787/8788, so the suites run in a network namespace of their own
# when there is one; without one they run only when nothing else answers on 8787, else skip.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
if [[ "${1:-}" == --long ]]; then long=1; shift; fi
binary=$(realpath "${1:-${BILUMO_BIN:-build/bilumo}}")
[[ -x "$binary" ]] || { echo "reliability: no server binary at $binary" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "reliability: the sqlite3 command is needed" >&2; exit 1; }
export BILUMO_BIN=$binary

if [[ "${BILUMO_RELIABILITY_NETNS:-}" == 1 ]]; then
  ip link set lo up
elif unshare -n true 2>/dev/null; then
  again=()
  [[ $long == 1 ]] && again+=(--long)
  # A private mount namespace too, when allowed: the disk-fault suite mounts a small tmpfs there.
  if unshare -n -m --propagation private true 2>/dev/null; then
    BILUMO_RELIABILITY_NETNS=1 BILUMO_RELIABILITY_MOUNTNS=1 \
      exec unshare -n -m --propagation private bash "$0" "${again[@]}" "$binary"
  fi
  BILUMO_RELIABILITY_NETNS=1 exec unshare -n bash "$0" "${again[@]}" "$binary"
elif curl -sf -o /dev/null http://127.0.0.1:8787/up; then
  echo "reliability: SKIPPED: no network namespace here and another server answers on 8787" >&2
  exit 0
fi

if [[ $long == 1 ]]; then
  export BILUMO_CRASH_ROUNDS=${BILUMO_CRASH_ROUNDS:-100}
fi
timeout --kill-after=10 "${BILUMO_RELIABILITY_TIMEOUT:-3600}" \
  node --test --test-concurrency=1 tests/reliability/*.test.mjs
if [[ $long == 1 ]]; then
  BILUMO_PRICING_CARTS=${BILUMO_PRICING_CARTS:-1000000} \
    BILUMO_PRICING_ORACLE=$(dirname "$binary")/pricing_oracle \
    npx vitest run --config tests/differential/vitest.config.ts
fi
