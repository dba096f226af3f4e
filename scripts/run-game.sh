#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game headless on embedded defaults.
# Extra arguments go to the game (default: 60 seconds of game time in build/play-data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
if [ $# -eq 0 ]; then
  set -- --headless --seconds 60 --data-dir build/play-data --state
fi
exec build/release/korvel "$@"
