#!/usr/bin/env bash
# Formatting, lint and layering rules that a grep can see. Fails on the first broken rule.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
fail() { echo "check: $*" >&2; status=1; }

# Beast and Asio stay in the few transport units, so the rest of the build stays fast.
beast_users=$(grep -rlE '#include <boost/(beast|asio)' framework app desktop --include='*.hpp' --include='*.cpp' \
  | grep -vE '^framework/(http|broadcast|net)/[a-z_]*(server|client|transport|proxy)[a-z_]*\.cpp$' || true)
[[ -z "$beast_users" ]] || fail "Beast/Asio included outside the transport units: $beast_users"

# Pure computations include nothing from storage or HTTP.
pure=$(grep -rlE '#include "(framework/(database|http)|app/models/.*_store)' app/support 2>/dev/null || true)
[[ -z "$pure" ]] || fail "pure code includes storage or HTTP: $pure"

# No `using namespace` in headers.
using_ns=$(grep -rlE '^\s*using namespace' framework app desktop --include='*.hpp' || true)
[[ -z "$using_ns" ]] || fail "using namespace in headers: $using_ns"

# C++ formatting (clang-format, settings in .clang-format).
if command -v clang-format >/dev/null 2>&1; then
  mapfile -t cxx < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp')
  if ((${#cxx[@]})) && ! clang-format --dry-run --Werror "${cxx[@]}" 2>/dev/null; then
    fail "C++ formatting: run clang-format -i on the files above"
    clang-format --dry-run "${cxx[@]}" 2>&1 | grep -E '^[^ ].*warning' | cut -d: -f1 | sort -u >&2 || true
  fi
fi

if [[ -d node_modules ]]; then
  npm run --silent lint || fail "eslint"
  npm run --silent format:check || fail "prettier"
fi
exit $status
