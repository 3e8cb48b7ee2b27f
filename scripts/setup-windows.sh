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

bash scripts/install-packages.sh "${packages[@]}"
