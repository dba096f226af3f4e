#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need. Safe to run again.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config ccache git python3 clang-format
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libglm-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core librsvg2-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  libboost-dev libsimdjson-dev libzstd-dev libpqxx-dev postgresql
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
