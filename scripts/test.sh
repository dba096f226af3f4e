#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a release build and an
# AddressSanitizer+UBSan build. The last line gives the counts of both runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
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
echo "#### test summary -- ${summary[0]} | ${summary[1]}"
exit $status
