#!/usr/bin/env bash
# Several korvel-server processes on one PostgreSQL database, measured: starts a throw-away
# cluster (scripts/postgres-test-cluster.sh), runs bench_server_load --mode servers on it (one
# table row per server count) and removes the cluster whatever happens.
#   scripts/bench-postgres-servers.sh [BUILD_DIR] [bench_server_load flags...]
# BUILD_DIR defaults to build/release and must hold korvel-server and bench_server_load; the
# flags default to --servers 1,2,4 --players-per-server 128 --seconds 10.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build/release"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build="$1"; shift; fi
bench="$build/bench_server_load"
[ -x "$bench" ] || { echo "no $bench: build the targets korvel-server and bench_server_load" >&2; exit 1; }
pg_dir="$(mktemp -d -u /tmp/korvel-bench-pg-XXXXXX)"
trap 'bash scripts/postgres-test-cluster.sh stop "$pg_dir"' EXIT
url="$(bash scripts/postgres-test-cluster.sh start "$pg_dir")"
pid="$(head -n 1 "$pg_dir/data/postmaster.pid")"
echo "PostgreSQL $(ls -d /usr/lib/postgresql/*/ | sort -V | tail -n 1 | xargs basename) in $pg_dir (pid $pid); $(nproc) cores"
"$bench" --mode servers --db "$url" --db-pid "$pid" --servers 1,2,4 --players-per-server 128 --seconds 10 "$@"
