#!/usr/bin/env bash
# Draws the pictures of docs/manual.md again from the built plug-in:
# builds the bundle and qz-manual-figures (tools/manual-figures) in build/
# and writes docs/manual/*.png (static curves, the soft knee, attack times,
# look-ahead). Run after a change that alters what the plug-in does.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QZ_LINUX_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target QZ_HV2R qz-manual-figures
"$build/tools/qz-manual-figures" --plugin "$build/QZ_HV2R.vst3" docs/manual
