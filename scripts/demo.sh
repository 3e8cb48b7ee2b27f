#!/usr/bin/env bash
# Processes the demo signal through the plug-in and prints what happened.
# Expects a build in $BUILD (default: build/); builds the needed targets.
#   scripts/demo.sh            # writes build/demo/demo-out.wav and demo.png
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${BUILD:-$root/build}")"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target QZ_HV2R vst3-process qz-demo-signal >/dev/null

demo="$build/demo"
mkdir -p "$demo"
"$build/tools/qz-demo-signal" "$demo/demo.wav"
echo
# Threshold low enough that the loud sections and the drums go well above it,
# a fast attack for the transients and a short release, so the gain reduction
# follows the music and the plot shows it.
"$build/tools/vst3-process" --plugin "$build/QZ_HV2R.vst3" --compensate-latency \
  --plot "$demo/demo.png" \
  "$demo/demo.wav" "$demo/demo-out.wav" \
  Threshold=-24 Ratio=6 Attack=5 Release=120 "Soft Knee=on"
