#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
# BILUMO_DATA_DIR chooses the data folder; BILUMO_HEADLESS=1 opens no window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash desktop/build.sh build
# The console tool the README offers for the same data folder.
ninja -C build bilumo-console >/dev/null
exec build/bilumo
