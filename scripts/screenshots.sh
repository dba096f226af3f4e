#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/images/*.png) with the game's own screenshot path:
# the window under a virtual display, a short script of taps, the last frame written as a PNG.
#   scripts/screenshots.sh [build/release/korvel]
set -euo pipefail
cd "$(dirname "$0")/.."
GAME="${1:-build/release/korvel}"
OUT=docs/images
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

shot() {  # name, frames, save ("" = a fresh player), script actions after the privacy dialog
  local name="$1" frames="$2" save="$3" actions="$4"
  local dir="$WORK/$name"
  mkdir -p "$dir"
  [ -n "$save" ] && cp "data/cheatsaves/$save.json" "$dir/korvel_save01.json"
  printf '[{"at": 0.3, "do": "click", "target": "Canvas/PrivacyDialog/AcceptButton"}%s]\n' "$actions" >"$dir/script.json"
  xvfb-run -a -s "-screen 0 1280x800x24" "$GAME" --window --frames "$frames" --data-dir "$dir" \
    --script "$dir/script.json" --screenshot "$OUT/$name.png" >"$dir/log.txt" 2>&1 || {
    cat "$dir/log.txt" >&2
    exit 1
  }
  echo "wrote $OUT/$name.png"
}

shot planet1_start 400 "" ""
shot planet3_built 500 planet3_allbuilt \
  ', {"at": 5.0, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"}'
shot planet3_menu 560 planet3_allbuilt \
  ', {"at": 5.0, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"}, {"at": 6.5, "do": "tap", "target": "BASE_03_01/Storage"}'
