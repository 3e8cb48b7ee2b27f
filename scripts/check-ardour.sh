#!/usr/bin/env bash
# Checks the plug-in in a real DAW, Debian's Ardour (QZ_WITH_ARDOUR=1 bash scripts/setup.sh):
#  1. Ardour's VST 3 scanner loads the bundle and caches the processor class
#     with our name, vendor, category, version and a stereo main bus each way.
#  2. A headless Ardour session (Dummy back end) renders a file through the
#     plug-in with a few settings; the result must match, sample for sample,
#     what vst3-process makes of the same file with the same settings in
#     1024-sample blocks.
# Runs in a scratch HOME, so the user's Ardour configuration, plug-in cache
# and ~/.vst3 are never touched. Exit status: 0 pass, 1 fail, 77 Ardour is
# not installed (CTest counts that as skipped).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
bundle="" vst3_process="" demo_signal="" compare="" work="" keep=0
tolerance=1e-6
export_timeout=20
settings_ardour=(Threshold=-24 Ratio=6 "Soft Knee=1")
settings_ours=(Threshold=-24 Ratio=6 "Soft Knee=on")

usage() {
  cat <<EOF
usage: scripts/check-ardour.sh [--build DIR] [--bundle DIR.vst3] [--vst3-process EXE]
         [--demo-signal EXE] [--compare EXE] [--work DIR] [--keep]
Defaults come from --build (default: build). --work keeps the session, the
files and the logs in DIR (otherwise a temporary folder, removed at the end
unless --keep).
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --bundle) bundle="$2"; shift 2 ;;
    --vst3-process) vst3_process="$2"; shift 2 ;;
    --demo-signal) demo_signal="$2"; shift 2 ;;
    --compare) compare="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) usage ;;
  esac
done
bundle="${bundle:-$build/QZ_HV2R.vst3}"
vst3_process="${vst3_process:-$build/tools/vst3-process}"
demo_signal="${demo_signal:-$build/tools/qz-demo-signal}"
compare="${compare:-$build/tests/ardour/qz-audio-compare}"

# Ardour's tools: the scanner lives in its library folder, the Lua session
# tool and the exporter are wrappers in /usr/bin named after the major version.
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
ardour_lib="$(dirname "$scanner")"

for f in "$bundle/Contents/x86_64-linux/QZ_HV2R.so" "$vst3_process" "$demo_signal" "$compare"; do
  [ -e "$f" ] || { echo "FAIL: $f is missing (build the QZ_HV2R, vst3-process, qz-demo-signal and qz-audio-compare targets)"; exit 1; }
done

if [ -n "$work" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  work="$(cd "$work" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/qz-ardour.XXXXXX")"
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi

# A scratch home: the scanner writes its cache under XDG_CACHE_HOME, Ardour
# its configuration and scan log under XDG_CONFIG_HOME, and both look for
# plug-ins in ~/.vst3.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
installed="$HOME/.vst3/QZ_HV2R.vst3"
cp -R "$bundle" "$installed"
# Ardour uses a cache file only when it is dated after the module in whole
# seconds, and the scanner dates it with the current second: a bundle copied
# in the same second as the scan would count as changed since, and sessions
# would not find the plug-in.
find "$installed" -exec touch -d '-1 minute' {} +

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
started=$SECONDS
step() { echo "== $* ($((SECONDS - started)) s)"; }

# ---------------------------------------------------------------- the scan
step "scanning $installed with $scanner"
if ! LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
     timeout 60 "$scanner" -f -v "$installed" >"$work/scan.log" 2>&1; then
  sed 's/^/  /' "$work/scan.log"
  echo "FAIL: the scanner could not load the bundle"
  exit 1
fi
shopt -s nullglob
caches=("$XDG_CACHE_HOME"/ardour*/vst/*.v3i)
shopt -u nullglob
if [ ${#caches[@]} -ne 1 ]; then
  sed 's/^/  /' "$work/scan.log"
  echo "FAIL: expected one scan cache file, found ${#caches[@]}"
  exit 1
fi
cache="${caches[0]}"
echo "  cache: $cache"

classes="$(grep -c '<VST3Info ' "$cache" || true)"
[ "$classes" = 1 ] || fail "the cache lists $classes classes, expected the processor only"
info="$(grep -m1 '<VST3Info ' "$cache" || true)"
attribute() { sed -n "s/.* $1=\"\\([^\"]*\\)\".*/\\1/p" <<<"$info"; }
expect() {
  local got
  got="$(attribute "$1")"
  if [ "$got" = "$2" ]; then echo "  $1 = $got"; else fail "$1 is \"$got\", expected \"$2\""; fi
}
expect uid 5A8C3E217B4F4D929E16A0C341D7B58E
expect name "qz HV2R"
expect vendor "Quazel Soft"
expect category "Fx|Dynamics"
expect version 2.1.0.0
expect n_inputs 2
expect n_outputs 2
expect n_aux_inputs 0
expect n_aux_outputs 0
expect n_midi_inputs 0
expect n_midi_outputs 0
grep -q "module=\"$installed/Contents/x86_64-linux/QZ_HV2R.so\"" "$cache" ||
  fail "the cache names another module"
if [ "$failures" -gt 0 ]; then
  sed 's/^/  /' "$work/scan.log"
  exit 1
fi

# ------------------------------------------------------------ the render
# Ardour 7 reads the file as float; giving vst3-process the same float file
# leaves only the processing to differ.
step "making the input"
"$demo_signal" "$work/demo.wav" --seconds 4 >/dev/null
"$compare" to-float "$work/demo.wav" "$work/input.wav"
read -r frames rate channels < <("$compare" frames "$work/input.wav")
echo "  $work/input.wav: $frames frames, $rate Hz, $channels channels"

step "building the session with $lua_tool (Dummy back end)"
# The session is complete once the script has written it and said so; the
# tool (7.3) itself now and then crashes while shutting down after that, so
# its exit status is not what counts, and a run without the message is tried
# again.
built=0
for attempt in 1 2 3; do
  rm -rf "$work/session"
  timeout 120 "$lua_tool" "$root/tests/ardour/make-session.lua" "$work/session" qz-check \
    "$work/input.wav" "$frames" "$rate" "${settings_ardour[@]}" >"$work/session.log" 2>&1 || true
  if grep -q "as an external source" "$work/session.log"; then
    built=1
    break
  fi
  echo "  attempt $attempt did not write the session"
done
if [ "$built" != 1 ]; then
  sed 's/^/  /' "$work/session.log"
  echo "FAIL: the Lua session tool could not build the session"
  exit 1
fi
grep -v -e '^\[WARNING\]: Falling back' -e '^Butler drops' "$work/session.log" | sed 's/^/  /'

step "rendering the session with $export_tool"
# ardour7-export (7.3) now and then never starts exporting: the main thread
# and the butler wait on each other, with or without our plug-in in the
# session (about one run in four here). A render takes a few seconds, so a
# run still going after $export_timeout s is stopped and tried again.
rendered=0
for attempt in 1 2 3 4 5; do
  rm -f "$work/ardour.wav"
  if timeout "$export_timeout" "$export_tool" -b float -o "$work/ardour.wav" "$work/session" qz-check \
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

step "processing the same file with vst3-process --block 1024"
"$vst3_process" --quiet --block 1024 --compensate-latency --plugin "$installed" \
  "$work/input.wav" "$work/reference.wav" "${settings_ours[@]}"

# Settings that left the signal alone would make any two hosts agree.
if "$compare" compare "$work/input.wav" "$work/reference.wav" --tolerance 1e-3 --max-shift 0 >"$work/effect.log"; then
  fail "the settings leave the signal unchanged, so the comparison would prove nothing"
fi

step "comparing"
if ! "$compare" compare "$work/reference.wav" "$work/ardour.wav" --tolerance "$tolerance" | sed 's/^/  /'; then
  fail "Ardour's render differs from vst3-process's"
fi
step "done"
if [ "$failures" -gt 0 ]; then
  echo "files kept in $work"
  trap - EXIT
  exit 1
fi
echo "PASS"
