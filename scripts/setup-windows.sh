#!/usr/bin/env bash
# Installs what the Windows bundle needs on top of scripts/setup.sh: the
# MinGW-w64 cross compiler (posix threads) and binutils with windres, Wine to
# run the Windows tests, and zip for the release archives. Kept apart from
# setup.sh because it adds about 1.1 GB (Wine alone is most of it) that a
# Linux-only build never uses. Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
  zip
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
