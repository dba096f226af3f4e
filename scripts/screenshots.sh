#!/usr/bin/env bash
# Regenerates the README's screenshots (docs/images/*.png) with the game's own screenshot path: a
# headless run (the software renderer draws the last frame), a short script of taps and drags.
#   scripts/screenshots.sh [build/release/korvel]
set -euo pipefail
cd "$(dirname "$0")/.."
GAME="${1:-build/release/korvel}"
OUT=docs/images
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
CLOSE_OFFLINE='{"at": 4.0, "do": "click", "target": "Interface/Popups/OfflineProductionPopup/CloseButton"}'

shot() {  # name, seconds, save ("" = a fresh player), script actions, [screen size WxH]
  local name="$1" seconds="$2" save="$3" actions="$4" size="${5:-1280x720}"
  local dir="$WORK/$name"
  mkdir -p "$dir"
  [ -n "$save" ] && cp "data/cheatsaves/$save.json" "$dir/korvel_save01.json"
  printf '[%s]\n' "$actions" >"$dir/script.json"
  "$GAME" --headless --seconds "$seconds" --data-dir "$dir" --script "$dir/script.json" \
    --size "$size" --screenshot "$OUT/$name.png" >"$dir/log.txt" 2>&1 || {
    cat "$dir/log.txt" >&2
    exit 1
  }
  echo "wrote $OUT/$name.png"
}

# The robot's intro answered (it shows the whole base from afar, then leads to the dome): the
# camera is back at its usual zoom, and the first driller hint points at its plot (the taps of
# the tutorial test that follows the intro to the first driller).
HINT_OKS='{"at": 3, "do": "click", "target": "@hint"}'
for t in 4 5 6 7 8 9 10 11 12; do HINT_OKS="$HINT_OKS, {\"at\": $t, \"do\": \"click\", \"target\": \"@hint\"}"; done
shot planet1_start 16 "" "$HINT_OKS"
shot planet1_portrait 16 "" "$HINT_OKS" 720x1280
drag() {  # time, from x y, to x y: one finger's drag in screen pixels (origin bottom-left)
  printf ', {"at": %s, "do": "drag", "from": [%s, %s], "to": [%s, %s]}' "$@"
}
# The camera brought over the fourth base's drillers and mercury mines, their belts joining the
# main track, and the items on them.
shot planet3_built 10 planet3_allbuilt \
  "$CLOSE_OFFLINE, {\"at\": 4.5, \"do\": \"focus\", \"target\": \"BASE_03_04/Buildings/MercuryMine_1\"}"
# Upright, the third planet's eleven resources wrap to three rows in a taller top bar.
shot planet3_portrait 6 planet3_allbuilt "$CLOSE_OFFLINE" 720x1280
shot planet3_menu 7 planet3_allbuilt "$CLOSE_OFFLINE, \
  {\"at\": 4.5, \"do\": \"tap\", \"target\": \"BASE_03_01/Buildings/IronDriller_3\"}"
