#!/usr/bin/env bash
# build.sh [release|asan]: configures and builds one build tree under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release) dir=build/release; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_WERROR=ON) ;;
  asan)    dir=build/asan;    args=(-DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_BENCH=OFF -DKORVEL_WERROR=ON) ;;
  *) echo "usage: build.sh [release|asan]" >&2; exit 2 ;;
esac
jobs="$(nproc 2>/dev/null || echo 4)"
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
