#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tarnex needs.
# Does nothing when every package is already present.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-translations-l10n libgl1-mesa-dev libglu1-mesa-dev
  xvfb xauth libsqlite3-dev fp-compiler binutils
  clang libclang-rt-14-dev clang-format
  liblapack-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libgif-dev
  libxlsxwriter-dev unzip
  parallel
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
