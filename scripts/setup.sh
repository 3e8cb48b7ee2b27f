#!/usr/bin/env bash
# Installs every Debian package that building, testing and the tools need.
# Idempotent and non-interactive; works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  juce-modules-source-data
  libexpat1-dev libcairo2-dev libpango1.0-dev libx11-dev libxcb1-dev
  xvfb libxtst-dev
  libsndfile1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  binutils
  clang libclang-rt-14-dev   # the fuzz targets (scripts/fuzz.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
