#!/usr/bin/env bash
# Installs what the 64-bit ARM (aarch64) editions need on top of
# scripts/setup.sh: Debian's aarch64 cross compiler, the target's libraries as
# arm64 packages through multiarch (the architecture is added to dpkg first),
# and qemu's user-mode emulator to run the arm64 tests, tools and host on this
# machine. Kept apart from setup.sh because only the arm64 build and its tests
# use it. Idempotent and non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi

packages=(
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu
  qemu-user
  # The plug-in's two editions, the editor and the file tool.
  libc6:arm64 libstdc++6:arm64
  libexpat1-dev:arm64 libcairo2-dev:arm64 libpango1.0-dev:arm64 libx11-dev:arm64 libxcb1-dev:arm64
  libsndfile1-dev:arm64
  # The tests that run under the emulator: GoogleTest, and lilv for the LV2
  # edition's test host (suil and XTest only so that configuring finds what
  # the test tree asks for).
  libgtest-dev:arm64 libgmock-dev:arm64 liblilv-dev:arm64 libsuil-dev:arm64 libxtst-dev:arm64
  # The arm64 packages: dpkg-shlibdeps, lintian, and file to tell the binaries' machine.
  dpkg-dev lintian file
)
bash scripts/install-packages.sh "${packages[@]}"
