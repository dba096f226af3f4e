#!/usr/bin/env bash
# build.sh [release|asan]: configures and builds one build tree under build/. Line tables only
# (-g1): stack traces keep their files and lines while the build trees stay far smaller.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release) dir=build/release; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_WERROR=ON
                                    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  asan)    dir=build/asan;    args=(-DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_BENCH=OFF -DKORVEL_WERROR=ON
                                    -DCMAKE_CXX_FLAGS_DEBUG=-g1) ;;
  *) echo "usage: build.sh [release|asan]" >&2; exit 2 ;;
esac
jobs="$(nproc 2>/dev/null || echo 4)"
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
