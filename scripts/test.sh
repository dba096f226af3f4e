#!/usr/bin/env bash
# Installs what is missing, checks that every tracked C++ file is formatted, then builds and runs
# every test: a release build and an AddressSanitizer+UBSan build (warnings are errors in both).
# Then a plain Release build as a user types it (warnings allowed) must build, and where clang is
# present the fuzz targets run for a bounded time. The last line gives the test counts of both runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The layout of .clang-format, checked before anything is built: a file that needs formatting
# fails the run (clang-format -i on the files named fixes it).
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "#### clang-format: the files above need formatting"
  exit 1
fi
echo "#### clang-format: ok"
jobs="$(nproc 2>/dev/null || echo 4)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The store tests also run against PostgreSQL when it is installed: a throw-away cluster on a
# free loopback port, stopped at the end whatever happens.
if ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1 && [ -z "${KORVEL_TEST_POSTGRES_URL:-}" ]; then
  pg_dir="$(mktemp -d -u /tmp/korvel-pg-XXXXXX)"
  trap 'bash scripts/postgres-test-cluster.sh stop "$pg_dir"' EXIT
  if url="$(bash scripts/postgres-test-cluster.sh start "$pg_dir")"; then
    export KORVEL_TEST_POSTGRES_URL="$url"
    echo "#### PostgreSQL test cluster started in $pg_dir"
  else
    echo "#### PostgreSQL test cluster did not start; its store tests are skipped"
  fi
fi
summary=()
status=0
for kind in release asan; do
  bash scripts/build.sh "$kind"
  log="build/$kind/ctest.log"
  run=(ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 600)
  if command -v xvfb-run >/dev/null 2>&1 && [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}")
  fi
  if "${run[@]}" 2>&1 | tee "$log"; then :; else status=1; fi
  line="$(grep -E 'tests passed|No tests were found' "$log" | tail -n 1 || true)"
  summary+=("$kind: ${line:-no result}")
done

# The playthrough bot plays the release build as a player does (tools/playthrough/run.py --ci,
# side by side: planet 1 from a fresh account to its launch, planets 2 and 3 each from the prepared
# save at its start to its launch, the last launch from the prepared save with planet 3 built); a
# stall fails the step with a report naming it. Budget: 10 minutes.
if timeout 600 python3 tools/playthrough/run.py --ci --seed 1 --korvel build/release/korvel \
  >build/release/playthrough.log 2>&1; then
  echo "#### playthrough: ok ($(grep -c '^playthrough done' build/release/playthrough.log) legs)"
else
  tail -n 60 build/release/playthrough.log || true
  echo "#### playthrough: FAILED"
  status=1
fi

# A user's build: `cmake -DCMAKE_BUILD_TYPE=Release`, nothing else.
if cmake -S . -B build/plain-release -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build build/plain-release -j "$jobs" >build/plain-release.log 2>&1; then
  echo "#### plain Release build: ok"
else
  tail -n 40 build/plain-release.log || true
  echo "#### plain Release build: FAILED"
  status=1
fi

# The fuzz targets, about 20 s each, only where clang is installed.
if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  if cmake --build build/release --target korvel_fuzz -j "$jobs" >build/fuzz-build.log 2>&1 &&
    timeout 120 bash tools/fuzz/run.sh build/release 20 >build/fuzz-run.log 2>&1; then
    echo "#### fuzz: ok ($(grep -E '^Done' build/fuzz-run.log | tail -n 1 || true))"
  else
    tail -n 40 build/fuzz-build.log build/fuzz-run.log 2>/dev/null || true
    echo "#### fuzz: FAILED"
    status=1
  fi
else
  echo "#### fuzz: skipped (no clang)"
fi
echo "#### test summary -- ${summary[0]} | ${summary[1]}"
exit $status
