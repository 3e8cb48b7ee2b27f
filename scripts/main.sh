#!/usr/bin/env bash
# Sets up, builds the plug-in, installs the bundles into ~/.vst3 and ~/.lv2 and
# processes the demo signal through it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cmake --install build
BUILD=build bash scripts/demo.sh
