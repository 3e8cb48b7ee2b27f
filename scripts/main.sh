#!/usr/bin/env bash
# Sets up, builds the plug-in, installs the bundles into ~/.vst3 and ~/.lv2 and
# processes the demo signal through it. Installs only the packages that this
# needs; scripts/test.sh adds those of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --main
# Configured exactly as scripts/test.sh does, so that it builds the tests,
# benchmarks and the rest into this folder without recompiling any of this
# (the test packages are not installed yet: configuring leaves their targets out).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what installing and the demo need: both editions' bundles (the LV2 one
# with its UI and Turtle files), the factory presets, the file tool that
# processes and plots the demo, and the demo signal's generator.
cmake --build build -j"$(nproc)" --target QZ_HV2R qz_hv2r_lv2 factory_presets vst3-process qz-demo-signal
cmake --install build
BUILD=build bash scripts/demo.sh
