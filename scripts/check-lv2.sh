#!/usr/bin/env bash
# Checks the LV2 bundle with Debian's own LV2 tools:
#   scripts/check-lv2.sh turtle   [--build DIR]  sord_validate (sordi) checks the bundle's
#                                                Turtle files against the LV2 schemas
#                                                that lv2-dev installs
#   scripts/check-lv2.sh lv2apply [--build DIR]  lv2apply (lilv-utils) processes a file
#                                                through each plug-in of the bundle (stereo
#                                                and mono); the result must equal, sample
#                                                for sample, what vst3-process makes of it
#                                                with the VST 3 bundle in blocks of one
#                                                sample, as lv2apply runs them
# Exit status: 0 pass, 1 fail, 2 bad use.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"
shift || true
build="$root/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    *) mode="" ; break ;;
  esac
done
bundle="$build/lv2/qz-hv2r.lv2"
uri="urn:quazelsoft:qz-hv2r"
mono_uri="urn:quazelsoft:qz-hv2r:mono"

need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (bash scripts/setup.sh installs $2)"; exit 1; }
}
[ -f "$bundle/manifest.ttl" ] || { echo "FAIL: $bundle is missing (build the qz_hv2r_lv2 target)"; exit 1; }

case "$mode" in
turtle)
  need sord_validate sordi
  # The schemas of every vocabulary the bundle uses, as lv2-dev installs them.
  schemas=()
  for schema in core schemas atom buf-size options port-props presets state units urid ui; do
    [ -d "/usr/lib/lv2/$schema.lv2" ] || { echo "FAIL: /usr/lib/lv2/$schema.lv2 is missing (lv2-dev)"; exit 1; }
    schemas+=("/usr/lib/lv2/$schema.lv2"/*.ttl)
  done
  sord_validate "${schemas[@]}" "$bundle"/*.ttl
  echo "PASS: $(ls "$bundle"/*.ttl | xargs -n1 basename | tr '\n' ' ')validate against the LV2 schemas"
  ;;
lv2apply)
  need lv2apply lilv-utils
  demo_signal="$build/tools/qz-demo-signal"
  vst3_process="$build/tools/vst3-process"
  compare="$build/tests/ardour/qz-audio-compare"
  for f in "$demo_signal" "$vst3_process" "$compare" "$build/QZ_HV2R.vst3"; do
    [ -e "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
  done
  work="$(mktemp -d "${TMPDIR:-/tmp}/qz-lv2apply.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  "$demo_signal" "$work/demo.wav" --seconds 3 >/dev/null
  # Both tools read the same float samples.
  "$compare" to-float "$work/demo.wav" "$work/input.wav"
  # lv2apply feeds every audio input from the file's channels in turn (a
  # mono file feeds them all). The stereo plug-in has four: the main pair,
  # then the key's pair; the file is the signal and again the signal as the
  # key, which Sidechain (Internal) leaves unheard. The mono plug-in has two
  # (the input and the key): a mono file feeds both.
  "$compare" join "$work/input-key.wav" "$work/input.wav" "$work/input.wav"
  "$compare" channels "$work/input.wav" "$work/mono.wav" 0 1
  controls=(-c threshold -24 -c ratio 6 -c attack 5 -c release 120 -c soft_knee 1)
  settings=(Threshold=-24 Ratio=6 Attack=5 Release=120 "Soft Knee=on")
  LV2_PATH="$build/lv2" lv2apply -i "$work/input-key.wav" -o "$work/lv2.wav" "${controls[@]}" "$uri"
  LV2_PATH="$build/lv2" lv2apply -i "$work/mono.wav" -o "$work/lv2-mono.wav" "${controls[@]}" "$mono_uri"
  "$vst3_process" --quiet --block 1 --plugin "$build/QZ_HV2R.vst3" "$work/input.wav" "$work/vst3.wav" "${settings[@]}"
  # A mono file: vst3-process runs it as dual mono, as the mono plug-in runs.
  "$vst3_process" --quiet --block 1 --plugin "$build/QZ_HV2R.vst3" "$work/mono.wav" "$work/vst3-mono.wav" \
    "${settings[@]}"
  # Settings that left the signal alone would make any two editions agree.
  if "$compare" compare "$work/input.wav" "$work/lv2.wav" --tolerance 1e-3 --max-shift 0 >/dev/null; then
    echo "FAIL: the settings leave the signal unchanged, so the comparison would prove nothing"
    exit 1
  fi
  if ! "$compare" compare "$work/vst3.wav" "$work/lv2.wav" --tolerance 0; then
    echo "FAIL: lv2apply's output through the stereo plug-in differs from the VST 3 edition's"
    exit 1
  fi
  if ! "$compare" compare "$work/vst3-mono.wav" "$work/lv2-mono.wav" --tolerance 0; then
    echo "FAIL: lv2apply's output through the mono plug-in differs from the VST 3 edition's"
    exit 1
  fi
  echo "PASS: lv2apply through the LV2 bundle's stereo and mono plug-ins equals vst3-process through the VST 3 bundle"
  ;;
*)
  echo "usage: scripts/check-lv2.sh turtle|lv2apply [--build DIR]"
  exit 2
  ;;
esac
