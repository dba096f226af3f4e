#!/bin/sh
# Runs the parser fuzzer for a bounded time, seeded from the test fixtures.
#   tools/fuzz/run.sh <build dir> [seconds]
set -eu
build=${1:?build dir}
seconds=${2:-60}
src=$(cd "$(dirname "$0")/../.." && pwd)
corpus="$build/fuzz/corpus"
mkdir -p "$corpus"
seed() { printf "\\$(printf '%03o' "$1")" > "$corpus/$2"; cat "$3" >> "$corpus/$2"; }
seed 0 save_fresh "$src/tests/fixtures/save/fresh_savegame.json"
seed 0 save_late "$src/tests/fixtures/save/late_game_savegame.json"
i=1
for name in buildings extraCosts upgraderewards quests tutorial productionrecipes artifacts unlocks cameraBounds remoteconfig; do
  seed "$i" "content_$name" "$src/tests/fixtures/content/$name.json"
  i=$((i + 1))
done
exec "$build/fuzz/fuzz_parsers" -max_total_time="$seconds" -max_len=65536 "$corpus"
