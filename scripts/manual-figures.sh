#!/usr/bin/env bash
# Draws the pictures of docs/manual.md again from the built plug-in:
# builds the bundle and qz-manual-figures (tools/manual-figures) in build/
# and writes docs/manual/*.png (static curves, the soft knee, attack times,
# look-ahead); then the editor while the demo signal plays through the
# plug-in's processor (qz-render-editor --play): docs/editor.png and the
# manual's pictures of the curve, history and reduction meter at two
# thresholds. Run after a change that alters what the plug-in does or shows.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QZ_LINUX_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target QZ_HV2R qz-manual-figures qz-render-editor qz-demo-signal
"$build/tools/qz-manual-figures" --plugin "$build/QZ_HV2R.vst3" docs/manual

demo=$(mktemp --suffix=.wav)
trap 'rm -f "$demo"' EXIT
"$build/tools/qz-demo-signal" "$demo" --seconds 8 >/dev/null
# The demo's settings (scripts/demo.sh) as normalized values: Attack 5 ms,
# Release 120 ms, Ratio 6, Soft Knee on; Threshold -24 dB, then -12 and -36.
demo_settings=(--set 0=0.025 --set 1=0.190106 --set 3=0.625965 --set 5=1)
"$build/tools/qz-render-editor" "${demo_settings[@]}" --set 2=0.4 --play "$demo" docs/editor.png
"$build/tools/qz-render-editor" "${demo_settings[@]}" --set 2=0.7 --play "$demo" docs/manual/threshold-high.png
"$build/tools/qz-render-editor" "${demo_settings[@]}" --set 2=0.1 --play "$demo" docs/manual/threshold-low.png
