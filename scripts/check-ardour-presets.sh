#!/usr/bin/env bash
# Checks our factory presets in a real DAW, Debian's Ardour
# (QZ_WITH_ARDOUR=1 bash scripts/setup.sh):
#  1. with the bundle in ~/.vst3 and the presets in
#     ~/.vst3/presets/Quazel Soft/qz HV2R/ (where `cmake --install` puts
#     them), Ardour lists every factory preset for the plug-in;
#  2. a headless session (Dummy back end) loads one of them through Ardour
#     and renders a file; the result must match, sample for sample, what
#     vst3-process --preset makes of the same file in 1024-sample blocks.
# Runs in a scratch HOME, so the user's Ardour configuration, plug-in cache
# and ~/.vst3 are never touched. Exit status: 0 pass, 1 fail, 77 Ardour is
# not installed (CTest counts that as skipped).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
bundle="" presets="" vst3_process="" demo_signal="" compare="" work="" keep=0
preset="Podcast Voice"   # soft knee and look-ahead: most of the signal path
tolerance=1e-6
export_timeout=20

usage() {
  cat <<USAGE
usage: scripts/check-ardour-presets.sh [--build DIR] [--bundle DIR.vst3] [--presets DIR]
         [--vst3-process EXE] [--demo-signal EXE] [--compare EXE] [--preset NAME]
         [--work DIR] [--keep]
Defaults come from --build (default: build).
USAGE
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --bundle) bundle="$2"; shift 2 ;;
    --presets) presets="$2"; shift 2 ;;
    --vst3-process) vst3_process="$2"; shift 2 ;;
    --demo-signal) demo_signal="$2"; shift 2 ;;
    --compare) compare="$2"; shift 2 ;;
    --preset) preset="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done
bundle="${bundle:-$build/QZ_HV2R.vst3}"
presets="${presets:-$build/presets}"
vst3_process="${vst3_process:-$build/tools/vst3-process}"
demo_signal="${demo_signal:-$build/tools/qz-demo-signal}"
compare="${compare:-$build/tests/ardour/qz-audio-compare}"

if ! dpkg-query -W -f='${Status}' ardour 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: Ardour is not installed (QZ_WITH_ARDOUR=1 bash scripts/setup.sh)"
  exit 77
fi
ardour_files="$(dpkg -L ardour)"
scanner="$(grep -m1 '/ardour-vst3-scanner$' <<<"$ardour_files" || true)"
lua_tool="$(grep -m1 -E '^/usr/bin/ardour[0-9]+-lua$' <<<"$ardour_files" || true)"
export_tool="$(grep -m1 -E '^/usr/bin/ardour[0-9]+-export$' <<<"$ardour_files" || true)"
if [ -z "$scanner" ] || [ -z "$lua_tool" ] || [ -z "$export_tool" ]; then
  echo "SKIP: this Ardour package lacks the VST 3 scanner, the Lua tool or the exporter"
  exit 77
fi

for f in "$bundle/Contents/x86_64-linux/QZ_HV2R.so" "$presets/$preset.vstpreset" "$vst3_process" \
         "$demo_signal" "$compare"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing (build the QZ_HV2R, factory_presets, vst3-process, qz-demo-signal and qz-audio-compare targets)"; exit 1; }
done

if [ -n "$work" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  work="$(cd "$work" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/qz-ardour-presets.XXXXXX")"
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
user_presets="$HOME/.vst3/presets/Quazel Soft/qz HV2R"
mkdir -p "$user_presets" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
installed="$HOME/.vst3/QZ_HV2R.vst3"
cp -R "$bundle" "$installed"
cp "$presets"/*.vstpreset "$user_presets/"
# Ardour uses its scan cache only when it is dated after the module in whole
# seconds (see check-ardour.sh).
find "$installed" -exec touch -d '-1 minute' {} +
names=()
for f in "$user_presets"/*.vstpreset; do names+=("$(basename "$f" .vstpreset)"); done

started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

step "scanning $installed"
if ! LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
     timeout 60 "$scanner" -f "$installed" >"$work/scan.log" 2>&1; then
  sed 's/^/  /' "$work/scan.log"
  echo "FAIL: the scanner could not load the bundle"
  exit 1
fi

step "making the input"
"$demo_signal" "$work/demo.wav" --seconds 4 >/dev/null
"$compare" to-float "$work/demo.wav" "$work/input.wav"
read -r frames rate _ < <("$compare" frames "$work/input.wav")

# The Lua tool (7.3) now and then crashes while shutting down after its work
# is done: each step counts by its closing message and is tried again
# without it.
lua_step() { # log, closing message, script and arguments
  local log="$1" done_message="$2" attempt
  shift 2
  for attempt in 1 2 3; do
    timeout 120 "$lua_tool" "$@" >"$log" 2>&1 || true
    grep -q "$done_message" "$log" && return 0
    echo "  attempt $attempt did not finish"
  done
  sed 's/^/  /' "$log"
  return 1
}

step "building the session, then loading the preset \"$preset\" in Ardour"
rm -rf "$work/session"
lua_step "$work/session.log" "as an external source" "$root/tests/ardour/make-session.lua" "$work/session" \
  qz-presets "$work/input.wav" "$frames" "$rate" || { echo "FAIL: could not build the session"; exit 1; }
lua_step "$work/preset.log" "saved with the preset" "$root/tests/ardour_presets/load-preset.lua" \
  "$work/session" qz-presets "$preset" "${names[@]}" || { echo "FAIL: Ardour did not list or load the presets"; exit 1; }
grep -E '^(listed|  )' "$work/preset.log" | sed 's/^/  /'
echo "  Ardour lists all ${#names[@]} factory presets"

step "rendering the session with $export_tool"
# ardour7-export (7.3) now and then never starts exporting (see
# check-ardour.sh): a run still going after $export_timeout s is tried again.
rendered=0
for attempt in 1 2 3 4 5; do
  rm -f "$work/ardour.wav"
  if timeout "$export_timeout" "$export_tool" -b float -o "$work/ardour.wav" "$work/session" qz-presets \
       >"$work/export.log" 2>&1 && [ -s "$work/ardour.wav" ]; then
    rendered=1
    break
  fi
  echo "  attempt $attempt did not finish within $export_timeout s"
done
if [ "$rendered" != 1 ]; then
  sed 's/^/  /' "$work/export.log"
  echo "FAIL: the export did not write $work/ardour.wav"
  exit 1
fi

step "processing the same file with vst3-process --preset \"$preset\" --block 1024"
"$vst3_process" --quiet --block 1024 --compensate-latency --plugin "$installed" --preset "$preset" \
  "$work/input.wav" "$work/reference.wav"
if "$compare" compare "$work/input.wav" "$work/reference.wav" --tolerance 1e-3 --max-shift 0 >/dev/null; then
  echo "FAIL: the preset leaves the signal unchanged, so the comparison would prove nothing"
  exit 1
fi

step "comparing"
if ! "$compare" compare "$work/reference.wav" "$work/ardour.wav" --tolerance "$tolerance" | sed 's/^/  /'; then
  echo "FAIL: Ardour's render with the preset differs from vst3-process's (files kept in $work)"
  trap - EXIT
  exit 1
fi
step "done"
echo "PASS"
