#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test:
# the unit, end-to-end, editor (under Xvfb), soak and Ardour tests; the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer and the
# threading tests under ThreadSanitizer; each fuzzer for a bounded time; the
# Windows bundle's checks under Wine; the release packages (.deb and the
# Windows installer) installed, tested and removed again; and the 64-bit ARM
# editions cross-built and tested under qemu, with their packages.
set -euo pipefail
cd "$(dirname "$0")/.."
export QZ_WITH_ARDOUR=1
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

bash scripts/test-sanitizers.sh
bash scripts/fuzz.sh
bash scripts/test-windows.sh
bash scripts/test-packages.sh
bash scripts/test-arm64.sh
